#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"
#include "transport/rez-adu/coding/writer.h"
#include "transport/rez-adu/ietf/message.h"

using namespace fc_transport_test;
using rez_adu::Error;
using rez_adu::coding::BiStream;
using rez_adu::coding::writer::Stream;
using rez_adu::ietf::version::Version;

namespace {
// Hands out scripted bidirectional streams, or fails the way it is told.
struct ScriptedSession final : rez_adu::coding::TransportSession {
    std::shared_ptr<SendLog> log = std::make_shared<SendLog>();
    std::deque<ScriptedRecv::Step> incoming;
    std::optional<StreamError> failWith;
    int opened = 0, accepted = 0;

    StreamResult<BiStream> next() {
        if (failWith) return rez_adu::Err{*failWith};
        return BiStream{std::make_unique<RecordingSend>(log), std::make_unique<ScriptedRecv>(std::move(incoming))};
    }
    Task<StreamResult<BiStream>> open_bi() override {
        ++opened;
        co_return next();
    }
    Task<StreamResult<BiStream>> accept_bi() override {
        ++accepted;
        co_return next();
    }
    void close(uint32_t, std::string_view) override {}
};

struct MoqStream : ::testing::Test {
    transport::rt::Runtime rt;
    ScriptedSession session;
    template <class T>
    T run(Task<T> t) { return runTask(rt, std::move(t)); }
};
}  // namespace

TEST_F(MoqStream, OpenGivesAWriterAndReaderOfOneVersionAndSendsNothing) {
    auto s = run(Stream::open(session, Version::Draft16));
    ASSERT_TRUE(s);
    EXPECT_EQ(session.opened, 1);
    EXPECT_EQ(s->writer.version(), s->reader.version());
    EXPECT_EQ(s->reader.buffered(), 0u);
    EXPECT_EQ(session.log->writes, 0);
    ASSERT_TRUE(run(s->writer.encode(uint64_t{200})));  // leading-ones would be 80 C8
    EXPECT_EQ(session.log->bytes, hex({0x40, 0xC8}));
}

TEST_F(MoqStream, AcceptReadsOnlyWhenAsked) {
    session.incoming = {hex({0x07, 0x00, 0x02, 0x04, 0x00})};
    auto s = run(Stream::accept(session, Version::Draft18));
    ASSERT_TRUE(s);
    EXPECT_EQ(session.accepted, 1);
    EXPECT_EQ(s->reader.buffered(), 0u);
    EXPECT_EQ(*run(s->reader.decode<uint64_t>()), 7u);
    // Switching versions keeps the stream and what was buffered.
    Stream v = Stream::with_version(std::move(*s), Version::Draft14);
    EXPECT_EQ(v.reader.version(), rez_adu::coding::CodingVersion(Version::Draft14));
    EXPECT_EQ(run(v.reader.read_exact(4))->toVector(), hex({0x00, 0x02, 0x04, 0x00}));
    EXPECT_TRUE(run(v.reader.closed()));
}

TEST_F(MoqStream, OpenAndAcceptFailuresAreConverted) {
    session.failWith = StreamError{rez_adu::error::TransportFailure{"connection lost", std::nullopt}};
    EXPECT_EQ(run(Stream::open(session, std::nullopt)).error(), Error::transport("connection lost"));
    session.failWith = StreamError{rez_adu::error::TransportFailure{"reset", 12}};
    EXPECT_EQ(run(Stream::accept(session, std::nullopt)).error(), Error::remote(12));
}

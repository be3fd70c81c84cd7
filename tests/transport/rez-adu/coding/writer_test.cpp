#include "transport/rez-adu/coding/writer.h"

#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"
#include "transport/rez-adu/ietf/message.h"

using namespace fc_transport_test;
using rez_adu::Error;
using rez_adu::coding::writer::Writer;
using rez_adu::ietf::version::Version;

namespace {
struct MoqWriter : ::testing::Test {
    transport::rt::Runtime rt;
    std::shared_ptr<SendLog> log = std::make_shared<SendLog>();
    Writer make(rez_adu::coding::CodingVersion v = std::nullopt, size_t perWrite = SIZE_MAX) {
        return Writer(std::make_unique<RecordingSend>(log, perWrite), v);
    }
    template <class T>
    T run(Task<T> t) { return runTask(rt, std::move(t)); }
};
}  // namespace

TEST_F(MoqWriter, EncodesWholeMessagesEvenOneBytePerWrite) {
    Writer w = make(Version::Draft16, 1);
    rez_adu::ietf::message::RequestError m{3, 4, "no", 5};
    ASSERT_TRUE(run(w.encode(m)));
    // size 00 06, then id 3, code 4, retry 5, reason "no".
    EXPECT_EQ(log->bytes, hex({0x00, 0x06, 0x03, 0x04, 0x05, 0x02, 'n', 'o'}));
    EXPECT_EQ(log->writes, 8);
}

TEST_F(MoqWriter, UnencodableMessagesNeverReachTheStream) {
    Writer w = make(Version::Draft16);
    auto big = run(w.encode(uint64_t{1} << 62));
    EXPECT_EQ(big.error(), Error(rez_adu::coding::encode::EncodeError::BoundsExceeded));
    rez_adu::ietf::message::RequestError huge{1, 1, std::string(65536, 'x'), 0};
    EXPECT_EQ(run(w.encode(huge)).error(), Error(rez_adu::coding::encode::EncodeError::TooLarge));
    EXPECT_EQ(log->writes, 0);
    // The next message starts from an empty buffer.
    ASSERT_TRUE(run(w.encode(uint64_t{9})));
    EXPECT_EQ(log->bytes, hex({0x09}));
}

TEST_F(MoqWriter, EncodeMessageWritesTheTypeIdFirst) {
    Writer w = make(Version::Draft16);
    rez_adu::ietf::message::PublishNamespaceDone m{rez_adu::path::Path("a/b")};
    ASSERT_TRUE(run(w.encode_message(m)));
    EXPECT_EQ(log->bytes, hex({0x09, 0x00, 0x05, 0x02, 0x01, 'a', 0x01, 'b'}));
}

TEST_F(MoqWriter, ResetRules) {
    { Writer w = make(); }
    EXPECT_EQ(log->reset, 0u);  // dropped unfinished: reset with 0

    log = std::make_shared<SendLog>();
    {
        Writer w = make();
        w.abort(Error(Error::Kind::Closed));
        EXPECT_EQ(log->reset, 25u);
    }

    // Reset after finish is a no-op: the finished tail must reach the peer.
    log = std::make_shared<SendLog>();
    {
        Writer w = make();
        ASSERT_TRUE(run(w.write_all(SharedBytes::copyOf(std::string_view("tail")))));
        ASSERT_TRUE(w.finish());
        w.abort(Error(Error::Kind::Cancel));
    }
    EXPECT_TRUE(log->finished);
    EXPECT_FALSE(log->reset.has_value());
}

TEST_F(MoqWriter, WithVersionKeepsTheStreamAndWriteAllOfNothingIsFree) {
    Writer w = make();
    Writer v = Writer::with_version(std::move(w), Version::Draft18);
    EXPECT_FALSE(w.hasStream());
    { Writer dropped = std::move(w); }
    EXPECT_FALSE(log->reset.has_value());
    ASSERT_TRUE(run(v.write_all(SharedBytes())));
    EXPECT_EQ(log->writes, 0);
    ASSERT_TRUE(run(v.encode(uint64_t{200})));  // leading-ones under Draft18
    EXPECT_EQ(log->bytes, hex({0x80, 0xC8}));
}

TEST_F(MoqWriter, WriteFailuresAreConverted) {
    auto s = std::make_unique<RecordingSend>(log);
    s->failWith = StreamError{rez_adu::error::TransportFailure{"stop", 12}};
    Writer w(std::move(s), std::nullopt);
    EXPECT_EQ(run(w.encode(uint64_t{1})).error(), Error::remote(12));
}

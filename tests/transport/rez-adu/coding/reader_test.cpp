// GCC 12 reports a false maybe-uninitialized inside std::variant moves of scripted steps.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "transport/rez-adu/coding/reader.h"

#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"

using namespace fc_transport_test;
using rez_adu::Error;
using rez_adu::coding::reader::Reader;
using rez_adu::coding::decode::DecodeError;
using End = ScriptedRecv::End;
using K = DecodeError::Kind;

namespace {
struct MoqReader : ::testing::Test {
    transport::rt::Runtime rt;
    ScriptedRecv* stream = nullptr;
    Reader make(std::deque<ScriptedRecv::Step> script, rez_adu::coding::CodingVersion v = std::nullopt) {
        auto s = std::make_unique<ScriptedRecv>(std::move(script));
        stream = s.get();
        return Reader(std::move(s), v);
    }
    template <class T>
    T run(Task<T> t) { return runTask(rt, std::move(t)); }
};
Error decodeErr(K k) { return Error(DecodeError(k)); }
}  // namespace

TEST_F(MoqReader, ValueSplitAcrossReadsIsDecodedOnceComplete) {
    Reader r = make({hex({0x12}), hex({0x34, 0x99})});
    auto v = run(r.decode<uint16_t>());
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 0x1234);
    EXPECT_EQ(r.buffered(), 1u);  // only the two bytes were taken
    EXPECT_EQ(stream->reads, 2);
}

TEST_F(MoqReader, EndOfStreamPerOperation) {
    Reader a = make({End{}});
    EXPECT_EQ(run(a.decode<uint64_t>()).error().text(), "short buffer");
    Reader b = make({End{}});
    auto maybe = run(b.decode_maybe<uint64_t>());
    ASSERT_TRUE(maybe);
    EXPECT_FALSE(maybe->has_value());
    Reader c = make({hex({0x40}), End{}});  // one byte into a two-byte integer
    EXPECT_EQ(run(c.decode_maybe<uint64_t>()).error(), decodeErr(K::Short));
    Reader d = make({End{}});
    EXPECT_TRUE(run(d.closed()));
    Reader e = make({hex({1})});
    ASSERT_TRUE(run(e.has_data()).value());
    int reads = stream->reads;
    EXPECT_EQ(run(e.closed()).error(), decodeErr(K::Short));  // buffered byte: fails without reading
    EXPECT_EQ(stream->reads, reads);
}

TEST_F(MoqReader, FailedDecodeLeavesBufferUntouched) {
    // FC under Draft17 is the forbidden 7-byte leading-ones form.
    Reader r = make({hex({0xFC, 1, 2, 3, 4, 5, 6})}, rez_adu::ietf::version::Version::Draft17);
    auto v = run(r.decode<uint64_t>());
    EXPECT_EQ(v.error().text(), "invalid value");
    EXPECT_EQ(r.buffered(), 7u);
    auto bytes = run(r.read_exact(7));
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[0], 0xFC);
}

TEST_F(MoqReader, PeekThenDecodeConsumesOnce) {
    Reader r = make({hex({0x40, 0x05, 0x07})});
    EXPECT_EQ(*run(r.decode_peek<uint64_t>()), 5u);
    EXPECT_EQ(*run(r.decode<uint64_t>()), 5u);
    EXPECT_EQ(*run(r.decode<uint64_t>()), 7u);
}

TEST_F(MoqReader, BufferingCapFailsIncompleteValuesWithDecodeError) {
    // A byte string announcing 1000 bytes that never stop arriving.
    std::deque<ScriptedRecv::Step> script{hex({0x43, 0xE8})};
    for (int i = 0; i < 40; ++i) script.push_back(std::vector<uint8_t>(64, 'x'));
    Reader r = make(std::move(script));
    r.setMaxBuffered(256);
    auto v = run(r.decode<std::vector<uint8_t>>());
    EXPECT_EQ(v.error(), decodeErr(K::BoundsExceeded));
    EXPECT_GE(r.buffered(), 256u);
    EXPECT_LT(r.buffered(), 256u + 128u);  // stopped at the cap, nothing consumed
}

TEST_F(MoqReader, ReadExact) {
    Reader zero = make({});
    EXPECT_EQ(run(zero.read_exact(0))->size(), 0u);
    EXPECT_EQ(stream->reads, 0);

    Reader cut = make({hex({1, 2, 3, 4}), hex({5, 6, 7}), End{}});
    ASSERT_TRUE(run(cut.has_data()).value());
    EXPECT_EQ(run(cut.read_exact(10)).error().text(), "short buffer");
    EXPECT_EQ(cut.buffered(), 0u);

    // A large announced length reserves at most 64 KiB up front.
    Reader big = make({std::vector<uint8_t>(100000, 7), hex({0x2A})});
    auto all = run(big.read_exact(100000));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 100000u);
    EXPECT_LE(stream->lastRoom, 65535u);
    EXPECT_EQ(*run(big.decode<uint64_t>()), 42u);  // nothing past the n-th byte was taken
}

TEST_F(MoqReader, SkipAndReadInto) {
    Reader s = make({hex({1, 2}), hex({3}), End{}});
    ASSERT_TRUE(run(s.has_data()).value());
    EXPECT_EQ(run(s.skip(5)).error().text(), "short buffer");
    EXPECT_EQ(stream->chunkMax.front(), 3u);

    Reader r = make({hex({1, 2, 3})});
    ASSERT_TRUE(run(r.has_data()).value());
    uint8_t sink[2];
    auto n = run(r.read_into(sink));
    ASSERT_TRUE(n && *n);
    EXPECT_EQ(**n, 2u);
    EXPECT_EQ(r.buffered(), 1u);
}

TEST_F(MoqReader, StreamFailuresBecomeErrors) {
    using rez_adu::error::TransportFailure;
    Reader reset = make({StreamError{TransportFailure{"reset", 7}}});
    auto e = run(reset.decode<uint64_t>()).error();
    EXPECT_EQ(e, Error::remote(7));
    EXPECT_EQ(e.text(), "remote error: code=7");
    Reader closed = make({StreamError{TransportFailure{"connection lost", std::nullopt}}});
    EXPECT_EQ(run(closed.decode<uint64_t>()).error().text(), "transport: connection lost");
    // A stream whose own errors are Errors (the adapter's): Transport "closed".
    Reader adapter = make({StreamError{Error(Error::Kind::Closed)}});
    EXPECT_EQ(run(adapter.decode<uint64_t>()).error().text(), "transport: closed");
}

TEST_F(MoqReader, TextsMustBeUtf8) {
    Reader r = make({hex({0x02, 0xC3, 0x28})});
    auto v = run(r.decode<std::string>());
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().text(), "invalid string");
    ASSERT_NE(v.error().source(), nullptr);
    EXPECT_EQ(v.error().source()->bytes, hex({0xC3, 0x28}));
    EXPECT_EQ(Error(DecodeError::invalidMessage(47)).text(), "invalid message: 47");
}

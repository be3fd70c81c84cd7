#include "transport/rez-adu/model/frame.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"

using namespace rez_adu::model::frame;
using fc_transport_test::CountedWaiter;
using rez_adu::Error;
using zazudezu::Waiter;

namespace {
SharedBytes bytes(std::string_view s) { return SharedBytes::copyOf(s); }
}  // namespace

TEST(Frame, PiecesAreReadAsChunksAndCompletionWakesReaders) {
    FrameProducer p = FrameProducer::make(6);
    FrameConsumer c = p.consume();
    CountedWaiter w;
    EXPECT_FALSE(c.poll_read_chunk(w.waiter).has_value());
    ASSERT_TRUE(p.write(bytes("ab")));
    ASSERT_TRUE(p.write(bytes("cd")));
    EXPECT_EQ(w.wakes(), 0);  // partial writes wake nobody
    auto chunk = c.poll_read_chunk(w.waiter);
    ASSERT_TRUE(chunk && chunk->ok() && chunk->value());
    EXPECT_EQ(chunk->value()->view(), "abcd");
    CountedWaiter w2;  // a fresh waiter per poll, as tasks do
    EXPECT_FALSE(c.poll_read_chunk(w2.waiter).has_value());
    auto room = p.chunk_mut();
    ASSERT_GE(room.size(), 2u);
    room[0] = 'e';
    room[1] = 'f';
    p.advance_mut(2);  // the last byte completes the frame without finish()
    EXPECT_EQ(w2.wakes(), 1);
    EXPECT_EQ(c.poll_read_chunk(w.waiter)->value()->view(), "ef");
    auto end = c.poll_read_chunk(w.waiter);
    ASSERT_TRUE(end && end->ok());
    EXPECT_FALSE(end->value().has_value());
    EXPECT_TRUE(p.finish());  // a later finish succeeds again
    // A consumer made after completion reads from byte 0.
    FrameConsumer late = p.consume();
    EXPECT_EQ(late.poll_read_all(Waiter::noop())->value().view(), "abcdef");
}

TEST(Frame, SizeErrorsAndAbortAndDrop) {
    FrameProducer p = FrameProducer::make(3);
    FrameConsumer c = p.consume();
    EXPECT_EQ(p.write(bytes("abcd")).error(), Error(Error::Kind::WrongSize));
    EXPECT_EQ(p.remaining_mut(), 3u);
    ASSERT_TRUE(p.write(bytes("a")));
    EXPECT_EQ(p.finish().error(), Error(Error::Kind::WrongSize));
    ASSERT_TRUE(p.abort(Error(Error::Kind::Cancel)));
    EXPECT_EQ(p.abort(Error(Error::Kind::Timeout)).error(), Error(Error::Kind::Cancel));
    EXPECT_EQ(p.write(bytes("b")).error(), Error(Error::Kind::Cancel));
    // Bytes written before the abort come first, then the error.
    EXPECT_EQ(c.poll_read_chunk(Waiter::noop())->value()->view(), "a");
    EXPECT_EQ(c.poll_read_chunk(Waiter::noop())->error(), Error(Error::Kind::Cancel));

    FrameProducer q = FrameProducer::make(2);
    FrameConsumer d = q.consume();
    ASSERT_TRUE(q.write(bytes("x")));
    q = FrameProducer();  // last producer gone unfinished
    EXPECT_EQ(d.poll_read_chunk(Waiter::noop())->value()->view(), "x");
    EXPECT_EQ(d.poll_read_chunk(Waiter::noop())->error(), Error(Error::Kind::Dropped));
    EXPECT_EQ(d.poll_read_all(Waiter::noop())->error(), Error(Error::Kind::Dropped));
}

TEST(Frame, ZeroSizeNeedsFinish) {
    FrameProducer p = FrameProducer::make(0);
    FrameConsumer c = p.consume();
    EXPECT_EQ(p.remaining_mut(), 0u);
    EXPECT_TRUE(p.chunk_mut().empty());
    EXPECT_FALSE(c.poll_read_all(Waiter::noop()).has_value());
    ASSERT_TRUE(p.finish());
    EXPECT_TRUE(c.poll_read_all(Waiter::noop())->value().empty());
    EXPECT_FALSE(c.poll_read_chunk(Waiter::noop())->value().has_value());
}

TEST(Frame, DeclaredSizeDoesNotAllocateUpFrontAndChunksSurviveGrowth) {
    FrameProducer p = FrameProducer::make(uint64_t{1} << 40);  // a peer's claim
    EXPECT_EQ(p.remaining_mut(), kMaxFrameBuffer);
    EXPECT_EQ(p.buffer().allocated(), 0u);
    FrameConsumer c = p.consume();
    ASSERT_TRUE(p.write(bytes("hello")));
    SharedBytes first = *c.poll_read_chunk(Waiter::noop())->value();
    std::vector<uint8_t> big(200000, 7);
    ASSERT_TRUE(p.write(SharedBytes::from(big)));
    EXPECT_LT(p.buffer().allocated(), 1u << 20);
    EXPECT_EQ(first.view(), "hello");
    auto rest = *c.poll_read_chunk(Waiter::noop())->value();
    EXPECT_EQ(rest.size(), 200000u);
    EXPECT_EQ(rest[199999], 7);
}

TEST(Frame, BailIfAbortedIgnoresAPlainDrop) {
    FrameProducer p = FrameProducer::make(1);
    FrameProducer copy = p.clone();
    p = FrameProducer();
    EXPECT_TRUE(copy.bail_if_aborted());
}

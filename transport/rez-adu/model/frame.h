#pragma once
// A frame: one media payload of a declared size, written by one writer and
// read by any number of readers as shared views of the same buffer.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/model/poll.h"

namespace rez_adu::model::frame {

using transport::bytes::SharedBytes;

constexpr uint64_t kMaxFrameBuffer = 67108864;  // 64 MiB

class FrameProducer;

struct Frame {
    uint64_t size = 0;
    FrameProducer produce() const;
};

// The frame's bytes. Storage grows as bytes arrive (a peer's declared size
// never reserves memory up front); a grown block copies the written prefix,
// and chunks already handed out keep the block they view.
class FrameBuf {
public:
    explicit FrameBuf(uint64_t declared);
    uint64_t capacity() const { return capacity_; }
    uint64_t written() const { return written_.load(std::memory_order_acquire); }
    // Bytes [from, written) as a view of the current block.
    SharedBytes view(uint64_t from) const;
    // Free space of the current block at `written`, grown to hold at least
    // `want` bytes when it can.
    std::span<uint8_t> spare(uint64_t want);
    void publish(uint64_t newWritten) { written_.store(newWritten, std::memory_order_release); }
    std::mutex& writerMutex() { return writer_; }
    size_t allocated() const;

private:
    const uint64_t capacity_;
    std::atomic<uint64_t> written_{0};
    mutable std::mutex storage_;  // guards block_ and blockSize_
    std::shared_ptr<uint8_t[]> block_;
    uint64_t blockSize_ = 0;
    std::mutex writer_;  // serialises writes through copies of the producer
};

struct FrameState {
    std::optional<Error> error;
    bool finished = false;
};

class FrameConsumer;

class FrameProducer {
public:
    static FrameProducer make(uint64_t size);
    FrameProducer() = default;
    FrameProducer(FrameProducer&&) noexcept = default;
    FrameProducer& operator=(FrameProducer&&) noexcept = default;

    FrameProducer clone() const;
    FrameConsumer consume() const;
    uint64_t size() const { return size_; }

    Status write(SharedBytes bytes);
    uint64_t remaining_mut() const { return buf_->capacity() - buf_->written(); }
    // The unwritten region (possibly only its first part while the buffer
    // grows); commit what was placed there with advance_mut.
    std::span<uint8_t> chunk_mut();
    void advance_mut(uint64_t count);
    Status finish();
    Status abort(Error err);
    Status bail_if_aborted() const;
    Task<void> closed() const;
    bool is_closed() const { return cell_.is_closed(); }
    const FrameBuf& buffer() const { return *buf_; }

private:
    void commit(uint64_t count);
    zazudezu::Producer<FrameState> cell_;
    std::shared_ptr<FrameBuf> buf_;
    uint64_t size_ = 0;
};

class FrameConsumer {
public:
    FrameConsumer() = default;
    FrameConsumer(FrameConsumer&&) noexcept = default;
    FrameConsumer& operator=(FrameConsumer&&) noexcept = default;
    FrameConsumer clone() const;  // an independent reader from byte 0
    uint64_t size() const { return size_; }

    // A chunk, or nothing at the end.
    Poll<Res<std::optional<SharedBytes>>> poll_read_chunk(const Waiter& w);
    Poll<Res<std::vector<SharedBytes>>> poll_read_chunks(const Waiter& w);
    Poll<Res<SharedBytes>> poll_read_all(const Waiter& w);
    Poll<Res<std::vector<SharedBytes>>> poll_read_all_chunks(const Waiter& w);
    Task<Res<std::optional<SharedBytes>>> read_chunk();
    Task<Res<SharedBytes>> read_all();

private:
    friend class FrameProducer;
    zazudezu::Consumer<FrameState> cell_;
    std::shared_ptr<FrameBuf> buf_;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

}  // namespace rez_adu::model::frame

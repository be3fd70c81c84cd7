#pragma once
// Reference-counted byte buffers: SharedBytes is an immutable view whose
// slices share storage; BytesBuilder grows and hands out its filled front as
// SharedBytes without copying.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace transport::bytes {

class SharedBytes {
public:
    SharedBytes() = default;
    // Takes over a byte vector (one allocation for the owner).
    static SharedBytes from(std::vector<uint8_t> v);
    static SharedBytes copyOf(std::span<const uint8_t> s);
    static SharedBytes copyOf(std::string_view s);
    // A view whose storage is kept alive by `owner`.
    SharedBytes(std::shared_ptr<const void> owner, const uint8_t* data, size_t size)
        : owner_(std::move(owner)), data_(data), size_(size) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const uint8_t> span() const { return {data_, size_}; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }
    uint8_t operator[](size_t i) const { return data_[i]; }

    SharedBytes slice(size_t from, size_t len) const { return {owner_, data_ + from, len}; }
    // Removes and returns the first n bytes (n <= size()).
    SharedBytes splitTo(size_t n);
    void advance(size_t n) { data_ += n; size_ -= n; }
    std::vector<uint8_t> toVector() const { return {data_, data_ + size_}; }

    bool operator==(const SharedBytes& o) const {
        return size_ == o.size_ && (size_ == 0 || std::memcmp(data_, o.data_, size_) == 0);
    }

private:
    std::shared_ptr<const void> owner_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Growable buffer. Bytes handed out by splitTo/freeze are never written again:
// the builder only compacts or reuses storage nobody else holds.
class BytesBuilder {
public:
    BytesBuilder() = default;
    explicit BytesBuilder(size_t capacity) { reserve(capacity); }

    size_t size() const { return tail_ - head_; }
    bool empty() const { return tail_ == head_; }
    size_t capacity() const { return cap_ - head_; }
    size_t spare() const { return cap_ - tail_; }
    const uint8_t* data() const { return block_.get() + head_; }
    std::span<const uint8_t> span() const { return {data(), size()}; }

    // Makes room for at least n more bytes after the filled part.
    void reserve(size_t n);
    void append(const void* p, size_t n);
    void append(std::span<const uint8_t> s) { append(s.data(), s.size()); }
    void push(uint8_t b) { append(&b, 1); }
    // Writable free space; commit what was placed there with commit().
    std::span<uint8_t> spareSpan() { return {block_.get() + tail_, cap_ - tail_}; }
    void commit(size_t n) { tail_ += n; }

    SharedBytes splitTo(size_t n);
    SharedBytes freeze() { return splitTo(size()); }
    void advance(size_t n) { head_ += n; if (head_ == tail_) clear(); }
    void clear();

private:
    std::shared_ptr<uint8_t[]> block_;
    size_t cap_ = 0;
    size_t head_ = 0;
    size_t tail_ = 0;
};

}  // namespace transport::bytes

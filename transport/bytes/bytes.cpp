#include "transport/bytes/bytes.h"

#include <algorithm>

namespace transport::bytes {

SharedBytes SharedBytes::from(std::vector<uint8_t> v) {
    auto owner = std::make_shared<std::vector<uint8_t>>(std::move(v));
    const uint8_t* p = owner->data();
    size_t n = owner->size();
    return {std::move(owner), p, n};
}

SharedBytes SharedBytes::copyOf(std::span<const uint8_t> s) {
    return from(std::vector<uint8_t>(s.begin(), s.end()));
}

SharedBytes SharedBytes::copyOf(std::string_view s) {
    return from(std::vector<uint8_t>(s.begin(), s.end()));
}

SharedBytes SharedBytes::splitTo(size_t n) {
    SharedBytes front(owner_, data_, n);
    advance(n);
    return front;
}

void BytesBuilder::reserve(size_t n) {
    if (cap_ - tail_ >= n) return;
    size_t len = size();
    // Storage nobody else holds can be compacted in place.
    if (block_ && block_.use_count() == 1 && cap_ - len >= n) {
        std::memmove(block_.get(), block_.get() + head_, len);
        head_ = 0;
        tail_ = len;
        return;
    }
    size_t newCap = std::max({len + n, len * 2, size_t{64}});
    auto fresh = std::make_shared_for_overwrite<uint8_t[]>(newCap);
    if (len) std::memcpy(fresh.get(), block_.get() + head_, len);
    block_ = std::move(fresh);
    cap_ = newCap;
    head_ = 0;
    tail_ = len;
}

void BytesBuilder::append(const void* p, size_t n) {
    if (n == 0) return;
    reserve(n);
    std::memcpy(block_.get() + tail_, p, n);
    tail_ += n;
}

SharedBytes BytesBuilder::splitTo(size_t n) {
    SharedBytes out(std::shared_ptr<const void>(block_, block_.get()), block_.get() + head_, n);
    head_ += n;
    return out;
}

void BytesBuilder::clear() {
    if (block_ && block_.use_count() == 1) {
        head_ = tail_ = 0;
    } else {
        // Bytes of the block were handed out: keep them untouched.
        head_ = tail_;
    }
}

}  // namespace transport::bytes

#include "tests/transport/fuzz/decode_entry.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "transport/rez-adu/coding/reader.h"
#include "transport/rez-adu/ietf/adapter.h"
#include "transport/rez-adu/ietf/message.h"
#include "transport/rez-adu/ietf/parameters.h"
#include "transport/runtime/runtime.h"

namespace fc_transport_fuzz {

namespace {
using namespace rez_adu;
using coding::SharedBytes;
using coding::StreamResult;
using transport::rt::Task;

// Hands out the input in fixed-size pieces, then the end.
class ChunkedRecv final : public coding::RecvStream {
public:
    ChunkedRecv(const uint8_t* d, size_t n, size_t piece) : data_(d), size_(n), piece_(piece) {}
    Task<StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) override {
        size_t k = std::min({buf.size(), piece_, size_ - pos_});
        if (k == 0) co_return StreamResult<std::optional<size_t>>(std::optional<size_t>());
        std::memcpy(buf.data(), data_ + pos_, k);
        pos_ += k;
        co_return StreamResult<std::optional<size_t>>(std::optional<size_t>(k));
    }
    Task<StreamResult<std::optional<SharedBytes>>> read_chunk(size_t max) override {
        size_t k = std::min({max, piece_, size_ - pos_});
        if (k == 0) co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>());
        auto out = SharedBytes::copyOf(std::span<const uint8_t>(data_ + pos_, k));
        pos_ += k;
        co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>(out));
    }
    void stop(uint32_t) override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
    size_t pos_ = 0;
};

template <class M>
bool decodeBody(const SharedBytes& payload, uint8_t version) {
    coding::Cursor c(payload.span());
    return M::decode(c, version).ok();
}

Task<void> readAll(coding::reader::Reader& reader, uint8_t version, int& decoded) {
    ietf::adapter::AdapterShared routes;
    for (;;) {
        auto type = co_await reader.decode_maybe<uint64_t>();
        if (!type || !*type) co_return;
        auto length = co_await reader.decode<uint16_t>();
        if (!length) co_return;
        auto payload = co_await reader.read_exact(*length);
        if (!payload) co_return;
        (void)ietf::adapter::ControlStreamAdapter::classify(routes, **type, payload->span(), version);
        bool ok = false;
        switch (**type) {
            case 0x03: ok = decodeBody<ietf::message::Subscribe>(*payload, version); break;
            case 0x04: ok = decodeBody<ietf::message::SubscribeOk>(*payload, version); break;
            case 0x05: ok = decodeBody<ietf::message::RequestError>(*payload, version); break;
            case 0x07: ok = decodeBody<ietf::message::RequestOk>(*payload, version); break;
            case 0x20: ok = decodeBody<ietf::parameters::Parameters>(*payload, version); break;
            default: break;
        }
        decoded += ok ? 1 : 0;
    }
}
}  // namespace

int decodeMessages(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    auto version = static_cast<ietf::version::Version>(data[0] % 5);
    size_t piece = 1 + data[1] % 16;
    transport::rt::Runtime rt;
    coding::reader::Reader reader(std::make_unique<ChunkedRecv>(data + 2, size - 2, piece), version);
    reader.setMaxBuffered(4096);
    int decoded = 0;
    rt.block_on(readAll(reader, static_cast<uint8_t>(data[0] % 5), decoded));
    return decoded;
}

}  // namespace fc_transport_fuzz

// IETF control message decoding: bodies straight from bytes, and framed
// messages read through the stream reader.
#include <benchmark/benchmark.h>

#include <cstring>

#include "transport/rez-adu/coding/reader.h"
#include "transport/rez-adu/ietf/message.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu;
using transport::rt::Task;

namespace {
std::vector<uint8_t> subscribeBody() {
    std::vector<uint8_t> b = {0x01, 0x02, 0x04, 'l', 'i', 'v', 'e', 0x05, 'r', 'o', 'o', 'm', '1',
                              0x05, 'v', 'i', 'd', 'e', 'o', 0x03, 0x20, 0x40, 0xC8, 0x01, 0x01, 0x01, 0x01, 0x01};
    return b;
}

class MemoryRecv final : public coding::RecvStream {
public:
    explicit MemoryRecv(const std::vector<uint8_t>& d) : d_(d) {}
    Task<coding::StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) override {
        size_t k = std::min(buf.size(), d_.size() - pos_);
        if (k == 0) co_return coding::StreamResult<std::optional<size_t>>(std::optional<size_t>());
        std::memcpy(buf.data(), d_.data() + pos_, k);
        pos_ += k;
        co_return coding::StreamResult<std::optional<size_t>>(std::optional<size_t>(k));
    }
    Task<coding::StreamResult<std::optional<coding::SharedBytes>>> read_chunk(size_t) override {
        co_return coding::StreamResult<std::optional<coding::SharedBytes>>(std::optional<coding::SharedBytes>());
    }
    void stop(uint32_t) override {}

private:
    const std::vector<uint8_t>& d_;
    size_t pos_ = 0;
};
}  // namespace

static void BM_SubscribeDecode(benchmark::State& state) {
    auto body = subscribeBody();
    for (auto _ : state) {
        coding::Cursor c(body);
        auto s = ietf::message::Subscribe::decode(c, 2);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_SubscribeDecode);

// 1000 framed SUBSCRIBE messages read off one stream by the reader.
static void BM_ReaderFramedSubscribes(benchmark::State& state) {
    auto body = subscribeBody();
    std::vector<uint8_t> stream;
    for (int i = 0; i < 1000; ++i) {
        stream.insert(stream.end(), {0x03, 0x00, static_cast<uint8_t>(body.size())});
        stream.insert(stream.end(), body.begin(), body.end());
    }
    transport::rt::Runtime rt;
    for (auto _ : state) {
        coding::reader::Reader reader(std::make_unique<MemoryRecv>(stream), ietf::version::Version::Draft16);
        int n = 0;
        rt.block_on([](coding::reader::Reader& r, int& count) -> Task<void> {
            for (;;) {
                auto type = co_await r.decode_maybe<uint64_t>();
                if (!type || !*type) co_return;
                auto len = co_await r.decode<uint16_t>();
                auto payload = co_await r.read_exact(*len);
                coding::Cursor c(payload->span());
                count += ietf::message::Subscribe::decode(c, 2).ok();
            }
        }(reader, n));
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_ReaderFramedSubscribes);

// Wire integer decoding and frames written through a track to 100 readers.
#include <benchmark/benchmark.h>

#include "transport/rez-adu/coding/varint.h"
#include "transport/rez-adu/model/track.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu::coding::varint;
using transport::bytes::BytesBuilder;
using transport::bytes::SharedBytes;

static void BM_VarIntDecode(benchmark::State& state) {
    std::optional<uint8_t> version = static_cast<uint8_t>(state.range(0));
    BytesBuilder b;
    for (uint64_t i = 0; i < 4096; ++i) (void)VarInt::encode_versioned((i * 2654435761u) >> (i % 40), b, version);
    std::vector<uint8_t> bytes(b.data(), b.data() + b.size());
    for (auto _ : state) {
        Cursor c(bytes);
        uint64_t sum = 0;
        while (c.remaining()) sum += *VarInt::decode_from_cursor(c, version);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_VarIntDecode)->Arg(2)->Arg(4);

static void BM_TrackFanOut100(benchmark::State& state) {
    using namespace rez_adu::model::track;
    const size_t frameSize = static_cast<size_t>(state.range(0));
    SharedBytes payload = SharedBytes::from(std::vector<uint8_t>(frameSize, 1));
    for (auto _ : state) {
        transport::rt::Runtime rt;
        TrackProducer t = TrackProducer::make({"video", 0});
        auto read = std::make_shared<size_t>(0);
        rt.block_on([&]() -> transport::rt::Task<void> {
            for (int i = 0; i < 100; ++i) {
                transport::rt::spawn([](TrackConsumer c, std::shared_ptr<size_t> n) -> transport::rt::Task<void> {
                    for (;;) {
                        auto f = co_await c.read_frame();
                        if (!f.ok() || !f.value()) break;
                        *n += 1;
                    }
                }(t.consume(), read));
            }
            co_return;
        }());
        for (int i = 0; i < 100; ++i) {
            (void)t.write_frame(payload);
            rt.runUntilIdle();
        }
        (void)t.finish();
        rt.runUntilIdle();
        benchmark::DoNotOptimize(*read);
    }
    state.SetItemsProcessed(state.iterations() * 100 * 100);  // frames delivered
}
BENCHMARK(BM_TrackFanOut100)->Arg(1200)->Arg(64 * 1024);

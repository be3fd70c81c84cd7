// The cost of counting one frame on a track whose broadcast path is counted
// at 1 + depth levels.
#include <benchmark/benchmark.h>

#include "transport/rez-adu/stats.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu::stats;

static void BM_StatsCountFrame(benchmark::State& state) {
    transport::rt::Runtime rt;
    auto stats = std::make_shared<Stats>(rez_adu::model::origin::Origin{1}.produce(), rez_adu::path::Path("stats"),
                                         std::nullopt, static_cast<uint32_t>(state.range(0)));
    BroadcastStats broadcast = StatsHandle(stats, Tier::External).broadcast(rez_adu::path::Path("a/b/c/d"));
    std::optional<TrackStats> track;
    // Making the track's statistics starts the levels' publishing tasks.
    rt.block_on([&]() -> transport::rt::Task<void> {
        track.emplace(broadcast.subscriber_track());
        co_return;
    }());
    for (auto _ : state) {
        track->add_bytes(1200);
        track->add_frame();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["levels"] = static_cast<double>(broadcast.level_count());
    track.reset();
    rt.cancelAll();
    rt.runUntilIdle();
}
BENCHMARK(BM_StatsCountFrame)->Arg(0)->Arg(1)->Arg(4);

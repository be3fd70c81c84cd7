// The publishing side of the statistics: one task per active level that
// keeps the level's broadcast in its origin and writes the documents.
#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "transport/rez-adu/model/broadcast.h"
#include "transport/rez-adu/stats.h"
#include "transport/runtime/log.h"

namespace rez_adu::stats {

namespace {
constexpr const char* kTarget = "rez_adu::stats";

struct FeedTrack {
    const char* name;
    Tier tier;
    Role role;
};
constexpr std::array<FeedTrack, 4> kFeeds{{
    {"publisher.json", Tier::External, Role::Publisher},
    {"subscriber.json", Tier::External, Role::Subscriber},
    {"internal/publisher.json", Tier::Internal, Role::Publisher},
    {"internal/subscriber.json", Tier::Internal, Role::Subscriber},
}};

constexpr std::array<const char*, kCounterCount> kCounterKeys{
    "broadcasts", "broadcasts_closed", "subscriptions", "subscriptions_closed", "bytes", "frames", "groups"};

uint64_t millisSinceEpoch(std::chrono::system_clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

// The compact document; fails (with the encoder's text) on text that is not
// UTF-8.
Result<std::string, std::string> document(const Level& level, Tier tier, Role role, const CounterValues& values) {
    nlohmann::ordered_json doc;
    doc["v"] = 1;
    doc["level"] = std::string(level.key().text());
    doc["tier"] = text(tier);
    doc["role"] = text(role);
    if (level.node()) doc["node"] = std::string(level.node()->text());
    doc["ts_ms"] = millisSinceEpoch(level.clocks().wall());
    for (size_t i = 0; i < kCounterCount; ++i) doc[kCounterKeys[i]] = values[i];
    try {
        return doc.dump();
    } catch (const nlohmann::json::exception& e) {
        return Err{std::string(e.what())};
    }
}

Status writeGroup(model::track::TrackProducer& track, std::string bytes) {
    auto group = track.append_group();
    if (!group) return Err{group.error()};
    if (Status s = group->write_frame(transport::bytes::SharedBytes::copyOf(std::string_view(bytes))); !s) return s;
    return group->finish();
}
}  // namespace

void maybe_write(model::track::TrackProducer& track, Tier tier, Role role, const Level& level, LastWritten& last) {
    CounterValues values = level.counters(tier, role).read();
    if (last && *last == values) return;
    // Stored whatever happens below, so a failed write waits for a change.
    last = values;
    auto doc = document(level, tier, role, values);
    if (!doc) {
        FC_MOQ_LOG(spdlog::level::debug, kTarget, "stats: failed to serialize snapshot err={} tier={} role={} level={}",
                   doc.error(), text(tier), text(role), level.path().text());
        return;
    }
    if (Status s = writeGroup(track, std::move(doc).value()); !s) {
        FC_MOQ_LOG(spdlog::level::debug, kTarget, "stats: failed to write snapshot frame err={} tier={} role={} level={}",
                   s.error().text(), text(tier), text(role), level.path().text());
    }
}

transport::rt::Task<void> run_publisher(std::weak_ptr<Level> weak) {
    std::shared_ptr<Level> level = weak.lock();
    if (!level) co_return;

    model::broadcast::BroadcastProducer broadcast = model::broadcast::Broadcast{}.produce();
    std::array<model::track::TrackProducer, kFeeds.size()> tracks;
    for (size_t i = 0; i < kFeeds.size(); ++i) {
        auto t = broadcast.create_track(model::track::Track{kFeeds[i].name, 0});
        if (!t) {
            FC_MOQ_LOG(spdlog::level::warn, kTarget, "stats: failed to create {} err={}", kFeeds[i].name,
                       t.error().text());
            clear_task(*level);
            co_return;
        }
        tracks[i] = std::move(t).value();
    }
    if (!level->origin().publish_broadcast(level->path(), broadcast.consume())) {
        FC_MOQ_LOG(spdlog::level::warn, kTarget, "stats: origin rejected stats broadcast level={}", level->path().text());
        clear_task(*level);
        co_return;
    }

    std::unique_ptr<transport::rt::Ticker> ticker = level->clocks().ticker();
    // The level is not held between ticks: a released Stats ends the task.
    level.reset();
    std::array<LastWritten, kFeeds.size()> last;
    for (;;) {
        co_await ticker->tick();
        level = weak.lock();
        if (!level) co_return;
        if (!level->any_active()) {
            zazudezu::PoisonLock g(level->taskMutex_);
            if (!level->any_active()) {
                level->running_ = false;
                g.unlock();
                // The broadcast goes first, then its tracks: it leaves the origin.
                { auto gone = std::move(broadcast); }
                co_return;
            }
        }
        for (size_t i = 0; i < kFeeds.size(); ++i) maybe_write(tracks[i], kFeeds[i].tier, kFeeds[i].role, *level, last[i]);
        level.reset();
    }
}

}  // namespace rez_adu::stats

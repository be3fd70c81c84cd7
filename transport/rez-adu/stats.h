#pragma once
// Transport statistics: counts of what connections carry, per broadcast path
// prefix ("level"), published as JSON documents on four tracks of one
// broadcast per level while some track on that level is counted. A handle on
// a disabled Stats (empty root) counts nothing and starts nothing.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport/rez-adu/model/origin.h"
#include "transport/rez-adu/path.h"
#include "transport/runtime/interval.h"
#include "transport/zazudezu/poison.h"

namespace rez_adu::model::track {
class TrackProducer;
}

namespace rez_adu::stats {

using model::origin::OriginProducer;
using path::Path;

enum class Tier : uint8_t { External, Internal };
enum class Role : uint8_t { Publisher, Subscriber };
const char* text(Tier t);
const char* text(Role r);

// The seven counters, in the order of their keys in the documents.
enum class Counter : uint8_t {
    Broadcasts, BroadcastsClosed, Subscriptions, SubscriptionsClosed, Bytes, Frames, Groups
};
constexpr size_t kCounterCount = 7;
using CounterValues = std::array<uint64_t, kCounterCount>;

// Only ever added to.
class Counters {
public:
    void add(Counter c, uint64_t n) { values_[static_cast<size_t>(c)].fetch_add(n, std::memory_order_relaxed); }
    uint64_t get(Counter c) const { return values_[static_cast<size_t>(c)].load(std::memory_order_relaxed); }
    // Each counter read on its own: not one atomic snapshot.
    CounterValues read() const;

private:
    std::array<std::atomic<uint64_t>, kCounterCount> values_{};
};

// How a Stats' publishing tasks keep time: the tick of their loop and the
// wall clock stamped into the documents.
struct Clocks {
    transport::rt::TickerFactory ticker = transport::rt::Interval::every(std::chrono::seconds(1));
    std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
};

// The counters of one path prefix and the flag of its publishing task.
class Level {
public:
    Level(OriginProducer origin, Path path, Path key, std::optional<Path> node, Clocks clocks);

    const OriginProducer& origin() const { return origin_; }
    const Path& path() const { return path_; }  // where its broadcast is published
    const Path& key() const { return key_; }
    const std::optional<Path>& node() const { return node_; }
    const Clocks& clocks() const { return clocks_; }
    Counters& counters(Tier t, Role r) { return counters_[index(t, r)]; }
    const Counters& counters(Tier t, Role r) const { return counters_[index(t, r)]; }
    // Some record has more subscriptions than closed subscriptions.
    bool any_active() const;
    bool running() const;

private:
    friend void clear_task(Level& level);
    friend void startTaskIfIdle(const std::shared_ptr<Level>& level);
    friend transport::rt::Task<void> run_publisher(std::weak_ptr<Level> weak);
    static size_t index(Tier t, Role r) { return static_cast<size_t>(t) * 2 + static_cast<size_t>(r); }

    const OriginProducer origin_;
    const Path path_;
    const Path key_;
    const std::optional<Path> node_;
    const Clocks clocks_;
    mutable zazudezu::PoisonMutex taskMutex_;  // guards running_
    bool running_ = false;
    std::array<Counters, 4> counters_;
};

using LevelList = std::shared_ptr<const std::vector<std::shared_ptr<Level>>>;

// Shared by every handle; levels stay for its life.
class Stats {
public:
    // Disabled: empty root, no node, depth 0, its own fresh origin tree.
    Stats();
    Stats(OriginProducer origin, Path root, std::optional<Path> node, uint32_t depth, Clocks clocks = {});
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;
    static std::shared_ptr<Stats> disabled() { return std::make_shared<Stats>(); }

    const OriginProducer& origin() const { return origin_; }
    const Path& root() const { return root_; }
    const std::optional<Path>& node() const { return node_; }
    uint32_t depth() const { return depth_; }
    // The levels a path is counted in, made on first use; none for a path
    // at or under the root (the statistics broadcasts themselves).
    std::vector<std::shared_ptr<Level>> levels_for(const Path& path);
    size_t level_count() const;

private:
    const OriginProducer origin_;
    const Path root_;
    const std::optional<Path> node_;
    const uint32_t depth_;
    const Clocks clocks_;
    mutable zazudezu::PoisonMutex levelsMutex_;  // guards levels_
    std::map<std::string, std::shared_ptr<Level>, std::less<>> levels_;
};

class PublisherStats;
class SubscriberStats;

// The statistics of one track in one role: made, it counts a subscription
// and makes sure its levels publish; released, a closed subscription.
class TrackStats {
public:
    TrackStats(LevelList levels, Tier tier, Role role);
    TrackStats(TrackStats&& o) noexcept : levels_(std::move(o.levels_)), tier_(o.tier_), role_(o.role_) {}
    TrackStats& operator=(TrackStats&& o) noexcept;
    ~TrackStats();

    void add_bytes(uint64_t n) { add(Counter::Bytes, n); }
    void add_frame() { add(Counter::Frames, 1); }
    void add_group() { add(Counter::Groups, 1); }

private:
    void add(Counter c, uint64_t n) const;
    void release();
    LevelList levels_;
    Tier tier_;
    Role role_;
};

// The statistics of one broadcast path; counts nothing by itself.
class BroadcastStats {
public:
    BroadcastStats() = default;
    BroadcastStats(LevelList levels, Tier tier) : levels_(std::move(levels)), tier_(tier) {}

    PublisherStats publisher() const;
    SubscriberStats subscriber() const;
    // Must run on the transport runtime: may start a level's publishing task.
    TrackStats publisher_track() const { return TrackStats(levels_, tier_, Role::Publisher); }
    TrackStats subscriber_track() const { return TrackStats(levels_, tier_, Role::Subscriber); }
    size_t level_count() const { return levels_ ? levels_->size() : 0; }
    Tier tier() const { return tier_; }

private:
    LevelList levels_;
    Tier tier_ = Tier::External;
};

// A broadcast in one role: made, it counts a broadcast; released, a closed one.
class RoleStats {
public:
    RoleStats(RoleStats&& o) noexcept : levels_(std::move(o.levels_)), tier_(o.tier_), role_(o.role_) {}
    RoleStats& operator=(RoleStats&& o) noexcept;
    ~RoleStats();
    // Must run on the transport runtime, as BroadcastStats' track functions.
    TrackStats track() const { return TrackStats(levels_, tier_, role_); }

protected:
    RoleStats(LevelList levels, Tier tier, Role role);

private:
    void release();
    LevelList levels_;
    Tier tier_;
    Role role_;
};

class PublisherStats : public RoleStats {
    friend class BroadcastStats;
    using RoleStats::RoleStats;
};

class SubscriberStats : public RoleStats {
    friend class BroadcastStats;
    using RoleStats::RoleStats;
};

// What a connection's statistics feed: a Stats and the half of its counters.
class StatsHandle {
public:
    StatsHandle() : StatsHandle(Stats::disabled(), Tier::External) {}
    StatsHandle(std::shared_ptr<Stats> stats, Tier tier) : stats_(std::move(stats)), tier_(tier) {}
    static StatsHandle disabled() { return StatsHandle(); }

    BroadcastStats broadcast(const Path& path) const;
    const std::shared_ptr<Stats>& stats() const { return stats_; }
    Tier tier() const { return tier_; }

private:
    std::shared_ptr<Stats> stats_;
    Tier tier_;
};

// The level keys of `path` at `depth`: its first 0, 1, ... min(n, depth)
// segments.
std::vector<Path> level_keys(const Path& path, uint32_t depth);
// root + "/prefix" [+ "/" key] [+ "/" node], normalised.
Path advertised_path(const Path& root, const Path& key, const std::optional<Path>& node);

// Marks the level's publishing task as gone.
void clear_task(Level& level);
// Starts the level's publishing task unless one runs (on the current runtime).
void startTaskIfIdle(const std::shared_ptr<Level>& level);
// The publishing task of one level: publishes its broadcast, writes the
// changed documents at every tick and ends once the level is inactive.
transport::rt::Task<void> run_publisher(std::weak_ptr<Level> weak);

// The last values a track's document was written with.
using LastWritten = std::optional<CounterValues>;
// Writes the document of one counters record to `track` as a group of one
// frame when the counters changed since `last`.
void maybe_write(model::track::TrackProducer& track, Tier tier, Role role, const Level& level, LastWritten& last);

}  // namespace rez_adu::stats

#include "transport/rez-adu/stats.h"

#include "transport/runtime/runtime.h"

namespace rez_adu::stats {

using zazudezu::PoisonLock;

const char* text(Tier t) { return t == Tier::Internal ? "internal" : "external"; }
const char* text(Role r) { return r == Role::Subscriber ? "subscriber" : "publisher"; }

CounterValues Counters::read() const {
    CounterValues out{};
    for (size_t i = 0; i < kCounterCount; ++i) out[i] = values_[i].load(std::memory_order_relaxed);
    return out;
}

Level::Level(OriginProducer origin, Path path, Path key, std::optional<Path> node, Clocks clocks)
    : origin_(std::move(origin)),
      path_(path.to_owned()),
      key_(key.to_owned()),
      node_(node ? std::optional<Path>(node->to_owned()) : std::nullopt),
      clocks_(std::move(clocks)) {}

bool Level::any_active() const {
    for (const Counters& c : counters_) {
        if (c.get(Counter::Subscriptions) > c.get(Counter::SubscriptionsClosed)) return true;
    }
    return false;
}

bool Level::running() const {
    PoisonLock g(taskMutex_);
    return running_;
}

Stats::Stats() : Stats(OriginProducer(model::origin::Origin::random()), Path(), std::nullopt, 0) {}

Stats::Stats(OriginProducer origin, Path root, std::optional<Path> node, uint32_t depth, Clocks clocks)
    : origin_(std::move(origin)),
      root_(root.to_owned()),
      node_(node ? std::optional<Path>(node->to_owned()) : std::nullopt),
      depth_(depth),
      clocks_(std::move(clocks)) {}

std::vector<std::shared_ptr<Level>> Stats::levels_for(const Path& path) {
    // The statistics broadcasts live under the root and are never counted.
    if (root_.empty() || path.has_prefix(root_)) return {};
    std::vector<Path> keys = level_keys(path, depth_);
    std::vector<std::shared_ptr<Level>> out;
    out.reserve(keys.size());
    PoisonLock g(levelsMutex_);
    for (Path& key : keys) {
        auto it = levels_.find(key.text());
        if (it == levels_.end()) {
            auto level = std::make_shared<Level>(origin_.clone(), advertised_path(root_, key, node_), key,
                                                 node_, clocks_);
            it = levels_.emplace(std::string(key.text()), std::move(level)).first;
        }
        out.push_back(it->second);
    }
    return out;
}

size_t Stats::level_count() const {
    PoisonLock g(levelsMutex_);
    return levels_.size();
}

std::vector<Path> level_keys(const Path& path, uint32_t depth) {
    if (depth == 0) return {};
    std::vector<Path> keys{Path()};
    // A normal path has no empty segment: every "/" ends one.
    std::string_view text = path.text();
    size_t segments = 0;
    size_t pos = 0;
    while (!text.empty() && segments < depth) {
        size_t slash = text.find('/', pos);
        std::string_view prefix = slash == std::string_view::npos ? text : text.substr(0, slash);
        keys.push_back(Path::owned(prefix));
        ++segments;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return keys;
}

Path advertised_path(const Path& root, const Path& key, const std::optional<Path>& node) {
    std::string text(root.text());
    text += "/prefix";
    if (!key.empty()) {
        text += '/';
        text += key.text();
    }
    if (node) {
        text += '/';
        text += node->text();
    }
    return Path::from(std::move(text));
}

void clear_task(Level& level) {
    PoisonLock g(level.taskMutex_);
    level.running_ = false;
}

void startTaskIfIdle(const std::shared_ptr<Level>& level) {
    {
        PoisonLock g(level->taskMutex_);
        if (level->running_) return;
        level->running_ = true;
    }
    // Spawned after unlocking: the task may start inline and take the lock.
    transport::rt::spawn(run_publisher(level));
}

BroadcastStats StatsHandle::broadcast(const Path& path) const {
    auto levels = stats_->levels_for(path);
    if (levels.empty()) return BroadcastStats(nullptr, tier_);
    return BroadcastStats(std::make_shared<const std::vector<std::shared_ptr<Level>>>(std::move(levels)), tier_);
}

PublisherStats BroadcastStats::publisher() const { return PublisherStats(levels_, tier_, Role::Publisher); }
SubscriberStats BroadcastStats::subscriber() const { return SubscriberStats(levels_, tier_, Role::Subscriber); }

namespace {
void addAll(const LevelList& levels, Tier tier, Role role, Counter c, uint64_t n) {
    if (!levels) return;
    for (const auto& level : *levels) level->counters(tier, role).add(c, n);
}
}  // namespace

RoleStats::RoleStats(LevelList levels, Tier tier, Role role) : levels_(std::move(levels)), tier_(tier), role_(role) {
    addAll(levels_, tier_, role_, Counter::Broadcasts, 1);
}

RoleStats& RoleStats::operator=(RoleStats&& o) noexcept {
    if (this != &o) {
        release();
        levels_ = std::move(o.levels_);
        tier_ = o.tier_;
        role_ = o.role_;
    }
    return *this;
}

RoleStats::~RoleStats() { release(); }

void RoleStats::release() {
    addAll(levels_, tier_, role_, Counter::BroadcastsClosed, 1);
    levels_.reset();
}

TrackStats::TrackStats(LevelList levels, Tier tier, Role role) : levels_(std::move(levels)), tier_(tier), role_(role) {
    if (!levels_) return;
    // The subscription is counted before the task flag is looked at: either
    // an ending task sees it, or this sees the task gone and starts one.
    for (const auto& level : *levels_) {
        level->counters(tier_, role_).add(Counter::Subscriptions, 1);
        startTaskIfIdle(level);
    }
}

TrackStats& TrackStats::operator=(TrackStats&& o) noexcept {
    if (this != &o) {
        release();
        levels_ = std::move(o.levels_);
        tier_ = o.tier_;
        role_ = o.role_;
    }
    return *this;
}

TrackStats::~TrackStats() { release(); }

void TrackStats::add(Counter c, uint64_t n) const { addAll(levels_, tier_, role_, c, n); }

void TrackStats::release() {
    addAll(levels_, tier_, role_, Counter::SubscriptionsClosed, 1);
    levels_.reset();
}

}  // namespace rez_adu::stats

#include "transport/rez-adu/model/origin.h"

#include <atomic>

#include "transport/runtime/runtime.h"

namespace rez_adu::model::origin {

using zazudezu::PoisonLock;

namespace {
std::atomic<uint64_t> gNextConsumerId{0};

std::shared_ptr<NodeRefs> refsOf(const std::shared_ptr<OriginNode>& node) {
    PoisonLock g(node->mutex);
    return node->refs();
}

std::shared_ptr<OriginNode> leafFrom(const std::shared_ptr<OriginNode>& node, const Path& relative) {
    PoisonLock g(node->mutex);
    return node->leaf(relative);
}

Task<void> removeWhenClosed(std::shared_ptr<OriginNode> node, Path absolute, Path relative, BroadcastConsumer b) {
    (void)co_await b.closed();
    PoisonLock g(node->mutex);
    node->remove(absolute, b, relative);
}
}  // namespace

void OriginNodes::add(Path prefix, std::shared_ptr<OriginNode> node) {
    refs.push_back(refsOf(node));
    entries.push_back(Entry{std::move(prefix).into_owned(), std::move(node)});
}

OriginNodes OriginNodes::fresh() {
    OriginNodes n;
    n.add(Path(), std::make_shared<OriginNode>());
    return n;
}

OriginNodes OriginNodes::copy() const {
    OriginNodes n;
    for (const Entry& e : entries) n.add(e.prefix, e.node);
    return n;
}

std::optional<OriginNodes> OriginNodes::select(const PathPrefixes& requested) const {
    OriginNodes out;
    for (const Entry& e : entries) {
        for (const Path& req : requested.list()) {
            if (req.covers(e.prefix)) {
                out.add(e.prefix, e.node);
            } else if (e.prefix.covers(req)) {
                std::optional<Path> rest = req.strip_prefix(e.prefix);
                out.add(req, leafFrom(e.node, *rest));
            }
        }
    }
    if (out.entries.empty()) return std::nullopt;
    return out;
}

std::optional<std::pair<std::shared_ptr<OriginNode>, Path>> OriginNodes::route(const Path& path) const {
    for (const Entry& e : entries) {
        if (auto rel = path.strip_prefix(e.prefix)) return std::make_pair(e.node, rel->to_owned());
    }
    return std::nullopt;
}

OriginProducer::OriginProducer(Origin origin) : nodes_(OriginNodes::fresh()), origin_(origin) {}

OriginProducer Origin::produce() const { return OriginProducer(*this); }

OriginProducer OriginProducer::clone() const { return OriginProducer(origin_, root_.to_owned(), nodes_.copy()); }

OriginConsumer OriginProducer::consume() const { return OriginConsumer(origin_, root_.to_owned(), nodes_.copy()); }

std::optional<OriginProducer> OriginProducer::scope(const std::vector<Path>& prefixes) const {
    if (prefixes.empty()) return std::nullopt;
    auto selected = nodes_.select(PathPrefixes(prefixes));
    if (!selected) return std::nullopt;
    return OriginProducer(origin_, root_.to_owned(), std::move(*selected));
}

bool OriginProducer::publish_broadcast(const Path& path, BroadcastConsumer broadcast) const {
    if (broadcast.hops().contains(origin_)) return false;
    auto route = nodes_.route(path);
    if (!route) return false;
    auto& [node, relative] = *route;
    Path absolute = root_.join(path);
    {
        PoisonLock g(node->mutex);
        node->publish(absolute, broadcast, relative);
    }
    transport::rt::spawn(removeWhenClosed(node, std::move(absolute), std::move(relative), std::move(broadcast)));
    return true;
}

void OriginProducer::gc() const {
    for (const auto& e : nodes_.entries) {
        PoisonLock g(e.node->mutex);
        e.node->sweep();
    }
}

OriginConsumer::OriginConsumer(Origin origin, Path root, OriginNodes nodes)
    : nodes_(std::move(nodes)),
      root_(std::move(root).into_owned()),
      state_(zazudezu::Producer<OriginConsumerState>::make()),
      id_(gNextConsumerId.fetch_add(1)),
      origin_(origin) {
    // Holding the entry node's lock through snapshot and registration keeps
    // publications through that node from falling between the two.
    for (const auto& e : nodes_.entries) {
        PoisonLock g(e.node->mutex);
        Registration reg{root_.to_owned(), state_.clone()};
        e.node->snapshot(reg);
        e.node->consumers()->insert(id_, std::move(reg));
    }
}

OriginConsumer& OriginConsumer::operator=(OriginConsumer&& o) noexcept {
    if (this != &o) {
        unregister();
        nodes_ = std::move(o.nodes_);
        root_ = std::move(o.root_);
        state_ = std::move(o.state_);
        id_ = o.id_;
        origin_ = o.origin_;
    }
    return *this;
}

OriginConsumer::~OriginConsumer() { unregister(); }

void OriginConsumer::unregister() {
    if (!state_) return;
    for (const auto& e : nodes_.entries) {
        PoisonLock g(e.node->mutex);
        e.node->consumers()->erase(id_);
    }
    nodes_ = OriginNodes();
    state_ = zazudezu::Producer<OriginConsumerState>();
}

OriginConsumer OriginConsumer::clone() const { return OriginConsumer(origin_, root_.to_owned(), nodes_.copy()); }

std::optional<OriginConsumer> OriginConsumer::scope(const std::vector<Path>& prefixes) const {
    if (prefixes.empty()) return std::nullopt;
    auto selected = nodes_.select(PathPrefixes(prefixes));
    if (!selected) return std::nullopt;
    return OriginConsumer(origin_, root_.to_owned(), std::move(*selected));
}

std::optional<OriginConsumer> OriginConsumer::rooted_at(const Path& prefix) const {
    Path newRoot = root_.join(prefix);
    if (prefix.empty()) return OriginConsumer(origin_, std::move(newRoot), nodes_.copy());
    OriginNodes out;
    for (const auto& e : nodes_.entries) {
        if (prefix.covers(e.prefix)) {
            out.add(*e.prefix.strip_prefix(prefix), e.node);
        } else if (e.prefix.covers(prefix)) {
            out.add(Path(), leafFrom(e.node, *prefix.strip_prefix(e.prefix)));
        }
    }
    if (out.entries.empty()) return std::nullopt;
    return OriginConsumer(origin_, std::move(newRoot), std::move(out));
}

std::optional<BroadcastConsumer> OriginConsumer::get_broadcast(const Path& path) const {
    auto route = nodes_.route(path);
    if (!route) return std::nullopt;
    PoisonLock g(route->first->mutex);
    return route->first->get(route->second);
}

zazudezu::Poll<std::optional<OriginAnnounce>> OriginConsumer::poll_announced(const zazudezu::Waiter& w) {
    auto m = state_.write();
    if (m.closed()) return std::optional<OriginAnnounce>();
    if (m.read().pending.empty()) {
        m.registerWaiter(w);
        return std::nullopt;
    }
    std::optional<OriginAnnounce> out = m.get().pop();
    // The reader is the only one waiting on its own queue: taking an
    // announcement wakes nobody.
    m.clearModified();
    return out;
}

std::optional<OriginAnnounce> OriginConsumer::try_announced() {
    auto m = state_.write();
    if (m.closed()) return std::nullopt;
    if (m.read().pending.empty()) return std::nullopt;
    std::optional<OriginAnnounce> out = m.get().pop();
    m.clearModified();
    return out;
}

Task<std::optional<OriginAnnounce>> OriginConsumer::announced() {
    return transport::rt::pollUntilReady([this](const zazudezu::Waiter& w) { return poll_announced(w); });
}

}  // namespace rez_adu::model::origin

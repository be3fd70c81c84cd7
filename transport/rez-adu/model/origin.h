#pragma once
// Origin producers publish broadcasts into an origin tree at paths; origin
// consumers read the announcements below their entry nodes (a snapshot of
// what is active, then every change) and look broadcasts up by path. Both
// can be narrowed to path prefixes; a consumer can move its root down.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "transport/rez-adu/model/origin_id.h"
#include "transport/rez-adu/model/origin_node.h"

namespace rez_adu::model::origin {

using path::PathPrefixes;

// The entry points of one handle into a tree.
struct OriginNodes {
    struct Entry {
        Path prefix;  // owned, relative to the handle's root
        std::shared_ptr<OriginNode> node;
    };
    std::vector<Entry> entries;
    std::vector<std::shared_ptr<NodeRefs>> refs;

    static OriginNodes fresh();
    OriginNodes copy() const;
    std::optional<OriginNodes> select(const PathPrefixes& requested) const;
    // The first entry covering `path`, with the path relative to it.
    std::optional<std::pair<std::shared_ptr<OriginNode>, Path>> route(const Path& path) const;
    void add(Path prefix, std::shared_ptr<OriginNode> node);
};

class OriginConsumer;

class OriginProducer {
public:
    explicit OriginProducer(Origin origin);
    OriginProducer(OriginProducer&&) noexcept = default;
    OriginProducer& operator=(OriginProducer&&) noexcept = default;
    OriginProducer clone() const;

    const Origin& origin() const { return origin_; }
    const Path& root() const { return root_; }
    OriginConsumer consume() const;
    std::optional<OriginProducer> scope(const std::vector<Path>& prefixes) const;
    // False (and the broadcast dropped) for a loop or a path outside the
    // producer's entries. Must run on the transport runtime: the publication
    // ends through a removal task once the broadcast closes.
    bool publish_broadcast(const Path& path, BroadcastConsumer broadcast) const;
    void gc() const;
    const OriginNodes& nodes() const { return nodes_; }

private:
    OriginProducer(Origin origin, Path root, OriginNodes nodes)
        : nodes_(std::move(nodes)), root_(std::move(root)), origin_(origin) {}
    OriginNodes nodes_;
    Path root_;
    Origin origin_;
};

class OriginConsumer {
public:
    OriginConsumer(Origin origin, Path root, OriginNodes nodes);
    OriginConsumer(OriginConsumer&&) noexcept = default;
    OriginConsumer& operator=(OriginConsumer&& o) noexcept;
    ~OriginConsumer();

    OriginConsumer clone() const;
    OriginConsumer consume() const { return clone(); }
    uint64_t id() const { return id_; }
    const Path& root() const { return root_; }
    const Origin& origin() const { return origin_; }
    std::optional<OriginConsumer> scope(const std::vector<Path>& prefixes) const;
    std::optional<OriginConsumer> rooted_at(const Path& prefix) const;
    std::optional<BroadcastConsumer> get_broadcast(const Path& path) const;

    std::optional<OriginAnnounce> try_announced();
    zazudezu::Poll<std::optional<OriginAnnounce>> poll_announced(const zazudezu::Waiter& w);
    Task<std::optional<OriginAnnounce>> announced();
    const OriginNodes& nodes() const { return nodes_; }

private:
    void unregister();
    OriginNodes nodes_;
    Path root_;
    zazudezu::Producer<OriginConsumerState> state_;
    uint64_t id_ = 0;
    Origin origin_;
};

}  // namespace rez_adu::model::origin

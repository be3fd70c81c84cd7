#pragma once
// The origin tree: one node per path part, each behind its own lock. A node
// holds the broadcast announced at its path (with backups behind it) and the
// registrations of consumers that use it as an entry node; every change at a
// node reaches the consumers registered there and at each ancestor.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "transport/rez-adu/model/announce.h"
#include "transport/zazudezu/cell.h"
#include "transport/zazudezu/poison.h"

namespace rez_adu::model::origin {

// One consumer's registration at a node: its root and a copy of its state.
struct Registration {
    Path root;
    zazudezu::Producer<OriginConsumerState> state;
};

class OriginConsumerSet {
public:
    explicit OriginConsumerSet(std::shared_ptr<OriginConsumerSet> parent) : parent_(std::move(parent)) {}
    // Entered with the changed node's lock held.
    void announce(const Path& absolute, const BroadcastConsumer& b);
    void unannounce(const Path& absolute);
    void reannounce(const Path& absolute, const BroadcastConsumer& b);

    void insert(uint64_t id, Registration r);
    void erase(uint64_t id);
    size_t size();

private:
    template <class F>
    void forEachUpward(const Path& absolute, F apply);
    zazudezu::PoisonMutex mutex_;  // guards consumers_
    std::map<uint64_t, Registration> consumers_;
    const std::shared_ptr<OriginConsumerSet> parent_;
};

struct OriginBroadcast {
    BroadcastConsumer active;
    std::deque<BroadcastConsumer> backup;
    Path path;  // absolute, as given with the first publication
};

// Held by a node and by every handle entry that uses it; the use count is
// the node's `refs`.
struct NodeRefs {};

class OriginNode {
public:
    explicit OriginNode(std::shared_ptr<OriginConsumerSet> parent = nullptr);

    // The lock every operation below expects its caller to hold.
    zazudezu::PoisonMutex mutex;

    std::shared_ptr<OriginNode> entry(std::string_view part);
    std::shared_ptr<OriginNode> leaf(const Path& relative);
    std::optional<BroadcastConsumer> get(const Path& relative);
    bool is_empty();
    void publish(const Path& absolute, const BroadcastConsumer& b, const Path& relative);
    void remove(const Path& absolute, const BroadcastConsumer& b, const Path& relative);
    void snapshot(const Registration& r);
    // Sweeps the children, then tells whether this node is empty.
    bool gc();
    void sweep();

    std::shared_ptr<NodeRefs> refs() const { return refs_; }
    const std::shared_ptr<OriginConsumerSet>& consumers() const { return consumers_; }
    bool has_broadcast() const { return broadcast_.has_value(); }
    size_t child_count() const { return children_.size(); }
    bool has_child(std::string_view part) const { return children_.count(std::string(part)) != 0; }
    size_t backup_count() const { return broadcast_ ? broadcast_->backup.size() : 0; }

private:
    std::optional<OriginBroadcast> broadcast_;
    std::unordered_map<std::string, std::shared_ptr<OriginNode>> children_;
    std::shared_ptr<OriginConsumerSet> consumers_;
    std::shared_ptr<NodeRefs> refs_ = std::make_shared<NodeRefs>();
    bool gcMark_ = false;
};

}  // namespace rez_adu::model::origin

#include "transport/rez-adu/model/origin_node.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace rez_adu::model::origin {

using zazudezu::PoisonLock;

template <class F>
void OriginConsumerSet::forEachUpward(const Path& absolute, F apply) {
    // Set locks are taken upward from the changed node's set and released in
    // reverse order; state-cell locks last, one at a time.
    std::vector<PoisonLock> held;
    for (OriginConsumerSet* set = this; set; set = set->parent_.get()) {
        held.emplace_back(set->mutex_);
        for (auto& [id, reg] : set->consumers_) {
            std::optional<Path> rel = absolute.strip_prefix(reg.root);
            if (!rel) continue;
            auto m = reg.state.write();
            if (m.closed()) continue;
            apply(m.get(), *rel);
        }
    }
    while (!held.empty()) held.pop_back();
}

void OriginConsumerSet::announce(const Path& absolute, const BroadcastConsumer& b) {
    forEachUpward(absolute, [&](OriginConsumerState& s, const Path& rel) { s.apply_announce(rel, b.clone()); });
}

void OriginConsumerSet::unannounce(const Path& absolute) {
    forEachUpward(absolute, [&](OriginConsumerState& s, const Path& rel) { s.apply_unannounce(rel); });
}

void OriginConsumerSet::reannounce(const Path& absolute, const BroadcastConsumer& b) {
    forEachUpward(absolute, [&](OriginConsumerState& s, const Path& rel) {
        s.apply_unannounce(rel);
        s.apply_announce(rel, b.clone());
    });
}

void OriginConsumerSet::insert(uint64_t id, Registration r) {
    PoisonLock g(mutex_);
    consumers_.insert_or_assign(id, std::move(r));
}

void OriginConsumerSet::erase(uint64_t id) {
    std::optional<Registration> removed;
    PoisonLock g(mutex_);
    auto it = consumers_.find(id);
    if (it == consumers_.end()) return;
    removed.emplace(std::move(it->second));
    consumers_.erase(it);
    g.unlock();
}

size_t OriginConsumerSet::size() {
    PoisonLock g(mutex_);
    return consumers_.size();
}

OriginNode::OriginNode(std::shared_ptr<OriginConsumerSet> parent)
    : consumers_(std::make_shared<OriginConsumerSet>(std::move(parent))) {}

std::shared_ptr<OriginNode> OriginNode::entry(std::string_view part) {
    auto& child = children_[std::string(part)];
    if (!child) child = std::make_shared<OriginNode>(consumers_);
    return child;
}

std::shared_ptr<OriginNode> OriginNode::leaf(const Path& relative) {
    auto part = relative.next_part();
    if (!part) {
        std::fputs("leaf called with empty path\n", stderr);
        std::abort();
    }
    std::shared_ptr<OriginNode> node = entry(part->first);
    Path rest = part->second;
    while (auto next = rest.next_part()) {
        PoisonLock g(node->mutex);
        std::shared_ptr<OriginNode> child = node->entry(next->first);
        g.unlock();
        node = std::move(child);
        rest = next->second;
    }
    return node;
}

std::optional<BroadcastConsumer> OriginNode::get(const Path& relative) {
    auto part = relative.next_part();
    if (!part) {
        if (broadcast_) return broadcast_->active.clone();
        return std::nullopt;
    }
    auto it = children_.find(std::string(part->first));
    if (it == children_.end()) return std::nullopt;
    std::shared_ptr<OriginNode> child = it->second;
    PoisonLock g(child->mutex);
    return child->get(part->second);
}

bool OriginNode::is_empty() {
    return !broadcast_ && children_.empty() && consumers_->size() == 0 && refs_.use_count() < 2;
}

void OriginNode::publish(const Path& absolute, const BroadcastConsumer& b, const Path& relative) {
    if (auto part = relative.next_part()) {
        std::shared_ptr<OriginNode> child = entry(part->first);
        PoisonLock g(child->mutex);
        child->publish(absolute, b, part->second);
        return;
    }
    if (!broadcast_) {
        broadcast_.emplace(OriginBroadcast{b.clone(), {}, absolute.to_owned()});
        consumers_->announce(absolute, b);
        return;
    }
    OriginBroadcast& rec = *broadcast_;
    if (rec.active.is_clone(b)) return;
    for (const BroadcastConsumer& k : rec.backup) {
        if (k.is_clone(b)) return;
    }
    if (b.hops().size() > rec.active.hops().size()) {
        rec.backup.push_back(b.clone());
        return;
    }
    // Fewer or equal hops: ties go to the newcomer.
    rec.backup.push_back(std::move(rec.active));
    rec.active = b.clone();
    consumers_->reannounce(absolute, b);
}

void OriginNode::remove(const Path& absolute, const BroadcastConsumer& b, const Path& relative) {
    if (auto part = relative.next_part()) {
        std::string key(part->first);
        std::shared_ptr<OriginNode> child = entry(key);
        bool empty;
        {
            PoisonLock g(child->mutex);
            child->remove(absolute, b, part->second);
            empty = child->is_empty();
        }
        // Only the map's reference and ours: prune it.
        if (empty && child.use_count() <= 2) children_.erase(key);
        return;
    }
    if (!broadcast_) return;
    OriginBroadcast& rec = *broadcast_;
    for (auto it = rec.backup.begin(); it != rec.backup.end(); ++it) {
        if (it->is_clone(b)) {
            rec.backup.erase(it);
            return;
        }
    }
    if (!rec.active.is_clone(b)) return;
    if (!rec.backup.empty()) {
        auto best = rec.backup.begin();
        for (auto it = rec.backup.begin(); it != rec.backup.end(); ++it) {
            if (it->hops().size() < best->hops().size()) best = it;
        }
        rec.active = std::move(*best);
        rec.backup.erase(best);
        consumers_->reannounce(rec.path, rec.active);
        return;
    }
    Path where = std::move(rec.path);
    broadcast_.reset();
    consumers_->unannounce(where);
}

void OriginNode::snapshot(const Registration& r) {
    if (broadcast_) {
        if (auto rel = broadcast_->path.strip_prefix(r.root)) {
            auto m = r.state.write();
            if (!m.closed()) m->apply_announce(*rel, broadcast_->active.clone());
        }
    }
    for (auto& [part, child] : children_) {
        PoisonLock g(child->mutex);
        child->snapshot(r);
    }
}

void OriginNode::sweep() {
    for (auto it = children_.begin(); it != children_.end();) {
        std::shared_ptr<OriginNode> child = it->second;
        PoisonLock g(child->mutex);
        child->sweep();
        if (child->is_empty()) {
            if (child->gcMark_) {
                g.unlock();
                it = children_.erase(it);
                continue;
            }
            child->gcMark_ = true;
        } else {
            child->gcMark_ = false;
        }
        ++it;
    }
}

bool OriginNode::gc() {
    sweep();
    return is_empty();
}

}  // namespace rez_adu::model::origin

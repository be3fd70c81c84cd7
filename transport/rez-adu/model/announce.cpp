#include "transport/rez-adu/model/announce.h"

namespace rez_adu::model::origin {

using Kind = OriginUpdate::Kind;

void OriginConsumerState::apply_announce(const Path& path, BroadcastConsumer b) {
    std::string key(path.text());
    auto it = pending.find(key);
    if (it == pending.end()) {
        pending.emplace(std::move(key), OriginUpdate{Kind::Added, std::move(b)});
        return;
    }
    // Added stays Added; Removed and Replaced become Replaced. An unread
    // broadcast is dropped in favour of the new one.
    Kind next = it->second.kind == Kind::Added ? Kind::Added : Kind::Replaced;
    it->second = OriginUpdate{next, std::move(b)};
}

void OriginConsumerState::apply_unannounce(const Path& path) {
    std::string key(path.text());
    auto it = pending.find(key);
    if (it == pending.end()) {
        pending.emplace(std::move(key), OriginUpdate{Kind::Removed, std::nullopt});
        return;
    }
    if (it->second.kind == Kind::Added) {
        pending.erase(it);
        return;
    }
    it->second = OriginUpdate{Kind::Removed, std::nullopt};
}

std::optional<OriginAnnounce> OriginConsumerState::pop() {
    if (pending.empty()) return std::nullopt;
    auto it = pending.begin();
    Path path = Path::owned(it->first);
    switch (it->second.kind) {
        case Kind::Added: {
            OriginAnnounce out{std::move(path), std::move(it->second.broadcast)};
            pending.erase(it);
            return out;
        }
        case Kind::Removed:
            pending.erase(it);
            return OriginAnnounce{std::move(path), std::nullopt};
        case Kind::Replaced:
            it->second.kind = Kind::Added;
            return OriginAnnounce{std::move(path), std::nullopt};
    }
    return std::nullopt;
}

}  // namespace rez_adu::model::origin

#pragma once
// The announcement queue of one origin consumer: at most one pending change
// per path, merged with later changes and handed out in path order.
#include <map>
#include <optional>
#include <string>

#include "transport/rez-adu/model/broadcast.h"
#include "transport/rez-adu/path.h"

namespace rez_adu::model::origin {

using broadcast::BroadcastConsumer;
using path::Path;

// A broadcast now active at `path` (relative to the consumer's root), or the
// end of the one the reader was told about.
struct OriginAnnounce {
    Path path;
    std::optional<BroadcastConsumer> broadcast;
};

struct OriginUpdate {
    enum class Kind { Added, Removed, Replaced } kind;
    std::optional<BroadcastConsumer> broadcast;  // for Added and Replaced
};

struct OriginConsumerState {
    // Keyed by path text; std::string orders by unsigned bytes.
    std::map<std::string, OriginUpdate> pending;

    void apply_announce(const Path& path, BroadcastConsumer b);
    void apply_unannounce(const Path& path);
    std::optional<OriginAnnounce> pop();
};

}  // namespace rez_adu::model::origin

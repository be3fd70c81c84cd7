#pragma once
// What a connection publishes, where it puts what it receives, the versions
// it may speak and where its statistics go: the fields and setters shared by
// the client and server builders. Every setter takes the builder by value
// (an rvalue) and gives it back, releasing the value it replaces.
#include <optional>
#include <utility>

#include "transport/rez-adu/model/origin.h"
#include "transport/rez-adu/stats.h"
#include "transport/rez-adu/version.h"

namespace rez_adu::builder {

template <class Self>
class Builder {
public:
    Self with_versions(version::Versions v) && {
        versions_ = std::move(v);
        return std::move(self());
    }
    Self with_stats(stats::StatsHandle stats) && {
        stats_ = std::move(stats);
        return std::move(self());
    }
    // Both sides from one origin: announce all of it, place what the peer
    // announces into it.
    Self with_origin(const model::origin::OriginProducer& origin) && {
        publish_.reset();
        consume_.reset();
        publish_.emplace(origin.consume());
        consume_.emplace(origin.clone());
        return std::move(self());
    }

    const version::Versions& versions() const { return versions_; }
    const std::optional<model::origin::OriginConsumer>& publish() const { return publish_; }
    const std::optional<model::origin::OriginProducer>& consume() const { return consume_; }
    const stats::StatsHandle& stats() const { return stats_; }

protected:
    Builder() = default;

private:
    Self& self() { return static_cast<Self&>(*this); }
    version::Versions versions_ = version::Versions::all();
    std::optional<model::origin::OriginConsumer> publish_;
    std::optional<model::origin::OriginProducer> consume_;
    stats::StatsHandle stats_ = stats::StatsHandle::disabled();
};

}  // namespace rez_adu::builder

#pragma once
// The established-session handle and the stale groups switch.
#include <cstdint>
#include <memory>
#include <optional>

#include "transport/rez-adu/coding/streams.h"
#include "transport/rez-adu/model/bandwidth.h"
#include "transport/rez-adu/version.h"

namespace rez_adu::session {

using model::bandwidth::BandwidthConsumer;

// Closes the connection once with an error's code and text; a handle that
// was never closed closes it with code 0 and "dropped" when it ends. Copies
// share the transport and carry their own closed flag.
class Session {
public:
    Session(std::shared_ptr<coding::TransportSession> transport, version::Version version,
            std::optional<BandwidthConsumer> send = std::nullopt, std::optional<BandwidthConsumer> recv = std::nullopt);
    Session(const Session& o);
    Session& operator=(const Session&) = delete;
    Session(Session&&) noexcept = default;
    ~Session();

    std::optional<BandwidthConsumer> send_bandwidth() const;
    std::optional<BandwidthConsumer> recv_bandwidth() const;
    version::Version version() const { return version_; }
    void close(Error err);

private:
    std::shared_ptr<BandwidthConsumer> send_;
    std::shared_ptr<BandwidthConsumer> recv_;
    std::shared_ptr<coding::TransportSession> transport_;
    version::Version version_;
    bool closed_ = false;
};

}  // namespace rez_adu::session

namespace rez_adu::ietf::publisher {
// FC_MOQ_STALE_GROUPS_OFF set to exactly "1" turns off the publisher's
// handling of stale groups; read at every call.
bool stale_groups_disabled();
}  // namespace rez_adu::ietf::publisher

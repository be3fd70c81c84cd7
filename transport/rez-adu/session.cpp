#include "transport/rez-adu/session.h"

#include <cstdlib>
#include <cstring>

namespace rez_adu::session {

namespace {
std::shared_ptr<BandwidthConsumer> share(std::optional<BandwidthConsumer> c) {
    if (!c) return nullptr;
    return std::make_shared<BandwidthConsumer>(std::move(*c));
}
std::optional<BandwidthConsumer> copyOf(const std::shared_ptr<BandwidthConsumer>& c) {
    if (!c) return std::nullopt;
    return c->clone();
}
}  // namespace

Session::Session(std::shared_ptr<coding::TransportSession> transport, version::Version version,
                 std::optional<BandwidthConsumer> send, std::optional<BandwidthConsumer> recv)
    : send_(share(std::move(send))), recv_(share(std::move(recv))), transport_(std::move(transport)), version_(version) {}

Session::Session(const Session& o)
    : send_(o.send_), recv_(o.recv_), transport_(o.transport_), version_(o.version_), closed_(o.closed_) {}

Session::~Session() {
    if (transport_ && !closed_) transport_->close(0, "dropped");
}

std::optional<BandwidthConsumer> Session::send_bandwidth() const { return copyOf(send_); }
std::optional<BandwidthConsumer> Session::recv_bandwidth() const { return copyOf(recv_); }

void Session::close(Error err) {
    if (closed_ || !transport_) return;
    closed_ = true;
    std::string reason = err.text();
    transport_->close(err.wire_code(), reason);
}

}  // namespace rez_adu::session

namespace rez_adu::ietf::publisher {
bool stale_groups_disabled() {
    const char* v = std::getenv("FC_MOQ_STALE_GROUPS_OFF");
    return v && std::strcmp(v, "1") == 0;
}
}  // namespace rez_adu::ietf::publisher

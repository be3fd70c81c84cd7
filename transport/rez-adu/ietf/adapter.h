#pragma once
// The IETF control-stream adapter: every control message travels on one
// bidirectional stream, while the sessions use one virtual stream per
// request. Messages read off the control stream are re-framed and routed to
// the virtual stream of their request (by request id, or by namespace);
// bytes written to a virtual stream go out on the control stream.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "transport/rez-adu/coding/reader.h"
#include "transport/rez-adu/coding/writer.h"
#include "transport/rez-adu/ietf/control.h"
#include "transport/runtime/channel.h"
#include "transport/zazudezu/poison.h"

namespace rez_adu::ietf::adapter {

using coding::SharedBytes;
using coding::StreamResult;
using transport::bytes::BytesBuilder;
using transport::rt::UnboundedReceiver;
using transport::rt::UnboundedSender;
template <class T = void>
using Task = transport::rt::Task<T>;

constexpr uint64_t kPublishNamespace = 0x06;
constexpr uint64_t kMaxRequestId = 0x15;
constexpr uint64_t kSubscribeTracks = 0x51;

struct AdapterShared {
    zazudezu::PoisonMutex outgoingMutex{"called `Result::unwrap()` on an `Err` value"};  // guards outgoing
    std::unordered_map<uint64_t, UnboundedSender<SharedBytes>> outgoing;
    zazudezu::PoisonMutex namespacesMutex{"called `Result::unwrap()` on an `Err` value"};  // guards namespaces
    std::unordered_map<std::string, uint64_t> namespaces;
    std::atomic<bool> shut_down{false};

    void recordNamespace(std::string ns, uint64_t id);
    std::optional<uint64_t> namespaceRequest(const std::string& ns);
    // Hands a re-framed message to the request's virtual stream; false when
    // no route exists.
    bool deliver(uint64_t requestId, SharedBytes framed);
    void install(uint64_t requestId, UnboundedSender<SharedBytes> inbound);
};

// Type id, the given length as 2 bytes big-endian, then the payload.
SharedBytes encode_raw(uint64_t typeId, uint16_t length, const SharedBytes& payload, uint8_t version);
Res<uint64_t> decode_request_id(std::span<const uint8_t> payload, uint8_t version);
Res<uint64_t> decode_response_request_id(std::span<const uint8_t> payload, uint8_t version);
Res<std::string> decode_publish_namespace_body(std::span<const uint8_t> payload, uint8_t version);

class OutgoingRegistration {
public:
    OutgoingRegistration(UnboundedSender<SharedBytes> inbound, std::shared_ptr<AdapterShared> shared, uint8_t version)
        : inbound_(std::move(inbound)), shared_(std::move(shared)), version_(version) {}
    OutgoingRegistration(OutgoingRegistration&&) noexcept = default;
    OutgoingRegistration& operator=(OutgoingRegistration&&) noexcept = default;

    // The request id of the first complete message buffered, nothing while
    // more bytes are needed.
    Res<std::optional<uint64_t>> try_parse() const;
    // Installs the route request id -> inbound (nothing after shutdown).
    static void register_route(OutgoingRegistration reg, uint64_t requestId);

    BytesBuilder& buffer() { return buffer_; }
    uint8_t version() const { return version_; }
    UnboundedSender<SharedBytes> takeInbound() { return std::move(inbound_); }
    const std::shared_ptr<AdapterShared>& shared() const { return shared_; }

private:
    UnboundedSender<SharedBytes> inbound_;
    std::shared_ptr<AdapterShared> shared_;
    BytesBuilder buffer_;
    uint8_t version_;
};

class VirtualSendStream final : public coding::SendStream {
public:
    VirtualSendStream(UnboundedSender<SharedBytes> control, std::optional<OutgoingRegistration> pending)
        : control_(std::move(control)), pending_(std::move(pending)) {}
    Task<StreamResult<size_t>> write(const SharedBytes& bytes) override;
    StreamResult<void> finish() override;
    // The control stream is shared by every request: nothing to reset.
    void reset(uint32_t) override {}
    void set_priority(uint8_t) override {}
    Task<StreamResult<void>> closed() override;
    bool registrationPending() const { return pending_.has_value(); }

private:
    StreamResult<size_t> push(SharedBytes chunk);
    UnboundedSender<SharedBytes> control_;
    std::optional<OutgoingRegistration> pending_;
};

class VirtualRecvStream final : public coding::RecvStream {
public:
    explicit VirtualRecvStream(UnboundedReceiver<SharedBytes> inbound) : inbound_(std::move(inbound)) {}
    Task<StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) override;
    Task<StreamResult<std::optional<SharedBytes>>> read_chunk(size_t max) override;
    // The code is not sent anywhere: the control stream is shared.
    void stop(uint32_t) override { inbound_.close(); }

private:
    Task<bool> fill();
    UnboundedReceiver<SharedBytes> inbound_;
    std::optional<SharedBytes> pending_;
    bool ended_ = false;
};

// The IETF session's receive stream: a real stream, or a virtual one. A real
// stream's failures are reported as Closed.
class AdapterRecvStream final : public coding::RecvStream {
public:
    explicit AdapterRecvStream(std::unique_ptr<coding::RecvStream> real) : inner_(std::move(real)) {}
    explicit AdapterRecvStream(std::unique_ptr<VirtualRecvStream> v) : inner_(std::move(v)) {}
    Task<StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) override;
    Task<StreamResult<std::optional<SharedBytes>>> read_chunk(size_t max) override;
    void stop(uint32_t code) override;

private:
    std::variant<std::unique_ptr<coding::RecvStream>, std::unique_ptr<VirtualRecvStream>> inner_;
};

// Ends every route when the adapter's loop ends.
class Shutdown {
public:
    explicit Shutdown(std::shared_ptr<AdapterShared> s) : shared_(std::move(s)) {}
    Shutdown(const Shutdown&) = delete;
    ~Shutdown();

private:
    std::shared_ptr<AdapterShared> shared_;
};

struct Route {
    enum class Kind { Request, Response, Session } kind;
    uint64_t requestId = 0;
};

// A virtual bidirectional stream handed to the session.
struct VirtualStream {
    std::unique_ptr<VirtualSendStream> send;
    std::unique_ptr<VirtualRecvStream> recv;
};

class ControlStreamAdapter {
public:
    ControlStreamAdapter(uint8_t version, control::Control control);
    const std::shared_ptr<AdapterShared>& shared() const { return shared_; }

    static Res<Route> classify(AdapterShared& shared, uint64_t typeId, std::span<const uint8_t> payload, uint8_t version);

    // A stream opened by this side: its first message's request id installs
    // the route for the replies.
    VirtualStream open();
    // Requests the peer started arrive here as new virtual streams.
    UnboundedReceiver<VirtualStream>& incoming() { return incoming_; }
    // Reads the control stream until it ends or fails; dropping the shutdown
    // guard at the end ends every virtual receive stream.
    Task<Status> run(coding::reader::Reader& control);
    // Writes what the virtual streams queued to the real control stream.
    Task<Status> pump(coding::writer::Writer& control);
    // Lets the pump end once every virtual send stream is gone.
    void closeControlQueue() { toControl_.reset(); }

private:
    uint8_t version_;
    control::Control control_;
    std::shared_ptr<AdapterShared> shared_ = std::make_shared<AdapterShared>();
    UnboundedSender<SharedBytes> toControl_;
    UnboundedReceiver<SharedBytes> fromVirtual_;
    UnboundedSender<VirtualStream> incomingTx_;
    UnboundedReceiver<VirtualStream> incoming_;
};

}  // namespace rez_adu::ietf::adapter

#include "transport/rez-adu/ietf/adapter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "transport/rez-adu/coding/encode.h"
#include "transport/rez-adu/ietf/namespace.h"

namespace rez_adu::ietf::adapter {

using coding::Cursor;
using coding::StreamError;
using coding::varint::VarInt;
using zazudezu::PoisonLock;

namespace {
constexpr const char* kTarget = "rez_adu::ietf::adapter";

StreamError closedError() { return StreamError{Error(Error::Kind::Closed)}; }

// How the control messages a session meets are routed: requests the peer
// starts, replies and follow-ups addressed by request id, messages addressed
// by namespace, and messages for the session itself.
enum class TypeRoute { Request, ById, ByNamespace, Session };
std::optional<TypeRoute> routeOf(uint64_t type) {
    switch (type) {
        case 0x03: case 0x06: case 0x0D: case 0x11: case 0x16: case 0x1D:  // SUBSCRIBE .. PUBLISH
            return TypeRoute::Request;
        case 0x02: case 0x04: case 0x05: case 0x07: case 0x08: case 0x0A: case 0x0B: case 0x0E:
        case 0x0F: case 0x12: case 0x13: case 0x14: case 0x17: case 0x18: case 0x19: case 0x1E: case 0x1F:
            return TypeRoute::ById;
        case 0x09: case 0x0C:  // PUBLISH_NAMESPACE_DONE, PUBLISH_NAMESPACE_CANCEL
            return TypeRoute::ByNamespace;
        case 0x10: case 0x15: case 0x1A:  // GOAWAY, MAX_REQUEST_ID, REQUESTS_BLOCKED
            return TypeRoute::Session;
        default:
            return std::nullopt;
    }
}
}  // namespace

void AdapterShared::recordNamespace(std::string ns, uint64_t id) {
    PoisonLock g(namespacesMutex);
    namespaces.insert_or_assign(std::move(ns), id);
}

std::optional<uint64_t> AdapterShared::namespaceRequest(const std::string& ns) {
    PoisonLock g(namespacesMutex);
    auto it = namespaces.find(ns);
    if (it == namespaces.end()) return std::nullopt;
    return it->second;
}

bool AdapterShared::deliver(uint64_t requestId, SharedBytes framed) {
    PoisonLock g(outgoingMutex);
    auto it = outgoing.find(requestId);
    if (it == outgoing.end()) return false;
    return !it->second.send(std::move(framed)).has_value();
}

void AdapterShared::install(uint64_t requestId, UnboundedSender<SharedBytes> inbound) {
    PoisonLock g(outgoingMutex);
    if (shut_down.load()) return;
    outgoing.insert_or_assign(requestId, std::move(inbound));
}

SharedBytes encode_raw(uint64_t typeId, uint16_t length, const SharedBytes& payload, uint8_t version) {
    BytesBuilder out(payload.size() + 12);
    if (!VarInt::encode_versioned(typeId, out, version)) {
        std::fputs("encode type_id\n", stderr);
        std::abort();
    }
    if (!coding::encode::encode_u16(length, out)) {
        std::fputs("encode size\n", stderr);
        std::abort();
    }
    out.append(payload.span());
    return out.freeze();
}

Res<uint64_t> decode_request_id(std::span<const uint8_t> payload, uint8_t version) {
    Cursor c(payload);
    auto id = VarInt::decode_from_cursor(c, version);
    if (!id) return Err{Error(id.error())};
    return *id;
}

Res<uint64_t> decode_response_request_id(std::span<const uint8_t> payload, uint8_t version) {
    return decode_request_id(payload, version);
}

Res<std::string> decode_publish_namespace_body(std::span<const uint8_t> payload, uint8_t version) {
    Cursor c(payload);
    auto id = VarInt::decode_from_cursor(c, version);
    if (!id) return Err{Error(id.error())};
    if (version == 3) {
        auto extra = VarInt::decode_from_cursor(c, version);
        if (!extra) return Err{Error(extra.error())};
    }
    auto ns = read_namespace_path(c, version);
    if (!ns) return Err{Error(ns.error())};
    return std::move(ns).value();
}

Res<std::optional<uint64_t>> OutgoingRegistration::try_parse() const {
    Cursor c(buffer_.span());
    auto type = VarInt::decode_from_cursor(c, version_);
    if (!type) return std::optional<uint64_t>();
    auto length = coding::decode::decode_u16(c);
    if (!length) return std::optional<uint64_t>();
    if (c.remaining() < *length) return std::optional<uint64_t>();
    Cursor body(std::span<const uint8_t>(c.here(), *length));
    auto id = VarInt::decode_from_cursor(body, version_);
    if (!id) return Err{Error(id.error())};
    if (*type == kPublishNamespace) {
        if (version_ == 3) (void)VarInt::decode_from_cursor(body, version_);
        if (auto ns = read_namespace_path(body, version_)) shared_->recordNamespace(std::move(ns).value(), *id);
    }
    return std::optional<uint64_t>(*id);
}

void OutgoingRegistration::register_route(OutgoingRegistration reg, uint64_t requestId) {
    reg.shared_->install(requestId, std::move(reg.inbound_));
}

StreamResult<size_t> VirtualSendStream::push(SharedBytes chunk) {
    size_t n = chunk.size();
    if (!control_ || control_.send(std::move(chunk))) return Err{closedError()};
    return n;
}

Task<StreamResult<size_t>> VirtualSendStream::write(const SharedBytes& bytes) {
    if (!pending_) co_return push(bytes);
    pending_->buffer().append(bytes.span());
    auto parsed = pending_->try_parse();
    if (!parsed) co_return StreamResult<size_t>(Err{StreamError{parsed.error()}});
    if (!*parsed) co_return StreamResult<size_t>(bytes.size());
    OutgoingRegistration reg = std::move(*pending_);
    pending_.reset();
    SharedBytes frozen = reg.buffer().freeze();
    uint8_t version = reg.version();
    std::shared_ptr<AdapterShared> shared = reg.shared();
    OutgoingRegistration::register_route(OutgoingRegistration(reg.takeInbound(), std::move(shared), version), **parsed);
    auto pushed = push(std::move(frozen));
    if (!pushed) co_return StreamResult<size_t>(Err{pushed.error()});
    co_return StreamResult<size_t>(bytes.size());
}

StreamResult<void> VirtualSendStream::finish() {
    if (!pending_) return {};
    OutgoingRegistration reg = std::move(*pending_);
    pending_.reset();
    // No complete message: the bytes go out, but no route is installed.
    if (!reg.buffer().empty() && control_) (void)control_.send(reg.buffer().freeze());
    return {};
}

Task<StreamResult<void>> VirtualSendStream::closed() { co_return StreamResult<void>(); }

Task<bool> VirtualRecvStream::fill() {
    while (!pending_ || pending_->empty()) {
        if (ended_) co_return false;
        auto chunk = co_await inbound_.recv();
        if (!chunk) {
            ended_ = true;
            co_return false;
        }
        pending_ = std::move(*chunk);
    }
    co_return true;
}

Task<StreamResult<std::optional<size_t>>> VirtualRecvStream::read_into(std::span<uint8_t> buf) {
    if (!co_await fill()) co_return StreamResult<std::optional<size_t>>(std::optional<size_t>());
    size_t k = std::min(buf.size(), pending_->size());
    std::memcpy(buf.data(), pending_->data(), k);
    pending_->advance(k);
    co_return StreamResult<std::optional<size_t>>(std::optional<size_t>(k));
}

Task<StreamResult<std::optional<SharedBytes>>> VirtualRecvStream::read_chunk(size_t max) {
    if (!co_await fill()) co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>());
    SharedBytes out = pending_->splitTo(std::min(max, pending_->size()));
    co_return StreamResult<std::optional<SharedBytes>>(std::optional<SharedBytes>(std::move(out)));
}

Task<StreamResult<std::optional<size_t>>> AdapterRecvStream::read_into(std::span<uint8_t> buf) {
    if (auto* v = std::get_if<std::unique_ptr<VirtualRecvStream>>(&inner_)) co_return co_await (*v)->read_into(buf);
    auto r = co_await std::get<0>(inner_)->read_into(buf);
    if (!r) co_return StreamResult<std::optional<size_t>>(Err{closedError()});
    co_return r;
}

Task<StreamResult<std::optional<SharedBytes>>> AdapterRecvStream::read_chunk(size_t max) {
    if (auto* v = std::get_if<std::unique_ptr<VirtualRecvStream>>(&inner_)) co_return co_await (*v)->read_chunk(max);
    auto r = co_await std::get<0>(inner_)->read_chunk(max);
    if (!r) co_return StreamResult<std::optional<SharedBytes>>(Err{closedError()});
    co_return r;
}

void AdapterRecvStream::stop(uint32_t code) {
    std::visit([code](auto& s) { s->stop(code); }, inner_);
}

Shutdown::~Shutdown() {
    shared_->shut_down.store(true);
    std::unordered_map<uint64_t, UnboundedSender<SharedBytes>> routes;
    {
        PoisonLock g(shared_->outgoingMutex);
        routes.swap(shared_->outgoing);
    }
    PoisonLock g(shared_->namespacesMutex);
    shared_->namespaces.clear();
}

ControlStreamAdapter::ControlStreamAdapter(uint8_t version, control::Control control)
    : version_(version), control_(std::move(control)) {
    auto [tx, rx] = transport::rt::unbounded_channel<SharedBytes>();
    toControl_ = std::move(tx);
    fromVirtual_ = std::move(rx);
    auto [itx, irx] = transport::rt::unbounded_channel<VirtualStream>();
    incomingTx_ = std::move(itx);
    incoming_ = std::move(irx);
}

Res<Route> ControlStreamAdapter::classify(AdapterShared& shared, uint64_t typeId, std::span<const uint8_t> payload,
                                          uint8_t version) {
    if (typeId == kSubscribeTracks) {
        FC_MOQ_LOG(spdlog::level::warn, kTarget,
                   "received SUBSCRIBE_TRACKS (0x51); not supported in zed-ided (no PUBLISH replication)");
        return Err{Error(Error::Kind::Unsupported)};
    }
    auto route = routeOf(typeId);
    if (!route) return Err{Error(Error::Kind::UnexpectedMessage)};
    switch (*route) {
        case TypeRoute::Request: {
            if (typeId == kPublishNamespace) {
                auto id = decode_request_id(payload, version);
                if (!id) return Err{id.error()};
                auto ns = decode_publish_namespace_body(payload, version);
                if (!ns) return Err{ns.error()};
                shared.recordNamespace(std::move(ns).value(), *id);
                return Route{Route::Kind::Request, *id};
            }
            auto id = decode_request_id(payload, version);
            if (!id) return Err{id.error()};
            return Route{Route::Kind::Request, *id};
        }
        case TypeRoute::ById: {
            auto id = decode_response_request_id(payload, version);
            if (!id) return Err{id.error()};
            return Route{Route::Kind::Response, *id};
        }
        case TypeRoute::ByNamespace: {
            // Older drafts name the namespace; later ones carry the request id.
            Cursor c(payload);
            if (auto ns = read_namespace_path(c, version)) {
                if (auto id = shared.namespaceRequest(*ns)) return Route{Route::Kind::Response, *id};
            }
            auto id = decode_response_request_id(payload, version);
            if (!id) return Err{id.error()};
            return Route{Route::Kind::Response, *id};
        }
        case TypeRoute::Session:
            return Route{Route::Kind::Session, 0};
    }
    return Err{Error(Error::Kind::UnexpectedMessage)};
}

VirtualStream ControlStreamAdapter::open() {
    auto [tx, rx] = transport::rt::unbounded_channel<SharedBytes>();
    OutgoingRegistration reg(std::move(tx), shared_, version_);
    return VirtualStream{std::make_unique<VirtualSendStream>(toControl_.clone(), std::move(reg)),
                         std::make_unique<VirtualRecvStream>(std::move(rx))};
}

Task<Status> ControlStreamAdapter::run(coding::reader::Reader& control) {
    Shutdown guard(shared_);
    for (;;) {
        auto type = co_await control.decode_maybe<uint64_t>();
        if (!type) co_return Status(Err{std::move(type).error()});
        if (!*type) co_return Status();
        auto length = co_await control.decode<uint16_t>();
        if (!length) co_return Status(Err{std::move(length).error()});
        auto payload = co_await control.read_exact(*length);
        if (!payload) co_return Status(Err{std::move(payload).error()});
        uint64_t typeId = **type;
        if (typeId == kMaxRequestId) {
            auto max = decode_request_id(payload->span(), version_);
            if (!max) co_return Status(Err{std::move(max).error()});
            control_.max_request_id(*max);
            continue;
        }
        auto route = classify(*shared_, typeId, payload->span(), version_);
        if (!route) co_return Status(Err{std::move(route).error()});
        SharedBytes framed = encode_raw(typeId, *length, *payload, version_);
        switch (route->kind) {
            case Route::Kind::Request: {
                auto [tx, rx] = transport::rt::unbounded_channel<SharedBytes>();
                (void)tx.send(std::move(framed));
                shared_->install(route->requestId, std::move(tx));
                (void)incomingTx_.send(VirtualStream{std::make_unique<VirtualSendStream>(toControl_.clone(), std::nullopt),
                                                     std::make_unique<VirtualRecvStream>(std::move(rx))});
                break;
            }
            case Route::Kind::Response:
                if (!shared_->deliver(route->requestId, std::move(framed))) {
                    FC_MOQ_LOG(spdlog::level::debug, kTarget, "no route for message {:#x} of request {}", typeId,
                               route->requestId);
                }
                break;
            case Route::Kind::Session:
                FC_MOQ_LOG(spdlog::level::debug, kTarget, "session message {:#x} left to the session", typeId);
                break;
        }
    }
}

Task<Status> ControlStreamAdapter::pump(coding::writer::Writer& control) {
    for (;;) {
        auto chunk = co_await fromVirtual_.recv();
        if (!chunk) co_return Status();
        if (auto r = co_await control.write_all(std::move(*chunk)); !r) co_return r;
    }
}

}  // namespace rez_adu::ietf::adapter

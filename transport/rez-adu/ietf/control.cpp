#include "transport/rez-adu/ietf/control.h"

namespace rez_adu::ietf::control {

using zazudezu::PoisonLock;

Control::Control(std::optional<uint64_t> maxRequestId, bool evenIds) : record_(std::make_shared<Record>()) {
    record_->maxRequestId = maxRequestId;
    record_->nextRequestId = evenIds ? 0 : 1;
}

void Control::max_request_id(uint64_t value) {
    PoisonLock g(record_->mutex);
    record_->maxRequestId = value;
    record_->notify->notify_waiters();
}

std::optional<uint64_t> Control::current_max() const {
    PoisonLock g(record_->mutex);
    return record_->maxRequestId;
}

uint64_t Control::next_request_id() const {
    PoisonLock g(record_->mutex);
    return record_->nextRequestId;
}

transport::rt::Task<Res<uint64_t>> Control::allocate_request_id(std::chrono::steady_clock::duration wait) {
    std::shared_ptr<Record> rec = record_;
    for (;;) {
        std::optional<transport::rt::Notify::Notified> notified;
        {
            PoisonLock g(rec->mutex);
            if (!rec->maxRequestId || rec->nextRequestId < *rec->maxRequestId) {
                uint64_t id = rec->nextRequestId;
                rec->nextRequestId += 2;
                co_return Res<uint64_t>(id);
            }
            // Registered before the lock goes: a raise right after is seen.
            notified.emplace(rec->notify->notified());
        }
        if (!co_await notified->wait(wait)) {
            FC_MOQ_LOG(spdlog::level::warn, "rez_adu::ietf::session", "timed out waiting for MAX_REQUEST_ID");
            co_return Res<uint64_t>(Err{Error(Error::Kind::Cancel)});
        }
    }
}

}  // namespace rez_adu::ietf::control

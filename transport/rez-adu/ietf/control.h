#pragma once
// The per-session request-id state of the IETF sessions: the next id this
// side hands out (stepping by 2, so each side keeps its own parity) and the
// exclusive limit the peer grants.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "transport/rez-adu/error.h"
#include "transport/runtime/notify.h"
#include "transport/zazudezu/poison.h"

namespace rez_adu::ietf::control {

class Control {
public:
    static constexpr std::chrono::seconds kRequestIdWait{10};
    // `evenIds`: this side hands out 0, 2, 4, ...; otherwise 1, 3, 5, ...
    Control(std::optional<uint64_t> maxRequestId, bool evenIds);

    void max_request_id(uint64_t value);
    std::optional<uint64_t> current_max() const;
    uint64_t next_request_id() const;
    // The next id; waits while the peer's limit is reached, failing with
    // Cancel when no raise comes within `wait` (per attempt).
    transport::rt::Task<Res<uint64_t>> allocate_request_id(std::chrono::steady_clock::duration wait = kRequestIdWait);

private:
    struct Record {
        zazudezu::PoisonMutex mutex{"called `Result::unwrap()` on an `Err` value"};  // guards the fields below
        std::optional<uint64_t> maxRequestId;
        std::shared_ptr<transport::rt::Notify> notify = transport::rt::Notify::make();
        uint64_t nextRequestId = 0;
    };
    std::shared_ptr<Record> record_;
};

}  // namespace rez_adu::ietf::control

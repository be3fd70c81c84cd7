#pragma once
// A bandwidth estimate (bits per second, or unknown) that a connection keeps
// current and any number of readers follow.
#include <cstdint>
#include <optional>

#include "transport/rez-adu/model/poll.h"

namespace rez_adu::model::bandwidth {

struct BandwidthState {
    std::optional<uint64_t> value;
    std::optional<Error> error;
};

class BandwidthConsumer;

class BandwidthProducer {
public:
    BandwidthProducer() : cell_(zazudezu::Producer<BandwidthState>::make()) {}
    BandwidthProducer(BandwidthProducer&&) noexcept = default;
    BandwidthProducer& operator=(BandwidthProducer&&) noexcept = default;
    BandwidthProducer clone() const;

    // Stores the estimate when it changed; only then readers are woken.
    Status set(std::optional<uint64_t> value);
    Status close(Error err);
    BandwidthConsumer consume() const;
    Task<void> closed() const;
    Task<Status> unused() const;
    Task<Status> used() const;

private:
    explicit BandwidthProducer(zazudezu::Producer<BandwidthState> c) : cell_(std::move(c)) {}
    zazudezu::Producer<BandwidthState> cell_;
};

class BandwidthConsumer {
public:
    BandwidthConsumer() = default;
    BandwidthConsumer(BandwidthConsumer&&) noexcept = default;
    BandwidthConsumer& operator=(BandwidthConsumer&&) noexcept = default;
    BandwidthConsumer clone() const;

    std::optional<uint64_t> peek() const;
    // Ready with an estimate not reported yet; ready with nothing once the
    // estimate is closed and nothing new is left.
    Poll<std::optional<uint64_t>> poll_changed(const Waiter& w);
    Task<std::optional<uint64_t>> changed();

private:
    friend class BandwidthProducer;
    zazudezu::Consumer<BandwidthState> cell_;
    std::optional<uint64_t> last_;
};

}  // namespace rez_adu::model::bandwidth

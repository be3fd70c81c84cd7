#include "transport/rez-adu/model/bandwidth.h"

namespace rez_adu::model::bandwidth {

BandwidthProducer BandwidthProducer::clone() const { return BandwidthProducer(cell_.clone()); }

Status BandwidthProducer::set(std::optional<uint64_t> value) {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    if (m.read().value != value) m->value = value;
    return {};
}

Status BandwidthProducer::close(Error err) {
    auto m = cell_.write();
    if (m.closed()) return Err{closeReason(m.read().error)};
    m->error = std::move(err);
    m.close();
    return {};
}

BandwidthConsumer BandwidthProducer::consume() const {
    BandwidthConsumer c;
    c.cell_ = cell_.consume();
    return c;
}

Task<void> BandwidthProducer::closed() const {
    (void)co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_closed(w); });
}

namespace {
Status useResult(zazudezu::UseResult r, const zazudezu::Producer<BandwidthState>& cell) {
    if (r == zazudezu::UseResult::Ready) return {};
    return Err{closeReason(cell.read()->error)};
}
}  // namespace

Task<Status> BandwidthProducer::unused() const {
    auto r = co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_unused(w); });
    co_return useResult(r, cell_);
}

Task<Status> BandwidthProducer::used() const {
    auto r = co_await transport::rt::pollUntilReady([this](const Waiter& w) { return cell_.poll_used(w); });
    co_return useResult(r, cell_);
}

BandwidthConsumer BandwidthConsumer::clone() const {
    BandwidthConsumer c;
    c.cell_ = cell_.clone();
    c.last_ = last_;
    return c;
}

std::optional<uint64_t> BandwidthConsumer::peek() const { return cell_.read()->value; }

Poll<std::optional<uint64_t>> BandwidthConsumer::poll_changed(const Waiter& w) {
    auto p = cell_.poll(w, [this](const BandwidthState& s) -> std::optional<std::optional<uint64_t>> {
        if (s.value != last_) {
            last_ = s.value;
            return std::optional<std::optional<uint64_t>>(s.value);
        }
        return std::nullopt;
    });
    using S = decltype(p)::State;
    if (p.state == S::Ready) return std::move(*p.value);
    if (p.state == S::Closed) return std::optional<uint64_t>();
    return std::nullopt;
}

Task<std::optional<uint64_t>> BandwidthConsumer::changed() {
    return transport::rt::pollUntilReady([this](const Waiter& w) { return poll_changed(w); });
}

}  // namespace rez_adu::model::bandwidth

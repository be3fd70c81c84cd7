#include "tools/backend-sim/faults.h"

#include <array>

#include <nlohmann/json.hpp>

namespace backend_sim {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Fault::Count)> kFaultNames = {
    "health_503",     "health_silent", "ws_silent",      "stale_version", "malformed_json",
    "wrong_types",    "oversize_frame", "non_utf8_frame", "ws_close"};

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

platform::Result<FaultSet, std::string> parseFaults(std::string_view list) {
    FaultSet faults;
    list = trim(list);
    if (list.empty() || list == "none") return faults;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view name = trim(list.substr(0, comma));
        std::size_t index = 0;
        while (index < kFaultNames.size() && kFaultNames[index] != name) ++index;
        if (index == kFaultNames.size()) {
            std::string known;
            for (auto n : kFaultNames) known += (known.empty() ? "" : ", ") + std::string(n);
            return platform::Err("unknown fault \"" + std::string(name) + "\" (known: " + known + ")");
        }
        faults.set(index);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return faults;
}

std::string faultNames(const FaultSet& faults) {
    std::string names;
    for (std::size_t i = 0; i < kFaultNames.size(); ++i)
        if (faults.test(i)) names += (names.empty() ? "" : ",") + std::string(kFaultNames[i]);
    return names.empty() ? "none" : names;
}

FaultSwitch::FaultSwitch(FaultSet initial, std::chrono::steady_clock::duration startDelay)
    : faults_(initial), activeFrom_(std::chrono::steady_clock::now() + startDelay) {}

FaultSet FaultSwitch::activeSet() const {
    std::lock_guard lock(faultsMutex_);
    if (std::chrono::steady_clock::now() < activeFrom_) return {};
    return faults_;
}

bool FaultSwitch::active(Fault fault) const {
    return activeSet().test(static_cast<std::size_t>(fault));
}

void FaultSwitch::set(FaultSet faults) {
    std::lock_guard lock(faultsMutex_);
    faults_ = faults;
    activeFrom_ = std::chrono::steady_clock::now();
}

std::vector<Frame> faultFrames(const FaultSet& active, const std::string& latestSnapshot,
                               const std::string* older, std::size_t oversizeBytes) {
    auto on = [&](Fault f) { return active.test(static_cast<std::size_t>(f)); };
    std::vector<Frame> frames;
    if (on(Fault::StaleVersion) && older) frames.push_back({*older, false});
    if (on(Fault::MalformedJson))
        frames.push_back({R"({"seats":[{"seat_id":1,"name":"Truncated","stack":)", false});
    if (on(Fault::WrongTypes)) {
        // Keeps the snapshot's shape (and version) so only the types are wrong.
        nlohmann::json snapshot = nlohmann::json::parse(latestSnapshot, nullptr, false);
        if (snapshot.is_object()) {
            snapshot["pot"] = "12.5";
            snapshot["num_seats"] = 9.5;
            snapshot["show_vpip"] = 1;
            frames.push_back({snapshot.dump(), false});
        }
    }
    if (on(Fault::OversizeFrame)) {
        std::string text = R"({"hand_phase":"waiting","sim_padding":")";
        const std::size_t tail = 2;  // closing quote and brace
        if (oversizeBytes > text.size() + tail) text.append(oversizeBytes - text.size() - tail, 'x');
        text += "\"}";
        frames.push_back({std::move(text), false});
    }
    if (on(Fault::NonUtf8Frame)) {
        // Starts with '{' so it is not mistaken for a camera relay frame.
        frames.push_back({std::string("{\"hand_phase\":\"\xff\xfe\xc3\x28\"}"), true});
    }
    return frames;
}

}  // namespace backend_sim

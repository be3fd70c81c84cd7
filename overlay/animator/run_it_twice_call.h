#pragma once
// The run-it-twice call on air, and the countdown instants of the configuration.
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

struct RunItTwiceCall {
    enum Kind { none, run, question, once };
    Kind kind = none;
    std::int64_t count = 0;  // the number of runs, for run

    static RunItTwiceCall makeRun(std::int64_t runs) { return {run, runs}; }
    friend bool operator==(const RunItTwiceCall& a, const RunItTwiceCall& b) {
        return a.kind == b.kind && (a.kind != run || a.count == b.count);
    }
};

// A JSON number, or a string holding one, as seconds since 1970; none unless
// finite and above 0. Values above 10^12 are taken as milliseconds.
std::optional<double> parseCountdownInstant(const nlohmann::json* value);

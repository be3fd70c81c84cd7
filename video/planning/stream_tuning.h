#pragma once
// The operator's stream tuning: overrides (name → number) over a table of
// tunables with their defaults.
#include <map>
#include <optional>
#include <string>

namespace video {

class StreamTuning {
public:
    struct Spec {
        std::string name;
        double defaultValue = 0;
        double minimum = 0;
        double maximum = 1;
    };

    // The overrides, loaded once and cached.
    static std::map<std::string, double> currentValues();
    // Replaces the cached overrides (the tuning editor, tests).
    static void setOverrides(std::map<std::string, double> values);
    // The table's entry for a tunable, none when unknown.
    static std::optional<Spec> spec(const std::string& name);
};

}  // namespace video

#pragma once
// The caster's telestrator: the strokes drawn over the program. A scene cut
// wipes the board, since lines drawn over one camera mean nothing over the
// next.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace overlay::graphics {

struct TelestratorStroke {
    std::vector<std::pair<float, float>> points;  // normalised output coordinates
    std::string color;
};

class TelestratorStore {
public:
    static TelestratorStore& shared();

    void addStroke(TelestratorStroke stroke);
    std::vector<TelestratorStroke> strokes() const;
    // The host time (seconds) the board was last reset at; 0 = never.
    double boardResetAt() const;

    // Resets the board to `now` (the cut's host time, the dispatch clock when
    // absent); when that clears strokes, logs it and tells the change callback.
    void sceneCut(std::optional<double> now = std::nullopt);

    // Called (outside the lock) after every change of the strokes.
    void setChangeCallback(std::function<void()> callback);

private:
    mutable std::mutex lock_;  // guards every field below
    std::vector<TelestratorStroke> strokes_;
    double boardResetAt_ = 0;
    std::function<void()> onChange_;
};

}  // namespace overlay::graphics

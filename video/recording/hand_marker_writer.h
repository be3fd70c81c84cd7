#pragma once
// Decides from the snapshots when a hand starts and ends while the show is
// recorded, so recordings can be cut by hand. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GameSnapshot;

class HandMarkerWriter {
public:
    static HandMarkerWriter& shared();

    struct Marker {
        std::int64_t handNumber = 0;
        bool start = true;  // false: the hand ended
    };

    void noteSnapshot(const std::string& handPhase, std::int64_t handNumber, const GameSnapshot& snapshot);

    // Markers are kept only while recording.
    bool recording = false;
    const std::vector<Marker>& markers() const { return markers_; }

private:
    std::optional<std::int64_t> openHand_;
    std::vector<Marker> markers_;
};

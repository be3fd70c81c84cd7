#include "video/recording/hand_marker_writer.h"

#include "core/game/game_snapshot.h"

HandMarkerWriter& HandMarkerWriter::shared() {
    static HandMarkerWriter writer;
    return writer;
}

void HandMarkerWriter::noteSnapshot(const std::string& handPhase, std::int64_t handNumber, const GameSnapshot&) {
    const bool live = handPhase == "active" || handPhase == "gather_cards";
    if (live && openHand_ != handNumber) {
        if (openHand_ && recording) markers_.push_back({*openHand_, false});
        openHand_ = handNumber;
        if (recording) markers_.push_back({handNumber, true});
    } else if (!live && openHand_) {
        if (recording) markers_.push_back({*openHand_, false});
        openHand_.reset();
    }
}

// The three steps of snapshot application that steer card reading: the
// debounced action seat, gather mode at the start and end of a hand, and the
// reports of impossible reads while training data is collected.
#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "cameras/usb/webcams/usb_camera_manager.h"
#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "vision/detector/card_detection_manager.h"

namespace {
bool isLive(const std::string& phase) { return phase == "active" || phase == "gather_cards"; }

std::string upper(std::string code) {
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    return code;
}
}  // namespace

void GameStateManager::applyActionSeat(std::optional<std::int64_t> seat) {
    if (seat) {
        if (actionOnNilTimer_) {
            actionOnNilTimer_->cancelled = true;
            actionOnNilTimer_.reset();
        }
        if (actionOn.get() != seat) {
            Log::write(Log::game, " GameState: actionOn  " + std::to_string(*seat), Log::Level::info);
            actionOn.set(seat);
        }
        CardDetectionManager::shared().setActionActive(true);
        return;
    }
    if (!actionOn.get() || actionOnNilTimer_) return;
    auto task = std::make_shared<DelayedTask>();
    actionOnNilTimer_ = task;
    std::weak_ptr<GameStateManager> weak = weak_from_this();
    platform::dispatch::DispatchQueue::main().asyncAfter(std::chrono::milliseconds(250), [weak, task] {
        if (task->cancelled) return;
        if (auto self = weak.lock()) self->clearActionOnAfterDebounce();
    });
}

void GameStateManager::clearActionOnAfterDebounce() {
    Log::write(Log::game, " GameState: actionOn  nil (debounced)", Log::Level::info);
    actionOn.set(std::nullopt);
    actionOnNilTimer_.reset();
    for (const auto& detector : CardDetectionManager::shared().detectors.get()) {
        if (!detector->isActionActive) continue;
        detector->isActionActive = false;
        detector->updateStreet(detector->currentStreet, detector->lastKnownBoardCount);
    }
}

void GameStateManager::switchGatherMode(const std::string& oldPhase, const std::string& newPhase,
                                        const std::optional<std::string>& snapshotStreet) {
    const bool wasLive = isLive(oldPhase);
    const bool nowLive = isLive(newPhase);
    if (!wasLive && nowLive) {
        std::set<std::int64_t> seated;
        for (const auto& seat : seats.get())
            if (seat.name && !seat.name->empty()) seated.insert(seat.seatId);
        const auto count = seated.size();
        USBCameraManager::shared().setGatherMode(true, std::move(seated));
        Log::write(Log::game, " Glint: Preflop started - enabling detection (" + std::to_string(count) + " seated)",
                   Log::Level::default_);
    } else if (wasLive && !nowLive) {
        USBCameraManager::shared().setGatherMode(false, {});
        Log::write(Log::game,
                   " Glint: Left preflop (" + newPhase + "/" + snapshotStreet.value_or("preflop") +
                       ") - disabling detection",
                   Log::Level::default_);
    }
}

void GameStateManager::reportConflictingReads(std::optional<std::int64_t> snapshotHandNumber) {
    const std::string note = "hand " + std::to_string(snapshotHandNumber.value_or(lastHandNumber));
    const auto current = seats.get();

    std::map<std::string, int> counts;
    for (const auto& seat : current) {
        if (!seat.inHand.value_or(false) || !seat.cards) continue;
        for (const auto& code : *seat.cards)
            if (!code.empty()) ++counts[upper(code)];
    }
    std::set<std::string> boardSet;
    for (const auto& code : board.get())
        if (!code.empty()) boardSet.insert(upper(code));
    for (const auto& list : boards.get())
        for (const auto& code : list)
            if (!code.empty()) boardSet.insert(upper(code));

    auto& cameras = USBCameraManager::shared();
    for (const auto& seat : current) {
        if (!seat.inHand.value_or(false) || !seat.cards) continue;
        bool duplicate = false;
        bool boardConflict = false;
        for (const auto& code : *seat.cards) {
            if (code.empty()) continue;
            const std::string c = upper(code);
            if (counts[c] > 1) duplicate = true;
            if (boardSet.count(c)) boardConflict = true;
        }
        if (!duplicate && !boardConflict) continue;
        if (auto webcam = cameras.webcamForSeat(seat.seatId)) {
            cameras.reportIncorrectRead(*webcam, duplicate ? "dupe" : "board_conflict", note);
        }
    }
}

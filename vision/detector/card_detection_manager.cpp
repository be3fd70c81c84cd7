#include "vision/detector/card_detection_manager.h"

#include "core/services/log.h"

namespace {
std::int64_t boardCardsForStreet(const std::string& street) {
    if (street == "flop") return 3;
    if (street == "turn") return 4;
    if (street == "river" || street == "showdown") return 5;
    return 0;
}
}  // namespace

void CardDetector::updateStreet(const std::string& street, std::int64_t boardCardCount) {
    currentStreet = street;
    lastKnownBoardCount = boardCardCount;
    std::int64_t expected = boardCardsForStreet(street);
    if (expected != expectedBoardCards_) {
        expectedBoardCards_ = expected;
        resetBoardScan();
    }
}

void CardDetector::resetBoardScan() {
    detectedBoardCards.clear();
    ++boardScanResets_;
}

CardDetectionManager& CardDetectionManager::shared() {
    static CardDetectionManager manager;
    return manager;
}

void CardDetectionManager::rearmBoardScan(const std::string& reason) {
    int count = 0;
    for (const auto& detector : detectors.get()) {
        if (detector->sceneNumber() <= 0) continue;
        detector->resetBoardScan();
        ++count;
    }
    Log::write(Log::glint, "♻️ Glint: board scan re-armed on " + std::to_string(count) + " scene detector(s) — " + reason,
               Log::Level::info);
}

void CardDetectionManager::setActionActive(bool active) {
    for (const auto& detector : detectors.get()) {
        if (detector->isActionActive == active) continue;
        detector->isActionActive = active;
        detector->updateStreet(detector->currentStreet, detector->lastKnownBoardCount);
    }
}

void CardDetectionManager::setBoardCardsDue(bool due) {
    if (due == boardCardsDue_) return;
    boardCardsDue_ = due;
    for (const auto& detector : detectors.get()) detector->engineSaysCardsDue = due;
    Log::write(Log::glint, std::string("🕐 Glint: engine board-cards-due → ") + (due ? "true" : "false"),
               Log::Level::info);
}

void CardDetectionManager::setGameMode(const std::string& mode) {
    for (const auto& detector : detectors.get()) detector->gameMode = mode;
    Log::write(Log::glint, " Glint: Game mode updated to " + mode, Log::Level::info);
}

void CardDetectionManager::setHandPhase(const std::string& phase) {
    for (const auto& detector : detectors.get()) detector->currentHandPhase = phase;
}

void CardDetectionManager::setRunItTwice(bool active, std::int64_t sharedCount) {
    for (const auto& detector : detectors.get()) {
        if (detector->runItTwice == active && detector->runItTwiceSharedCount == sharedCount) continue;
        detector->runItTwice = active;
        detector->runItTwiceSharedCount = sharedCount;
        detector->updateStreet(detector->currentStreet, detector->lastKnownBoardCount);
    }
    Log::write(Log::glint,
               std::string(" Glint: Run it twice ") + (active ? "ON" : "OFF") + " (shared " +
                   std::to_string(sharedCount) + ")",
               Log::Level::info);
}

void CardDetectionManager::setRunoutStep(const std::vector<std::vector<std::string>>& boards, std::int64_t step) {
    for (const auto& detector : detectors.get()) {
        detector->runoutBoards = boards;
        detector->runoutStep = step;
    }
}

void CardDetectionManager::updateStreet(const std::string& street, std::int64_t boardCardCount) {
    for (const auto& detector : detectors.get()) detector->updateStreet(street, boardCardCount);
}

KnownHoleCardSets& knownHoleCardSets() {
    static KnownHoleCardSets sets;
    return sets;
}

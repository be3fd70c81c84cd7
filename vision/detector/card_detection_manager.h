#pragma once
// Card reading's view of the game: one detector per scene and per webcam,
// told the street, the board size, the hand phase, the game mode and the
// run-it-twice state by the game state manager. Main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/observe/published.h"

class CardDetector {
public:
    // A scene detector has a scene number above 0; a webcam detector has 0.
    explicit CardDetector(std::int64_t sceneNumber) : sceneNumber_(sceneNumber) {}

    std::int64_t sceneNumber() const { return sceneNumber_; }

    bool isActionActive = false;
    std::string currentStreet;
    std::int64_t lastKnownBoardCount = 0;
    bool engineSaysCardsDue = false;
    std::string currentHandPhase;
    std::string gameMode = "holdem";
    bool runItTwice = false;
    std::int64_t runItTwiceSharedCount = 0;
    std::vector<std::vector<std::string>> runoutBoards;
    std::int64_t runoutStep = 0;

    // Recomputes the number of board cards expected and resets the board scan
    // when that number changes.
    void updateStreet(const std::string& street, std::int64_t boardCardCount);
    // Forgets the board read so far and lets the next scan start at once.
    void resetBoardScan();

    std::int64_t expectedBoardCards() const { return expectedBoardCards_; }
    std::vector<std::string> detectedBoardCards;
    int boardScanResets() const { return boardScanResets_; }

private:
    std::int64_t sceneNumber_;
    std::int64_t expectedBoardCards_ = 0;
    int boardScanResets_ = 0;
};

class CardDetectionManager {
public:
    static CardDetectionManager& shared();

    using Detectors = std::vector<std::shared_ptr<CardDetector>>;
    platform::observe::Published<Detectors> detectors{{}};

    void rearmBoardScan(const std::string& reason);
    void setActionActive(bool active);
    void setBoardCardsDue(bool due);
    void setGameMode(const std::string& mode);
    void setHandPhase(const std::string& phase);
    void setRunItTwice(bool active, std::int64_t sharedCount);
    void setRunoutStep(const std::vector<std::vector<std::string>>& boards, std::int64_t step);
    void updateStreet(const std::string& street, std::int64_t boardCardCount);

    bool boardCardsDue() const { return boardCardsDue_; }

private:
    bool boardCardsDue_ = false;
};

// The hole cards the game knows, for the detectors' board-row gate: the card
// sets (upper-cased codes) of the seats in the hand (or of unknown state) and
// of the folded seats. Written by snapshot application; main thread.
struct KnownHoleCardSets {
    std::vector<std::set<std::string>> inHand;
    std::vector<std::set<std::string>> folded;
    friend bool operator==(const KnownHoleCardSets&, const KnownHoleCardSets&) = default;
};
KnownHoleCardSets& knownHoleCardSets();

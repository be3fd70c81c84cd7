#pragma once
// The owner of config.json, as far as the game state, card reading and the
// overlay use it so far: the table size, the between-hands look, the overlay's
// look (skin, sports mode, brand accent, hand transition, channel logo,
// starting-soon countdown), the brand looks on air and the training-data
// switch, with config.json's defaults. Loading, saving and watching the file
// arrive with the configuration store.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brand/model/brand_records.h"
#include "overlay/engine/overlay_skin.h"
#include "platform/observe/published.h"

class ConfigManager {
public:
    static ConfigManager& shared();
    ConfigManager();

    platform::observe::Published<std::int64_t> tableSeats{10};
    platform::observe::Published<bool> betweenHandsBlurFeed{false};        // "betweenHands" / "blurFeed"
    platform::observe::Published<bool> betweenHandsMuteTableAudio{false};
    platform::observe::Published<bool> betweenHandsMusic{false};
    platform::observe::Published<float> betweenHandsMusicVolume{0.1f};
    platform::observe::Published<bool> betweenHandsBreakHighlights{false};  // "betweenHands" / "breakHighlights"
    platform::observe::Published<bool> betweenHandsBreakChipCounts{false};  // "betweenHands" / "breakChipCounts"
    platform::observe::Published<bool> holdPotUntilHandEnds{false};         // "betweenHands" / "holdPotUntilHandEnds"
    platform::observe::Published<bool> sportsMode{false};                   // never stored in the file
    platform::observe::Published<OverlaySkin> broadcastSkin{OverlaySkin::standard};  // "broadcast" / "skin"
    // The instant (seconds since 1970) the starting-soon countdown runs to.
    platform::observe::Published<std::optional<double>> startingSoonCountdownTo{std::nullopt};
    platform::observe::Published<bool> featureTrainingDataCapture{true};    // "features" / "trainingDataCapture"

    // Channel logo placement: centres as fractions of the canvas (-1: not
    // placed) and scales, on the main program and on the vertical output.
    double channelLogoCenterX = -1;
    double channelLogoCenterY = -1;
    double channelLogoScale = 1;
    double channelLogoVertCenterX = -1;
    double channelLogoVertCenterY = -1;
    double channelLogoVertScale = 1;

    platform::observe::Published<std::string> brandAccentHex{std::string("#F5C74A")};
    platform::observe::Published<bool> handTransition{true};
    platform::observe::Published<double> handTransitionVolume{0.55};  // 0 to 1

    // The brand looks in creation order, and which of them is on air in cash
    // and in tournament play (main thread).
    std::vector<BrandLook> brandLooks;
    std::optional<std::string> brandLiveCashLookID;
    std::optional<std::string> brandLiveTournamentLookID;

    // The live look of that kind of play, if its id names one.
    std::optional<BrandLook> liveBrandLook(bool tournament) const;
    // What the overlay draws for that kind of play: the live look's
    // placements that are not cued off; in tournament play without any
    // tournament look, the live cash look's, those on the live-hand screen
    // also shown on the tournament screen.
    std::vector<BrandPlacement> livePlacements(bool tournament) const;
    // The same, asked by the screen the overlay shows (tournament or cash).
    std::vector<BrandPlacement> placementsForScreen(BrandSuite screen) const;

    // The process-wide copy of featureTrainingDataCapture, refreshed whenever
    // the setting is written; cheap to read on every snapshot.
    static bool trainingDataCaptureSwitch();

private:
    platform::observe::Cancellable trainingCopy_;
};

#pragma once
// What the game state manager needs of the operator's card-check page: its
// own snapshot fetch while it is shown, the misread audits and the hand
// context of the misread-case uploads. Main thread unless noted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/observe/published.h"

class CardCheckDisplayState {
public:
    static CardCheckDisplayState& shared();

    platform::observe::Published<bool> isOn{false};  // the page is shown
    bool inFlight = false;                           // its own fetch runs
    bool refetchWhenDone = false;                    // fetch again after it

    // The body of /api/snapshot, or none when the fetch failed; the page's view
    // reads it. Published on the main thread.
    platform::observe::Published<std::optional<std::string>> lastSnapshot{std::nullopt};

    // Starts one fetch; runs the fetcher off the main thread.
    void fetchSnapshot();

    // Blocking fetch of the snapshot body (tests replace it).
    using Fetcher = std::function<std::optional<std::string>()>;
    void setFetcherForTesting(Fetcher fetcher) { fetcher_ = std::move(fetcher); }

private:
    Fetcher fetcher_;
};

class CardReadReceipts {
public:
    static CardReadReceipts& shared();

    // Queues the night's misread audit (all arguments absent from the game).
    void auditNight(std::optional<std::string> folder = std::nullopt, std::optional<std::string> note = std::nullopt,
                    std::optional<std::string> detail1 = std::nullopt,
                    std::optional<std::string> detail2 = std::nullopt);
    // Files the case described by a "misread_audit" message; a message that is
    // not a JSON object is logged as unreadable.
    void handleMisreadAudit(std::string_view bytes);

    int filedCases() const { return filedCases_; }

private:
    int filedCases_ = 0;
};

class MisreadCaseUploader {
public:
    using UploadQueue = std::function<void(std::optional<std::int64_t>, std::optional<std::string>)>;
    // Hands the hand context to the installed upload queue; none installed: nothing.
    static void noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase);
    static void installUploadQueue(UploadQueue queue);
};

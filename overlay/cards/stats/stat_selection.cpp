#include "overlay/cards/stats/stat_selection.h"

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/cards/stats/stats_text.h"
#include "overlay/moments/overlay_language.h"

namespace StatsPopup {

namespace {
constexpr std::size_t maxChipRows = 10;
constexpr int minRows = 5, maxRows = 10;
constexpr std::size_t titleCut = 12;  // a headline of 13 characters or more keeps its first 12
}  // namespace

double referenceBigBlind(const RenderState& state) {
    if (state.tournamentIsBreak && !state.tournamentNextIsBreak && state.tournamentNextBigBlind > 0)
        return state.tournamentNextBigBlind;
    if (state.tournamentBigBlind > 0) return state.tournamentBigBlind;
    return state.bigBlind == 1 ? 0 : state.bigBlind;
}

std::vector<ChipRow> chipRows(const RenderState& state) {
    std::vector<const SeatInfo*> kept;
    for (const auto& seat : state.seats)
        if (seat.stack > 0 && !StatsText::trimmed(seat.name).empty()) kept.push_back(&seat);
    std::stable_sort(kept.begin(), kept.end(), [](const SeatInfo* a, const SeatInfo* b) { return a->stack > b->stack; });
    if (kept.size() > maxChipRows) kept.resize(maxChipRows);

    const double reference = referenceBigBlind(state);
    std::vector<ChipRow> rows;
    rows.reserve(kept.size());
    for (const SeatInfo* seat : kept)
        rows.push_back({seat->name, seat->stack, reference > 0 ? seat->stack / reference : 0});
    return rows;
}

int rowCount(std::string_view kind, const RenderState& state) {
    std::size_t n = 0;
    if (kind == "vpip") {
        n = state.vpipData.size();
    } else if (kind == "leaders") {
        const StatsCardsPayload* payload = state.storedStats.payload();
        n = payload && payload->leaders ? payload->leaders->size() : minRows;
    } else if (kind == "chip_counts") {
        n = chipRows(state).size();
    } else {
        return minRows;
    }
    return static_cast<int>(std::clamp<std::size_t>(n, minRows, maxRows));
}

std::string title(std::string_view kind, const RenderState& state) {
    if (kind == "vpip") return "VPIP";
    if (kind == "leaders") return state.sportsMode ? "PROFIT" : localizeOverlayText("PROFIT LEADERS");
    if (kind == "chip_counts") return localizeOverlayText("CHIP COUNTS");
    if (kind == "biggest_pot") return localizeOverlayText("BIGGEST POT");
    if (kind == "hand_of_night") return localizeOverlayText("BEST HAND");
    if (kind == "spotlight") {
        const StatsCardsPayload* payload = state.storedStats.payload();
        std::string headline = payload && payload->spotlight ? StatsText::upperCased(payload->spotlight->name)
                                                             : localizeOverlayText("SPOTLIGHT");
        if (StatsText::characterCount(headline) > titleCut) headline = StatsText::prefix(headline, titleCut);
        return headline;
    }
    return localizeOverlayText("STATS");
}

const CardAccent& cardAccent(std::string_view kind) {
    const SkinSheet& sheet = SkinTheme::current().sheet;
    return kind == "chip_counts" ? sheet.statsBreakAccent : sheet.statsShowAccent;
}

std::map<std::string, double> stacksByName(const std::vector<SeatInfo>& seats) {
    std::map<std::string, double> stacks;
    for (const auto& seat : seats) {
        if (StatsText::trimmed(seat.name).empty()) continue;
        stacks[StatsText::upperCased(StatsText::trimmed(seat.name, true))] = seat.stack < 0 ? 0 : seat.stack;
    }
    return stacks;
}

}  // namespace StatsPopup

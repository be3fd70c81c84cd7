#include "overlay/cards/stats/stats_popup_layout.h"

#include <algorithm>
#include <array>

#include "core/model/render_state.h"
#include "overlay/cards/stats/stat_selection.h"
#include "overlay/story/story_card_size.h"

namespace {

StatsPopupLayout makeTemplate(LayoutRect frame) {
    StatsPopupLayout layout;
    layout.frame = frame;
    return layout;
}

// The sports look's wide kinds, which grow to a broad card when shown alone.
bool growsWide(std::string_view kind) { return kind == "leaders" || kind == "chip_counts" || kind == "vpip"; }

}  // namespace

const StatsPopupLayout& StatsPopupLayout::landscapeTemplate() {
    static const StatsPopupLayout layout = makeTemplate({1390, 60, 480, 360});
    return layout;
}

const StatsPopupLayout& StatsPopupLayout::portraitTemplate() {
    static const StatsPopupLayout layout = makeTemplate({300, 1460, 480, 360});
    return layout;
}

float StatsPopupLayout::heightFor(int rowCount) const {
    return float(rowCount) * rowHeight + headerHeight + bottomGap + 4 * scale;
}

StatsPopupLayout StatsPopupLayout::withRows(int rowCount) const {
    StatsPopupLayout out = *this;
    out.frame.height = heightFor(rowCount);
    if (bottomAnchored) out.frame.y -= out.frame.height - frame.height;
    out.rows = rowCount;
    return out;
}

StatsPopupLayout StatsPopupLayout::scaled(float factor, LayoutPoint origin) const {
    StatsPopupLayout out = *this;
    out.frame = {origin.x, origin.y, frame.width * factor, frame.height * factor};
    out.cornerRadius *= factor;
    out.headerHeight *= factor;
    out.bottomGap *= factor;
    out.rowHeight *= factor;
    for (float& m : out.metricsA) m *= factor;
    for (float& m : out.metricsB) m *= factor;
    out.titleFontSize *= factor;
    out.rowFontSize *= factor;
    for (double& size : out.secondaryFontSizes) size *= factor;
    out.scale *= factor;
    return out;
}

namespace StatsPopup {

bool isStoryKind(std::string_view kind) {
    static constexpr std::array<std::string_view, 32> kinds{
        "bluff",        "hero_call",  "equity_swing", "cooler",        "hindsight",   "hand_of_the_night",
        "high_hand",    "night_chart", "swing",       "hot_streak",    "hot_cold",    "drought",
        "rivalry",      "table_types", "card_luck",   "best_preflop",  "worst_flop",  "avg_raise",
        "avg_equity",   "worst_winner", "best_fold",  "three_bet",     "showdown_wins", "ranges",
        "action_leaders", "table_moves", "stats_plug", "player_bio",   "eliminated",  "bubble",
        "payouts",      "stacks_bb"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

StatsPopupLayout layout(std::string_view kind, const RenderState& state, bool portrait, bool centered) {
    const StatsPopupLayout& base = portrait ? StatsPopupLayout::portraitTemplate() : StatsPopupLayout::landscapeTemplate();
    StatsPopupLayout out = base;
    const bool sports = state.sportsMode;
    out.sportsWide = sports && !portrait;
    const bool fixedSize = sports && (!portrait || kind == "hindsight" || kind == "hand_of_the_night");

    // A wider card keeps its right edge on landscape and its centre on portrait.
    auto widen = [&](float width) {
        const float growth = width - base.frame.width;
        out.frame.x -= portrait ? growth / 2 : growth;
        out.frame.width = width;
    };

    if (isStoryKind(kind)) {
        widen(storyCardWidth(kind, fixedSize));
        if (fixedSize)
            if (auto size = storyCardSize(kind)) {
                out.frame.height = size->height;
                return out;
            }
    }

    int rows = 0;
    if (kind == "biggest_pot" && sports && !portrait) {
        widen(650);
        rows = 3;
    } else {
        if (kind == "chip_counts") {
            widen(560);
            out.bottomGap = 44;
        }
        rows = rowCount(kind, state);
    }
    out.rows = rows;
    out.frame.height = out.heightFor(rows);
    if (out.bottomAnchored) out.frame.y -= out.frame.height - base.frame.height;

    if (centered && out.sportsWide && growsWide(kind)) out.frame.width = std::max(out.frame.width, 1.84f * out.frame.height);
    return out;
}

}  // namespace StatsPopup

float boardTopY(GameMode mode, float width, float height) {
    const VariantLayout variant = VariantLayout::make(mode, width, height);
    if (variant.boardCardOrigins.empty()) return variant.potBarRect.y - 30;
    float top = variant.boardCardOrigins.front().y;
    for (const auto& origin : variant.boardCardOrigins) top = std::min(top, origin.y);
    return top - 30;
}

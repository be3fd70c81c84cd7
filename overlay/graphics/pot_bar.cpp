#include "overlay/graphics/pot_bar.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/engine/format_amount.h"

namespace PotBar {

namespace {

Layout landscape(bool two) {
    Layout l;
    l.trapNW = {1350, 988.065f}, l.trapNE = {1900, 988.065f}, l.trapSE = {1876, 1050}, l.trapSW = {1326, 1050};
    l.hatchNW = {1352, 990}, l.hatchNE = {1898, 990}, l.hatchSE = {1874, 1048}, l.hatchSW = {1328, 1048};
    l.textCenterY = 1019.032f, l.labelLeftX = 1410, l.valueLeftX = 1485, l.blindsRightX = 1830;
    l.labelSize = 27.871, l.valueSize = 32.516, l.blindsSize = 21.677;
    l.wordmarkCenter = {1640, 1018}, l.wordmarkSize = {92, 23}, l.cardSize = {90, 76};
    const float xs[5] = {1445, 1540, 1635, 1730, 1825};
    for (float y : two ? std::vector<float>{893, 957.4f} : std::vector<float>{957.4f})
        for (float x : xs) l.cardCenters.push_back({x, y});
    return l;
}

Layout vertical(bool two) {
    const float d = two ? 80 : 0;
    Layout l;
    l.trapNW = {170, 1550 + d}, l.trapNE = {910, 1550 + d}, l.trapSE = {878, 1630 + d}, l.trapSW = {202, 1630 + d};
    l.hatchNW = {173, 1553 + d}, l.hatchNE = {907, 1553 + d}, l.hatchSE = {876, 1627 + d}, l.hatchSW = {205, 1627 + d};
    l.textCenterY = 1590 + d, l.labelLeftX = 310, l.valueLeftX = 405, l.blindsRightX = 820;
    l.labelSize = 38, l.valueSize = 44, l.blindsSize = 26;
    l.wordmarkCenter = {610, 1590 + d}, l.wordmarkSize = {120, 30}, l.cardSize = {120, 100};
    const float xs[5] = {296, 418, 540, 662, 784};
    for (float y : two ? std::vector<float>{1510, 1595} : std::vector<float>{1515})
        for (float x : xs) l.cardCenters.push_back({x, y});
    return l;
}

bool dealt(const std::vector<std::string>& cards) {
    return std::any_of(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); });
}

}  // namespace

const Layout& landscapeSingle() {
    static const Layout l = landscape(false);
    return l;
}
const Layout& landscapeDouble() {
    static const Layout l = landscape(true);
    return l;
}
const Layout& verticalSingle() {
    static const Layout l = vertical(false);
    return l;
}
const Layout& verticalDouble() {
    static const Layout l = vertical(true);
    return l;
}

Layout Layout::offsetBy(float dx, float dy) const {
    Layout l = *this;
    for (Point* p : {&l.trapNW, &l.trapNE, &l.trapSE, &l.trapSW, &l.hatchNW, &l.hatchNE, &l.hatchSE, &l.hatchSW,
                     &l.wordmarkCenter})
        (*p)[0] += dx, (*p)[1] += dy;
    for (auto& c : l.cardCenters) c[0] += dx, c[1] += dy;
    l.textCenterY += dy;
    l.labelLeftX += dx, l.valueLeftX += dx, l.blindsRightX += dx;
    return l;
}

Layout Layout::squared() const {
    Layout l = *this;
    auto square = [](Point& nw, Point& ne, Point& se, Point& sw) {
        const float left = (nw[0] + sw[0]) / 2, right = (ne[0] + se[0]) / 2;
        nw[0] = sw[0] = left;
        ne[0] = se[0] = right;
    };
    square(l.trapNW, l.trapNE, l.trapSE, l.trapSW);
    square(l.hatchNW, l.hatchNE, l.hatchSE, l.hatchSW);
    return l;
}

const Layout& chooseLayout(const RenderState& state, float w, float h) {
    const bool vert = h > w;
    if (state.boards.size() < 2) return vert ? verticalSingle() : landscapeSingle();
    const GameMode mode = GameMode::fromWireName(state.gameMode);
    const bool two = mode.isDoubleBoard() || mode.isOmaha() || state.runItTwice;
    if (vert) return two ? verticalDouble() : verticalSingle();
    return two ? landscapeDouble() : landscapeSingle();
}

Frame frame(const RenderState& state, float w, float h) {
    const Layout& l = chooseLayout(state, w, h);
    const Point ps[4] = {l.trapNW, l.trapNE, l.trapSE, l.trapSW};
    float x0 = ps[0][0], x1 = ps[0][0], y0 = ps[0][1], y1 = ps[0][1];
    for (const auto& p : ps) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Transform> transform(const Animator& animator, const RenderState& state, double time) {
    float factor = 1;
    if (state.sportsMode) {
        factor = 1 - EquityMoments::highlightAlpha(time, animator.equityMoments);
        if (factor <= 0.005f) return std::nullopt;
    }
    if (const auto& t = animator.potBarTransition) {
        const double elapsed = time - t->startTime;
        if (elapsed < PotBarTransitionAnimation::duration(t->kind, t->drop)) {
            auto [offset, opacity] = PotBarTransitionAnimation::sample(t->kind, time, t->startTime, t->drop);
            return Transform{offset, factor * opacity};
        }
    }
    if (animator.potBarShouldShow(state, time)) return Transform{0, factor};
    return std::nullopt;
}

float shelfShift(bool squared, bool second, const Animator& animator, const Layout& l) {
    if (!squared || second) return 0;
    float s = animator.sportsShelfAlpha;
    if (!(s > 0)) s = 0;  // negative or NaN
    s = std::min(s, 1.0f);
    const float run = (l.trapNE[1] - 845) * (l.trapNE[0] - l.trapSE[0]) / std::max(l.trapSE[1] - l.trapNE[1], 1.0f);
    return -(s * s * (3 - 2 * s)) * std::max(run, 0.0f);
}

Point centerOf(const std::array<Point, 4>& p) {
    float x0 = p[0][0], x1 = p[0][0], y0 = p[0][1], y1 = p[0][1];
    for (const auto& q : p) x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

bool anyBoardCardDealt(bool twoBoards, const RenderState& state) {
    if (!twoBoards) return dealt(state.board);
    return std::any_of(state.boards.begin(), state.boards.end(), dealt);
}

std::optional<std::string> boardCard(int index, bool twoBoards, const RenderState& state) {
    if (index < 0) return std::nullopt;
    if (!twoBoards) {
        if (size_t(index) >= state.board.size()) return std::nullopt;
        return state.board[size_t(index)];
    }
    const size_t board = size_t(index / 5), card = size_t(index % 5);
    if (board >= state.boards.size() || card >= state.boards[board].size()) return std::nullopt;
    return state.boards[board][card];
}

WordmarkFit wordmarkFit(bool enabled, const Layout& layout, float textLeft, float textWidth, float textScale,
                        float gap, float rightLimit, float minimumScale) {
    const float W = layout.wordmarkSize[0];
    if (!enabled || !(W > 0)) return {0, 1};
    const float textRight = textLeft + textWidth * textScale + gap;
    if (!(rightLimit > textRight)) return {0, 1};
    const float room = rightLimit - textRight;
    const float scale = W > room ? std::max(room / W, minimumScale) : 1;
    const float w = W * scale, C = layout.wordmarkCenter[0];
    const float lo = textRight + w / 2, hi = rightLimit - w / 2;
    const float dx = hi < lo ? (textRight + rightLimit) / 2 - C : std::min(hi, std::max(lo, C)) - C;
    return {dx, scale};
}

std::string blindsText(double smallBlind, double bigBlind, double ante) {
    std::string text = formatAmountCompact(smallBlind) + "/" + formatAmountCompact(bigBlind);
    if (ante > 0) text += "/" + formatAmountCompact(ante);
    return text;
}

std::optional<std::string> blindsOrAnteText(bool show, bool bombPot, const RenderState& state) {
    if (!show) return std::nullopt;
    if (bombPot) return formatAmountCompact(state.bombPotAmount) + " ANTE";
    return blindsText(state.smallBlind, state.bigBlind, state.ante);
}

bool wipeDiagnosticsEnabled() {
    static const bool enabled = std::getenv("FC_WIPE_DIAG") != nullptr;
    return enabled;
}

std::string wipeDiagnosticsLine(bool visible, bool transformed, bool wipeShows, double pot, const std::string& phase) {
    std::ostringstream line;
    auto b = [](bool v) { return v ? "true" : "false"; };
    line << "[potbar] vis=" << b(visible) << " xform=" << b(transformed) << " wipeShows=" << b(wipeShows)
         << " pot=" << pot << " phase=" << phase << "\n";
    return line.str();
}

}  // namespace PotBar

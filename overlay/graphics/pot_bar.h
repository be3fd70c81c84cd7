#pragma once
// The pot bar's geometry: its four built-in layouts and the rule that picks
// one, its frame, the translated and squared copies, the shift under the
// sports shelf, the wordmark fit, the blinds text and the bar's entry and
// exit as other graphics see it. Pure functions; the layouts are made once.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Animator;
struct RenderState;

namespace PotBar {

using Point = std::array<float, 2>;

struct Layout {
    Point trapNW, trapNE, trapSE, trapSW;
    Point hatchNW, hatchNE, hatchSE, hatchSW;
    float textCenterY = 0, labelLeftX = 0, valueLeftX = 0, blindsRightX = 0;
    double labelSize = 0, valueSize = 0, blindsSize = 0;
    Point wordmarkCenter, wordmarkSize, cardSize;
    std::vector<Point> cardCenters;

    Layout offsetBy(float dx, float dy) const;
    Layout squared() const;
    bool twoBoards() const { return cardCenters.size() == 10; }
};

const Layout& landscapeSingle();
const Layout& landscapeDouble();
const Layout& verticalSingle();
const Layout& verticalDouble();

struct Frame {
    float x = 0, y = 0, width = 0, height = 0;
};

const Layout& chooseLayout(const RenderState& state, float canvasWidth, float canvasHeight);
Frame frame(const RenderState& state, float canvasWidth, float canvasHeight);

struct Transform {
    float offset = 0, opacity = 1;
};
std::optional<Transform> transform(const Animator& animator, const RenderState& state, double time);

float shelfShift(bool squared, bool second, const Animator& animator, const Layout& layout);
Point centerOf(const std::array<Point, 4>& points);
bool anyBoardCardDealt(bool twoBoards, const RenderState& state);
std::optional<std::string> boardCard(int index, bool twoBoards, const RenderState& state);

struct WordmarkFit {
    float dx = 0, scale = 1;
};
WordmarkFit wordmarkFit(bool enabled, const Layout& layout, float textLeft, float textWidth, float textScale,
                        float gap, float rightLimit, float minimumScale);

std::string blindsText(double smallBlind, double bigBlind, double ante);
std::optional<std::string> blindsOrAnteText(bool show, bool bombPot, const RenderState& state);

// FC_WIPE_DIAG present in the environment (read once).
bool wipeDiagnosticsEnabled();
// The "[potbar]" diagnostics line of one frame.
std::string wipeDiagnosticsLine(bool visible, bool transformed, bool wipeShows, double pot, const std::string& phase);

}  // namespace PotBar

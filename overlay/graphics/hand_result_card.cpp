#include "overlay/graphics/hand_result_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/model/render_state.h"
#include "overlay/engine/format_amount.h"
#include "overlay/moments/overlay_language.h"

namespace {

float easeOutCubic(float x) {
    if (x <= 0) return 0;
    x = std::min(x, 1.0f);
    return 1 - (1 - x) * (1 - x) * (1 - x);
}

OverlayColor scaled(float r, float g, float b, float a) { return {r * a, g * a, b * a, a}; }

template <class T>
ResultFrameCanvas::FragmentBlock block(const T& value, std::uint32_t index) {
    ResultFrameCanvas::FragmentBlock out;
    out.bytes.resize(sizeof value);
    std::memcpy(out.bytes.data(), &value, sizeof value);
    out.index = index;
    return out;
}

}  // namespace

HandResultCardLayout handResultCardLayout(const HandResultWording& wording, const Animator::ResultFrameDraw& frame,
                                          float canvasOpacity, float surfaceWidth, float s) {
    HandResultCardLayout l;
    l.progress = easeOutCubic(frame.age / 0.38f);
    l.alpha = l.progress * canvasOpacity;
    const float baseWidth = !wording.segments.empty() ? 1120 : wording.names.size() >= 2 ? 825 : 612;
    l.width = std::min(surfaceWidth - 108 * s, baseWidth * s);
    // Slides 54 in as it comes, and 76 further out to the left as the frame fades.
    l.x = (54 * l.progress - 76 * (1 - frame.opacity)) * s;
    l.x2 = l.x + l.width;
    return l;
}

std::string handResultCardTitle(const HandResultWording& wording, const RenderState& state) {
    std::string title = localizeOverlayText(wording.badge);
    if (auto tournament = resultTournamentTitle(state)) title += "  /  " + tournament->name;
    return title;
}

void drawHandResultCard(const HandResultWording& wording, const RenderState& state,
                        const Animator::ResultFrameDraw& frame, TextRenderer& text, const ResultFrameCanvas& canvas,
                        const ResultFrameCanvas::PSO& platePipeline, float s, double time) {
    const auto l = handResultCardLayout(wording, frame, canvas.opacity, canvas.size[0], s);
    const float a = l.alpha, x = l.x, x2 = l.x2;
    const float top = 37 * s, bottom = 119 * s, depth = 8 * s;

    // The extruded faces.
    const OverlayColor lowerTop = scaled(0.32f, 0.41f, 0.53f, a), lowerBottom = scaled(0.035f, 0.05f, 0.09f, a);
    canvas.drawQuad(canvas.solid, {{{x, bottom}, {x2, bottom}, {x2 + depth, 128 * s}, {x + depth, 128 * s}}},
                    {lowerTop, lowerTop, lowerBottom, lowerBottom});
    const OverlayColor rightInner = scaled(0.51f, 0.61f, 0.72f, a), rightOuter = scaled(0.12f, 0.17f, 0.23f, a);
    canvas.drawQuad(canvas.solid, {{{x2, top}, {x2 + depth, 46 * s}, {x2 + depth, 128 * s}, {x2, bottom}}},
                    {rightInner, rightOuter, rightOuter, rightInner});

    // The two plates, one sheen sweep every 8 seconds.
    const float phase = float(std::fmod(time, 8.0) / 8.0);
    const std::array<float, 4> plateColor{0.12f, 0.21f, 0.33f, 1.0f};
    auto plate = [&](float left, float right) {
        if (!platePipeline || right <= left) return;
        const std::array<float, 4> sheen{26 * s, phase, s, 0};
        const std::array<float, 4> rect{(left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2};
        const float radius = 4 * s;
        const std::array<std::array<float, 4>, 3> stops{plateColor, plateColor, plateColor};
        const OverlayColor c{a, a, a, a};
        canvas.drawQuad(platePipeline, {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}}, {c, c, c, c},
                        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, nullptr,
                        {block(sheen, 0), block(plateColor, 1), block(rect, 2), block(radius, 3), block(stops, 4)});
    };
    plate(x, x2 - 182 * s);
    plate(x2 - 180 * s, x2);

    // The texts, each running in from 7 points to the right after its delay.
    const float namePlateWidth = (x2 - 182 * s) - x;
    auto drawText = [&](const std::string& words, float size, float spacing, float maxWidth, float left,
                        float line, float delay) {
        const float t = easeOutCubic((frame.contentAge - delay) / 0.32f);
        const float alpha = t * canvas.opacity;
        if (alpha <= 0 || words.empty()) return;
        auto fitted = fitTextSprite(words, 0xFFF3F6FA, size, spacing, maxWidth, s, text);
        if (!fitted) return;
        drawFittedText(canvas.withOpacity(alpha), text, *fitted, left + (1 - t) * 7 * s, line);
    };
    drawText(handResultCardTitle(wording, state), 16, 1.4f, namePlateWidth - 38 * s, x + 17 * s, 51 * s, 0.04f);
    drawText(joinResultNames(wording.names), 36, 0.3f, namePlateWidth - 38 * s, x + 17 * s, 89 * s, 0.11f);
    drawText(localizeOverlayText("POT"), 16, 1.4f, 152 * s, x2 - 165 * s, 51 * s, 0.14f);
    const std::string amount = (state.tournamentEnabled ? "" : state.currency) + formatAmountCompact(wording.pot);
    drawText(amount, 38, 0.3f, 151 * s, x2 - 165 * s, 89 * s, 0.2f);

    // The parts of a divided pot.
    if (wording.segments.empty()) return;
    const float cellAlpha = easeOutCubic((frame.contentAge - 0.18f) / 0.22f) * canvas.opacity;
    if (cellAlpha <= 0) return;
    const ResultFrameCanvas cells = canvas.withOpacity(cellAlpha);
    const float c = l.width / float(wording.segments.size());
    for (size_t i = 0; i < wording.segments.size(); ++i) {
        const auto& segment = wording.segments[i];
        const float xi = x + float(i) * c;
        if (c - s > 0)
            cells.fillVerticalGradient({xi, 131 * s, c - s, 36 * s}, {0.09f, 0.14f, 0.2f, 1},
                                       {0.018f, 0.035f, 0.06f, 1});
        std::string labels;
        for (const auto& label : segment.labels) labels += (labels.empty() ? "" : " ") + localizeOverlayText(label);
        const std::string names = joinResultNames(segment.names);
        std::string words = labels;
        if (!names.empty()) words += (words.empty() ? "" : "  \u00B7  ") + names;
        if (words.empty()) continue;
        if (auto fitted = fitTextSprite(words, 0xFFE3E8EE, 20, 0, c - 20 * s, s, text))
            drawFittedText(cells, text, *fitted, xi + 10 * s, 149 * s);
    }
}

#pragma once
// The drawing context every overlay graphic draws through, and the shared
// primitives: point mapping, the sports colour remap, discs, glows, the
// styled plate, avatars and player portraits, the sports-look bands and lit
// panels, and text sprites (text_sprites.h measures and fits text).
//
// Geometry is in design points (1920 × 1080 landscape, 1080 × 1920 vertical,
// origin top left, y down); a point (x, y) lands at (x·s + o.x, y·s + o.y)
// surface pixels. Every draw passes its vertices inline: the vertex array at
// vertex index 0 and the surface size at vertex index 1, triangle lists from
// vertex 0. A Draw lives for one pass on the render thread; it keeps nothing.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/engine/overlay_encoder.h"
#include "overlay/engine/skin_palette.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/moments/equity_moments.h"

class CardAtlas;
class OverlayAvatarCache;
class PlayerCutoutCache;

struct QuadVertex {
    float x = 0, y = 0;  // surface pixels
    float u = 0, v = 0;
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied unless a primitive says otherwise
};
static_assert(sizeof(QuadVertex) == 32);

using Point2 = std::array<float, 2>;

// The styled plate's fragment block: ten rows of four floats.
struct PlateStyle {
    std::array<float, 4> geom{}, quad{}, fillA{}, fillB{}, stroke{}, glow{}, anim{}, shape{}, extra{}, relief{};
};
static_assert(sizeof(PlateStyle) == 160);

// The arena warp of the sports-look stage.
struct ArenaWarp {
    float centerX = 960, scaleX = 1, lift = 0, edgeScale = 1, reach = 890, opacity = 1;
};

// The lit engine's surface material: five colour rows with their factors and
// a tail, laid out as LitEngine::material fills it (lit_math.h); the panels
// read the four factors named below.
struct LitMaterial {
    std::array<float, 41> values{};
    static constexpr int firstScalar = 8, innerGlow = 24, outerGlow = 32, tooth = 39;
    float operator[](int i) const { return values[size_t(i)]; }
};
static_assert(sizeof(LitMaterial) == 164);

// The lit panel parameter block: 34 rows of four floats.
using LitPanelBlock = std::array<std::array<float, 4>, 34>;
static_assert(sizeof(LitPanelBlock) == 544);

// The styled plate's optional arguments.
struct StyledPlateExtras {
    float sweepStrength = 0.35f;
    float opacity = 1;
    std::optional<float> sweepPhase;
    bool sweepReversed = false;
    bool tintSweepWithStroke = false;
    std::optional<float> orbitAngle;
    std::optional<float> chamfer;
};

// The rolling digits of a percentage figure, most significant first: each
// position shows a digit and the next one, offset by their roll (−1 … 1, 0
// when standing; the old digit rolls up and out). A higher digit turns only
// while the lower part passes its last unit.
struct RollingGlyph {
    int digit = 0;
    float offset = 0;
};
// Digits shown for a figure: 1 below 9.5, 2 below 99.5, else 3.
int figureDigitCount(double value);
std::vector<std::vector<RollingGlyph>> rollingDigits(double value);

struct Draw {
    using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;

    OverlayEncoder* enc = nullptr;
    std::array<float, 2> size{0, 0};
    float s = 1;
    PSO solid, textured, sdf, shadow, styled;
    std::shared_ptr<TextRenderer> text;
    std::shared_ptr<CardAtlas> atlas;
    std::shared_ptr<OverlayAvatarCache> avatars;
    std::shared_ptr<PlayerCutoutCache> cutouts;
    bool sportsFinish = false;
    bool metalFigures = false;
    std::array<float, 2> typeTravel{0, 0};
    std::array<float, 2> o{0, 0};

    // Surface width / 1920 (landscape) or / 1080 (vertical, height > width).
    static float designScale(float width, float height);

    Point2 toSurface(float x, float y) const { return {x * s + o[0], y * s + o[1]}; }
    OverlayColor sportsColor(OverlayColor c) const;

    void fillDisc(float cx, float cy, float radius, OverlayColor color) const;
    void glow(float cx, float cy, float radius, OverlayColor color, float opacity) const;

    using PlateExtras = StyledPlateExtras;
    // Colours straight RGBA; the glow's alpha is its intensity.
    void styledPlate(float x, float y, float width, float height, float lean, OverlayColor fillTop,
                     OverlayColor fillBottom, float cornerRadius, OverlayColor strokeColor, float strokeWidth,
                     OverlayColor glowColor, float glowRadius, float bevel, float gloss,
                     const PlateExtras& extras = PlateExtras()) const;
    // The block the styled plate binds (exposed for the lit metal variant and tests).
    PlateStyle plateStyle(float width, float height, float lean, OverlayColor fillTop, OverlayColor fillBottom,
                          float cornerRadius, OverlayColor strokeColor, float strokeWidth, OverlayColor glowColor,
                          float glowRadius, float bevel, float gloss, const PlateExtras& extras) const;

    void avatarDisc(const EquityMoments::Seat& player, float cx, float cy, float radius, float opacity) const;
    void playerPortrait(const EquityMoments::Seat& player, std::optional<OverlayColor> glowColor,
                        OverlayColor haloColor, float cx, float footY, float height, float clipY, float opacity,
                        float tilt, float litInputB, float litInputA, bool lit) const;

    // Sports-look stage pieces.
    void warpedBand(float stageOffset, float x0, float x1, float ya, float yb, const std::array<OverlayColor, 4>& c,
                    const ArenaWarp& warp) const;
    void shadedQuad(const std::vector<Point2>& corners, const std::vector<OverlayColor>& colors,
                    float opacity) const;
    void litPanel(const LitMaterial& material, float stageOffset, float x0, float x1, float centerX, float scaleX,
                  float lift, float edgeScale, float reach, float top, float bottom, float turnAngle,
                  float opacity) const;
    void slantedLitPanel(const LitMaterial& material, float x0, float x1, float top, float bottom, float opacity,
                         float slant, float offsetX, float offsetY, float opacityFactor) const;

    // Moment-card pieces (draw_moment_pieces.cpp). A soft shadow of a rounded
    // rectangle centred at (cx, cy) with half extents (halfWidth, halfHeight),
    // on a quad grown by 3σ + 6; the colour is premultiplied.
    void roundedShadow(float cx, float cy, float halfWidth, float halfHeight, float radius, float sigma,
                       OverlayColor color) const;
    // One playing card of the atlas, width × 432/512 tall, squeezed by
    // |cos(π·flip)|; its back from flip 0.5 on. A code that does not parse
    // draws nothing while the face would show.
    void card(const std::string& code, float cx, float cy, float width, float flip, float opacity, float dim) const;
    // A word slammed on as a tilted rubber stamp: lands from 2.6 times its
    // size over 0.2 s and fades in over 0.06 s from elapsed 0.
    void stamp(const std::string& word, float cx, float cy, float size, OverlayColor first, OverlayColor second,
               double elapsed, float opacity) const;

    // A percentage figure: the prefix, the value clamped to 0..100 in rolling
    // digits and "%" at half the size, aligned about x (0 left, 1 centre,
    // 2 right) on the baseline; the leader takes the skin's plate gradient.
    void rollingFigure(int alignment, bool leader, std::uint32_t color, const std::string& prefix, double value,
                       float x, float baselineY, float size, float opacity, float scale, float pop) const;

    // A text sprite (see text_sprites.cpp for the looks).
    std::optional<TextRenderer::CachedGlyph> makeTextSprite(const std::string& text, std::uint32_t color,
                                                            const std::optional<TextRenderer::GlyphGradient>& gradient,
                                                            float size, float letterSpacing, bool makeNow) const;
    // A sprite as a quad of its size in design points with its top-left at (x, y).
    void drawSprite(const TextRenderer::CachedGlyph& glyph, float x, float y, float scale, float opacity) const;

    // One triangle-list draw of inline vertices with a pipeline.
    void emit(const PSO& pipeline, const std::vector<QuadVertex>& vertices,
              const std::shared_ptr<platform::gpu::Texture>& texture = nullptr, const void* fragmentBytes = nullptr,
              size_t fragmentLength = 0) const;

    // The lit quad shared by the lit panels and the lit metal plate.
    struct LitQuad {
        std::array<Point2, 4> corners;  // pixels: TL, TR, BR, BL
        float widthPts = 0, heightPts = 0, kindLane = 1, opacity = 1;
        std::array<std::array<float, 3>, 3> rotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        std::array<float, 3> fourthLanes{0, 0, 0};  // rows 5–7 fourth lanes
        float row4Scalar = 0;
        std::array<std::array<float, 4>, 7> materialRows{};
        std::array<float, 2> lightOffset{0, 0};
        float fringeBase = 0, tooth = 0;
        std::optional<std::array<float, 4>> sweepRow;  // row 17
        bool layoutCheck = true;  // appended to the layout check list when it is on
    };
    // The block of a lit quad, or none when the quad is degenerate.
    std::optional<LitPanelBlock> litBlock(const LitQuad& quad) const;
    bool drawLitQuad(const LitQuad& quad) const;
};

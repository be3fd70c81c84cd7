#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/model/render_state.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/graphics/hand_result_card.h"
#include "overlay/graphics/result_bar.h"
#include "platform/gpu/resources.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using graphics_test::SkinScope;
using graphics_test::Target;
using namespace platform::gpu;

HandResult resultWith(const char* outcome) {
    HandResult result;
    result.outcome = handResultOutcome(nlohmann::json(outcome));
    return result;
}

HandResultWording oneWinner() {
    HandResultWording w;
    w.kicker = {HandResultWording::Piece::format("HAND #%@", "42"), HandResultWording::Piece::label("HOLD'EM")};
    w.badge = "WINNER";
    w.names = {"ada"};
    w.pot = 12500;
    w.hand = "Full House";
    w.hole = {"As", "Ad"};
    return w;
}

// The renderer's sports board pipeline draws the plates; the tests stand in a
// plain one that fills the plate colour (fragment block 1) times the vertex colour.
constexpr const char* kStandInPlate = R"GLSL(
#ifdef FC_VERTEX
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColor;
layout(std140, binding = FC_VERTEX_BUFFER_1) uniform SurfaceSizeBlock { vec2 surfaceSize; } fcSurface;
out vec2 vUV;
out vec4 vColor;
void standInVertex() {
    gl_Position = vec4(inPosition.x / fcSurface.surfaceSize.x * 2.0 - 1.0,
                       1.0 - inPosition.y / fcSurface.surfaceSize.y * 2.0, 0.0, 1.0);
    vUV = inUV;
    vColor = inColor;
}
#endif
#ifdef FC_FRAGMENT
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
layout(std140, binding = FC_BUFFER_1) uniform PlateColorBlock { vec4 color; } fcPlate;
void standInPlateFragment() { fragColor = vec4(fcPlate.color.rgb * fcPlate.color.a, fcPlate.color.a) * vColor; }
#endif
)GLSL";

ResultFrameCanvas::PSO standInPlatePipeline(const Target& target) {
    auto library = target.ctx->device->makeLibrary(kStandInPlate);
    if (!library.ok()) return nullptr;
    RenderPipelineDescriptor d;
    d.label = "standInPlate";
    d.vertexFunction = (*library)->makeFunction("standInVertex");
    d.fragmentFunction = (*library)->makeFunction("standInPlateFragment");
    d.vertexLayout = {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
    d.colorAttachment = overlay::board::premultipliedBlendAttachment(target.ctx->pixelFormat);
    auto made = target.ctx->device->makeRenderPipelineState(d);
    return made.ok() ? *made : nullptr;
}

// An atlas of plain white cells: every card face reads white.
std::shared_ptr<CardAtlas> whiteAtlas(const Target& target) {
    auto atlas = std::make_shared<CardAtlas>();
    auto texture = target.ctx->device->makeTexture({PixelFormat::bgra8Unorm, 8, 8, 1, textureUsageShaderRead, "white"});
    if (!texture.ok()) return nullptr;
    std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    (*texture)->replaceRegion({{0, 0}, {8, 8, 1}}, 0, white.data(), 8 * 4);
    atlas->texture = *texture;
    atlas->atlasSize = {6656, 2560};
    return atlas;
}

struct Recorder {
    std::unique_ptr<Target> target;
    std::unique_ptr<RecordingOverlayEncoder> enc;
    ResultFrameCanvas canvas;
    bool make(float width, float height) {
        target = Target::make();
        if (!target) return false;
        enc = std::make_unique<RecordingOverlayEncoder>(target->ctx->device, RecordingOverlayEncoder::PipelineSet{},
                                                        width, height);
        canvas = {enc.get(), {width, height}, target->solid, target->textured, 1};
        return true;
    }
    std::vector<std::array<float, 8>> vertices(const OverlayDraw& draw) const {
        const auto& bytes = draw.vertexBytes.at(0);
        std::vector<std::array<float, 8>> v(bytes.size() / 32);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    }
    template <class T>
    T fragment(const OverlayDraw& draw, uint32_t index) const {
        T value{};
        const auto& bytes = draw.fragmentBytes.at(index);
        EXPECT_EQ(bytes.size(), sizeof value);
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
        return value;
    }
};

TEST(HandResultCard, Geometry) {
    Animator::ResultFrameDraw shown;
    shown.age = 5;
    HandResultWording w = oneWinner();
    EXPECT_FLOAT_EQ(handResultCardLayout(w, shown, 1, 1920, 1).width, 612);
    EXPECT_FLOAT_EQ(handResultCardLayout(w, shown, 1, 600, 1).width, 492);  // narrow: width - 108 s
    w.names = {"ada", "bo"};
    EXPECT_FLOAT_EQ(handResultCardLayout(w, shown, 1, 1920, 1).width, 825);
    w.names = {"ada"};
    w.segments = {{}};
    EXPECT_FLOAT_EQ(handResultCardLayout(w, shown, 1, 3840, 2).width, 2240);  // segments: 1120 even with one name

    auto l = handResultCardLayout(w, shown, 1, 3840, 2);
    EXPECT_FLOAT_EQ(l.x, 108);  // slid 54 s in
    EXPECT_FLOAT_EQ(l.alpha, 1);
    Animator::ResultFrameDraw fresh;
    fresh.age = 0;
    fresh.opacity = 0.5f;
    l = handResultCardLayout(w, fresh, 1, 1920, 1);
    EXPECT_EQ(l.alpha, 0);
    EXPECT_FLOAT_EQ(l.x, -38);  // -76 (1 - opacity) s

    RenderState st;
    EXPECT_EQ(handResultCardTitle(w, st), "WINNER");
    st.tournamentEnabled = st.tournamentTitleEnabled = true;
    st.tournamentName = " sunday major ";
    EXPECT_EQ(handResultCardTitle(w, st), "WINNER  /  SUNDAY MAJOR");
}

TEST(HandResultCard, PlatesFacesAndSegmentCells) {
    Recorder r;
    if (!r.make(1920, 1080)) GTEST_SKIP() << "no GPU context could be made";
    HandResultWording w = oneWinner();
    w.segments = {{{"MAIN POT"}, {"ada"}, "Flush", false}, {{"SIDE POT"}, {}, "", false}, {{}, {"bo"}, "", false}};
    Animator::ResultFrameDraw frame;
    frame.age = 1;
    frame.contentAge = 2;
    RenderState st;
    auto plate = r.target->sdf;  // any pipeline object stands for the sports board pipeline here
    drawHandResultCard(w, st, frame, *r.target->text, r.canvas, plate, 1, 12.0);

    std::vector<const OverlayDraw*> plates, cells;
    int sprites = 0;
    for (const auto& d : r.enc->draws) {
        if (d.pipeline == plate) plates.push_back(&d);
        if (d.pipeline == r.target->textured) ++sprites;
        if (d.pipeline == r.target->solid) {
            auto v = r.vertices(d);
            if (v.size() == 6 && v[0][1] == 131) cells.push_back(&d);
        }
    }
    ASSERT_EQ(plates.size(), 2u);
    const float x = 54, x2 = 54 + 1120;
    using V4 = std::array<float, 4>;
    EXPECT_EQ(r.fragment<V4>(*plates[0], 0), (V4{26, 0.5f, 1, 0}));  // 12 s into the 8 s sweep
    EXPECT_EQ(r.fragment<V4>(*plates[0], 1), (V4{0.12f, 0.21f, 0.33f, 1}));
    EXPECT_EQ(r.fragment<V4>(*plates[0], 2), (V4{(x + x2 - 182) / 2, 78, (x2 - 182 - x) / 2, 41}));
    EXPECT_EQ(r.fragment<float>(*plates[0], 3), 4);
    EXPECT_EQ((r.fragment<std::array<V4, 3>>(*plates[0], 4)[2]), (V4{0.12f, 0.21f, 0.33f, 1}));
    EXPECT_EQ(r.fragment<V4>(*plates[1], 2), (V4{x2 - 90, 78, 90, 41}));
    EXPECT_EQ(r.vertices(*plates[0])[0][7], 1);  // vertex colour (a, a, a, a)

    // Three cells of a third of the card, each 1 s narrower than its pitch.
    ASSERT_EQ(cells.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto v = r.vertices(*cells[i]);
        EXPECT_NEAR(v[0][0], x + float(i) * 1120 / 3, 1e-3);
        EXPECT_NEAR(v[1][0] - v[0][0], 1120 / 3.0f - 1, 1e-3);
    }
    // Title, names, POT, amount and three cell texts.
    EXPECT_EQ(sprites, 7);

    // Before the texts' delays only the slab is drawn; the lower face sits under the card.
    r.enc->draws.clear();
    frame.contentAge = 0;
    drawHandResultCard(w, st, frame, *r.target->text, r.canvas, nullptr, 1, 0);
    ASSERT_EQ(r.enc->draws.size(), 2u);  // the two faces, no plates without a pipeline
    auto lower = r.vertices(r.enc->draws[0]);
    EXPECT_EQ(lower[0][1], 119);
    EXPECT_EQ(lower[4][0], x2 + 8);
    EXPECT_EQ(lower[4][1], 128);
}

TEST(ResultBar, OutcomeColours) {
    const auto& p = SkinSheet::standard().finalResults;
    using O = HandResult::Outcome;
    EXPECT_EQ(resultBarColors(O::chop, p).first, p.accent);
    EXPECT_EQ(resultBarColors(O::split, p).second, p.accentFade);
    for (O o : {O::win, O::uncontested, O::cancelled, O::waiting}) {
        EXPECT_EQ(resultBarColors(o, p).first, p.gold);
        EXPECT_EQ(resultBarColors(o, p).second, p.goldDeep);
    }
    EXPECT_EQ(resultAvatarRing(O::chop, 0, p), p.accent);
    EXPECT_EQ(resultAvatarRing(O::split, 0, p), p.gold);
    EXPECT_EQ(resultAvatarRing(O::win, 0, p), p.gold);
    EXPECT_EQ(resultAvatarRing(O::win, 1, p), p.accent);
    EXPECT_EQ(resultAvatarRing(O::win, 2, p), p.accent);

    HandResultWording::Segment bare{{"RUN 2"}, {}, "", false};
    HandResultWording::Segment low{{}, {"ada"}, "8-5-3-2-A", true};
    HandResultWording::Segment high{{"MAIN POT", "HIGH"}, {"ada", "bo"}, "Flush", false};
    const auto runs = resultSegmentItems({bare, low, high}, p);
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[0][1].text.text, "\u2014");  // no names: a dash
    EXPECT_EQ(runs[0][1].gap, 12);
    ASSERT_EQ(runs[1].size(), 2u);
    EXPECT_EQ(runs[1][0].gap, 0);  // names first when there is no label
    EXPECT_EQ(runs[1][1].text.text, "\u00B7 8-5-3-2-A");  // a low hand stays as it is
    EXPECT_EQ(runs[2][0].text.text, "MAIN POT HIGH");
    EXPECT_EQ(runs[2][0].text.color, p.labelText);
    EXPECT_EQ(runs[2][1].text.text, "ADA & BO");
    EXPECT_EQ(runs[2][2].text.text, "\u00B7 FLUSH");
    EXPECT_EQ(runs[2][2].text.color, p.goldText);
}

TEST(ResultBar, AvatarsThirdLineAndHoleCards) {
    Recorder r;
    if (!r.make(1080, 1920)) GTEST_SKIP() << "no GPU context could be made";
    auto atlas = whiteAtlas(*r.target);
    ASSERT_TRUE(atlas);
    const auto& palette = SkinSheet::standard().finalResults;
    auto count = [&](auto predicate) {
        return std::count_if(r.enc->draws.begin(), r.enc->draws.end(), predicate);
    };
    auto cardDraws = [&] {
        return count([&](const OverlayDraw& d) {
            return d.pipeline == r.target->textured && d.textures.count(0) && d.textures.at(0) == atlas->texture;
        });
    };
    auto fans = [&] { return count([&](const OverlayDraw& d) { return d.count == 72; }); };
    const FrameRect bar{40, 300, 1000, 160};

    // A win: side band in gold, hand and two hole cards on the third line.
    HandResultWording w = oneWinner();
    drawResultBar(w, resultWith("win"), palette, *r.target->text, r.canvas, atlas.get(), nullptr, bar, 1);
    EXPECT_EQ(cardDraws(), 2);
    EXPECT_EQ(fans(), 2);  // ring and disc of one avatar
    bool band = false;
    for (const auto& d : r.enc->draws) {
        auto v = r.vertices(d);
        if (v.size() == 6 && v[0][0] == 40 && v[1][0] == 47 && v[2][1] == 460) {
            band = true;
            EXPECT_EQ((OverlayColor{v[0][4], v[0][5], v[0][6], v[0][7]}), palette.gold);
        }
    }
    EXPECT_TRUE(band);

    // Four winners: three avatars. A note beats the hand: no hole cards.
    r.enc->draws.clear();
    w.names = {"ada", "bo", "cy", "di"};
    w.note = "NO SHOWDOWN";
    drawResultBar(w, resultWith("chop"), palette, *r.target->text, r.canvas, atlas.get(), nullptr, bar, 1);
    EXPECT_EQ(fans(), 6);
    EXPECT_EQ(cardDraws(), 0);

    // Five hole cards that do not fit before the right limit: none.
    r.enc->draws.clear();
    w.note.clear();
    w.hole = {"As", "Ks", "Qs", "Js", "Ts"};
    drawResultBar(w, resultWith("win"), palette, *r.target->text, r.canvas, atlas.get(), nullptr,
                  {40, 300, 520, 160}, 1);
    EXPECT_EQ(cardDraws(), 0);
    // Unreadable codes are dropped; the rest stay centred in the reserved room.
    r.enc->draws.clear();
    w.names = {"ada"};
    w.hole = {"As", "??", "Kd"};
    drawResultBar(w, resultWith("win"), palette, *r.target->text, r.canvas, atlas.get(), nullptr, bar, 1);
    EXPECT_EQ(cardDraws(), 2);
    // Long names and a long note stay inside the bar: the names end before
    // the pot label, the note at the right limit (R = 1010).
    r.enc->draws.clear();
    w.names = {"alexandria ocasio", "bartholomew", "cornelius vanderbilt"};
    w.note = "A VERY LONG NOTE THAT WOULD RUN WELL PAST THE END OF THE BAR IF NOTHING CUT IT";
    drawResultBar(w, resultWith("win"), palette, *r.target->text, r.canvas, atlas.get(), nullptr, bar, 1);
    for (const auto& d : r.enc->draws) {
        if (d.pipeline == r.target->textured) {
            EXPECT_LE(r.vertices(d)[1][0], 1010 + 16) << "a text runs off the bar";
        }
    }
    w.note.clear();
    // No atlas: no cards, nothing else missing.
    r.enc->draws.clear();
    drawResultBar(w, resultWith("win"), palette, *r.target->text, r.canvas, nullptr, nullptr, bar, 1);
    EXPECT_EQ(cardDraws(), 0);
    EXPECT_GT(r.enc->draws.size(), 8u);
}

// Pixels near an opaque colour (premultiplied floats), BGRA image.
int countNear(const platform::image::BgraImage& image, OverlayColor c, int x0, int y0, int x1, int y1,
              int tolerance = 24) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) {
            const auto p = overlay_test::pixel(image, x, y);
            n += std::abs(p[2] - int(std::lround(c.r * 255))) <= tolerance &&
                 std::abs(p[1] - int(std::lround(c.g * 255))) <= tolerance &&
                 std::abs(p[0] - int(std::lround(c.b * 255))) <= tolerance;
        }
    return n;
}
int countBright(const platform::image::BgraImage& image, int x0, int y0, int x1, int y1, int floor = 215) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto p = overlay_test::pixel(image, x, y);
            n += p[0] > floor && p[1] > floor && p[2] > floor;
        }
    return n;
}

void waitForText(Target& target) {
    for (int i = 0; i < 500 && target.text->hasPendingWork(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(ResultFrames, RenderTheCardPerSkin) {
    auto target = Target::make();  // 640 × 360 shown, drawn at 1280 × 720
    if (!target) GTEST_SKIP() << "no GPU context could be made: the card cannot be rendered";
    auto plate = standInPlatePipeline(*target);
    ASSERT_TRUE(plate) << "the stand-in plate pipeline did not compile";
    HandResultWording w = oneWinner();
    w.names = {"ada lovelace", "bo"};
    w.segments = {{{"MAIN POT"}, {"ada lovelace"}, "", false}, {{"SIDE POT"}, {"bo"}, "", false}};
    RenderState st;
    st.tournamentEnabled = st.tournamentTitleEnabled = true;
    st.tournamentName = "sunday major";
    Animator::ResultFrameDraw frame;
    frame.age = 2;
    frame.contentAge = 2;
    const float s = 1280 / 1920.0f;
    for (OverlaySkin skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        SkinScope scope(skin);
        const std::string name(skin.name());
        auto scene = [&](Draw& d) {
            ResultFrameCanvas canvas{d.enc, d.size, d.solid, d.textured, 1};
            drawHandResultCard(w, st, frame, *target->text, canvas, plate, s, 3.0);
        };
        target->render(scene);
        waitForText(*target);
        auto image = target->render(scene);
        overlay_test::savePng(image, "result_card_" + name + ".png");
        // The card spans (54 … 54 + 1120) s by (37 … 119) s; shown at half the drawn size.
        const int left = int(54 * s / 2), right = int((54 + 1120) * s / 2), top = int(37 * s / 2) + 1,
                  bottom = int(119 * s / 2);
        // The name plate's navy fills most of the card away from the texts.
        EXPECT_GT(countNear(image, {0.12f, 0.21f, 0.33f, 1}, left, top, right, bottom, 10),
                  (right - left) * (bottom - top) / 2)
            << name;
        // The names are white text on the plate; the lower face is lit below the card.
        EXPECT_GT(countBright(image, left + 5, int(75 * s / 2), left + 150, int(103 * s / 2)), 60) << name;
        EXPECT_GT(countNear(image, {0.32f, 0.41f, 0.53f, 1}, left, bottom, right, bottom + 2, 40), 100) << name;
        // The segment strip's cells sit under the card, with their texts.
        EXPECT_GT(countBright(image, left, int(135 * s / 2), right, int(163 * s / 2), 200), 30) << name;
        // Nothing is drawn to the right of the card's side face.
        EXPECT_EQ(countNear(image, {0.06f, 0.08f, 0.1f, 1}, right + 6, 0, 640, 100, 3), (640 - right - 6) * 100)
            << name;
    }
}

TEST(ResultFrames, RenderTheResultBarPerSkin) {
    auto target = Target::make(360, 640);  // portrait, drawn at 720 × 1280
    if (!target) GTEST_SKIP() << "no GPU context could be made: the result bar cannot be rendered";
    auto atlas = whiteAtlas(*target);
    ASSERT_TRUE(atlas);
    const float s = 720 / 1080.0f;
    const FrameRect winBar{40 * s, 300 * s, 1000 * s, 160 * s}, chopBar{40 * s, 520 * s, 1000 * s, 160 * s};
    HandResultWording split = oneWinner();
    split.badge = "SPLIT POT";
    split.names = {"ada", "bo", "cy"};
    HandResultWording chop;
    chop.kicker = {HandResultWording::Piece::text("HAND #43")};
    chop.badge = "CHOP";
    chop.names = {"di", "ed"};
    chop.pot = 800;
    chop.segments = {{{"HIGH"}, {"di"}, "Straight", false}, {{"LOW"}, {}, "", false}};
    std::map<std::string, platform::image::BgraImage> images;
    for (OverlaySkin skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        SkinScope scope(skin);
        const std::string name(skin.name());
        const auto& palette = SkinTheme::current().sheet.finalResults;
        auto scene = [&](Draw& d) {
            ResultFrameCanvas canvas{d.enc, d.size, d.solid, d.textured, 1};
            drawResultBar(split, resultWith("split"), palette, *target->text, canvas, atlas.get(), nullptr, winBar, s);
            drawResultBar(chop, resultWith("chop"), palette, *target->text, canvas, atlas.get(), nullptr, chopBar, s);
        };
        target->render(scene);
        waitForText(*target);
        auto image = target->render(scene);
        overlay_test::savePng(image, "result_bar_" + name + ".png");
        images[name] = image;
        auto half = [](float v) { return int(v / 2); };
        const int x0 = half(winBar.x), x1 = half(winBar.x + winBar.width), y0 = half(winBar.y),
                  y1 = half(winBar.y + winBar.height);
        // The skin's accent: side band and badge chip of the split pot.
        EXPECT_GT(countNear(image, palette.accent, x0, y0, x1, y1), 60) << name;
        // Its gold: the first avatar's ring (and the pot amount).
        EXPECT_GT(countNear(image, palette.gold, x0, y0, x1, y1), 40) << name;
        // The names in white on line two; the two hole cards in white on line three.
        EXPECT_GT(countBright(image, x0 + half(150 * s), half(winBar.y + 65 * s), x1, half(winBar.y + 95 * s)), 60)
            << name;
        EXPECT_GT(countBright(image, x0, half(winBar.y + 112 * s), x1, half(winBar.y + 138 * s), 245), 80) << name;
        // The chop bar's segment line draws texts.
        EXPECT_GT(countBright(image, x0, half(chopBar.y + 112 * s), x1, half(chopBar.y + 138 * s), 200), 8) << name;
        // Outside the bars the target stays clear.
        EXPECT_EQ(countNear(image, {0.06f, 0.08f, 0.1f, 1}, 0, 0, 360, y0 - 2, 3), 360 * (y0 - 2)) << name;
    }
    // The skins colour the bar differently.
    EXPECT_NE(overlay_test::pixel(images["standard"], int(winBar.x / 2) + 1, int(winBar.y / 2) + 8),
              overlay_test::pixel(images["halloween"], int(winBar.x / 2) + 1, int(winBar.y / 2) + 8));
}

}  // namespace

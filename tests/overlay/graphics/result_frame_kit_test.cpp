#include "overlay/graphics/result_frame_kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "core/model/render_state.h"
#include "overlay/moments/overlay_language.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using graphics_test::Target;

TEST(ResultFrameKit, FlickerMirrorAndSpans) {
    struct Case {
        double t;
        float level;
    } cases[] = {{-0.01, 0}, {0, 0.85f}, {0.044, 0.85f}, {0.045, 0.12f}, {0.1, 0.65f}, {0.2, 1.0f},
                 {0.25, 0.55f}, {0.3, 1.0f}, {0.315, 1}, {0.4, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(flickerLevel(0, c.t), c.level) << c.t;
    EXPECT_FLOAT_EQ(flickerLevel(10, 10.1), 0.65f);
    EXPECT_FLOAT_EQ(flickerLevel(10, 9.9), 0);

    const auto mirrored = mirrorPointsX({{10, 5}, {300, 7}}, 1080);
    EXPECT_EQ(mirrored, (std::vector<FramePoint>{{1070, 5}, {780, 7}}));
    const auto span = scaleSpanX({10, 1}, {20, 2}, 3, -4, 2);
    EXPECT_EQ(span[0], (FramePoint{23, 1}));
    EXPECT_EQ(span[1], (FramePoint{36, 2}));
}

TEST(ResultFrameKit, Wording) {
    HandResult::Player p;
    p.hands = {"Two Pair", "Two Pair"};
    EXPECT_EQ(playerHandLabel(p), "TWO PAIR");
    p.hands = {"Flush", "Straight"};
    EXPECT_EQ(playerHandLabel(p), "FLUSH / STRAIGHT");
    p.lows = {"", "8-5-3-2-A"};
    EXPECT_EQ(playerHandLabel(p), "FLUSH / STRAIGHT \u00B7 8-5-3-2-A");
    p.hands.clear();
    EXPECT_EQ(playerHandLabel(p), "8-5-3-2-A");
    EXPECT_EQ(playerHandLabel(HandResult::Player{}), "");

    using Piece = HandResultWording::Piece;
    const std::vector<Piece> kicker{Piece::format("HAND #%@", "42"), Piece::label("BOMB POT"), Piece::text("1/2")};
    EXPECT_EQ(joinWordingPieces(kicker), "HAND #42  \u00B7  BOMB POT  \u00B7  1/2");
    EXPECT_EQ(joinLocalized({"WINNER", "CHOP"}), "WINNER \u00B7 CHOP");
    // Labels and formats go through the overlay language; texts do not.
    OverlayLanguage::setTable("de", {{"BOMB POT", "BOMBENPOT"}, {"HAND #%@", "HAND NR. %@ (%@)"}});
    OverlayLanguage::setCurrent("de");
    EXPECT_EQ(joinWordingPieces({Piece::format("HAND #%@", "7"), Piece::label("BOMB POT"), Piece::text("BOMB POT")}),
              "HAND NR. 7 (7)  \u00B7  BOMBENPOT  \u00B7  BOMB POT");
    OverlayLanguage::setCurrent("en");

    EXPECT_EQ(joinResultNames({}), "");
    EXPECT_EQ(joinResultNames({"ada"}), "ADA");
    EXPECT_EQ(joinResultNames({"ada", "bo"}), "ADA & BO");
    EXPECT_EQ(joinResultNames({"ada", "bo", "cy", "di"}), "ADA, BO, CY & DI");

    const auto kept = filterKeptEntries({{"a", "1", false}, {"b", "2", true}, {"c", "3", false}}, {"a", "b"});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "b");
    EXPECT_EQ(kept[1].name, "c");
}

TEST(ResultFrameKit, OutcomeOfAResult) {
    auto outcome = [](const char* json) {
        return handResultOutcome(nlohmann::json::parse(json).value("outcome", nlohmann::json()));
    };
    EXPECT_EQ(outcome(R"({"outcome":"chop"})"), HandResult::Outcome::chop);
    EXPECT_EQ(outcome(R"({"outcome":"none"})"), HandResult::Outcome::waiting);
    EXPECT_EQ(outcome(R"({"outcome":"waiting"})"), HandResult::Outcome::win);  // not a raw value
    EXPECT_EQ(outcome(R"({"outcome":3})"), HandResult::Outcome::win);
    EXPECT_EQ(outcome(R"({})"), HandResult::Outcome::win);
}

TEST(ResultFrameKit, ValuesForTheRenderer) {
    EXPECT_EQ(resultFrameInsets(true, 1920, 1080), (std::array<float, 4>{174, 70, 0, 174}));
    EXPECT_EQ(resultFrameInsets(true, 1080, 1920), (std::array<float, 4>{174, 290, 0, 174}));
    EXPECT_EQ(resultFrameInsets(false, 3840, 2160), (std::array<float, 4>{444, 376, 0, 300}));
    EXPECT_EQ(resultFrameInsets(false, 540, 960), (std::array<float, 4>{203, 158, 88, 0}));

    RenderState st;
    st.tournamentName = "  sunday major \n";
    EXPECT_FALSE(resultTournamentTitle(st));
    st.tournamentEnabled = st.tournamentTitleEnabled = true;
    st.tournamentBuyIn = 1100;
    st.tournamentKind = "bounty";
    auto title = resultTournamentTitle(st);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name, "SUNDAY MAJOR");
    EXPECT_EQ(title->tag, "$1.1K  BOUNTY");

    auto seat = [](std::string name, double stack) {
        SeatInfo s;
        s.name = std::move(name);
        s.stack = stack;
        return s;
    };
    RenderState cash;
    cash.seats = {seat("ada", 500), seat("  ", 900), seat("bo", -50), seat("cy", 250.5)};
    EXPECT_EQ(chipsInPlay(cash), 750.5);
    cash.tournamentEnabled = true;
    EXPECT_FALSE(chipsInPlay(cash));
    RenderState empty;
    empty.seats.push_back(seat("ada", 0));
    EXPECT_FALSE(chipsInPlay(empty));
}

// Canvas draws recorded without a GPU pass.
struct RecordingCanvas {
    std::unique_ptr<Target> target;
    std::unique_ptr<RecordingOverlayEncoder> enc;
    ResultFrameCanvas canvas;
    bool make() {
        target = Target::make();
        if (!target) return false;
        enc = std::make_unique<RecordingOverlayEncoder>(target->ctx->device, RecordingOverlayEncoder::PipelineSet{},
                                                        1920, 1080);
        canvas.encoder = enc.get();
        canvas.size = {1920, 1080};
        canvas.solid = target->solid;
        canvas.textured = target->textured;
        return true;
    }
    std::vector<std::array<float, 8>> vertices(size_t draw) const {
        const auto& bytes = enc->draws.at(draw).vertexBytes.at(0);
        std::vector<std::array<float, 8>> v(bytes.size() / 32);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    }
};

TEST(ResultFrameKit, CanvasQuadsAndTraces) {
    RecordingCanvas r;
    if (!r.make()) GTEST_SKIP() << "no GPU context could be made";
    r.canvas.opacity = 0.5f;
    r.canvas.fillHorizontalGradient({10, 20, 0, 5}, {1, 0, 0, 1}, {0, 1, 0, 1});
    r.canvas.fillVerticalGradient({10, 20, 5, -1}, {1, 0, 0, 1}, {0, 1, 0, 1});
    EXPECT_TRUE(r.enc->draws.empty());
    r.canvas.fillHorizontalGradient({10, 20, 100, 50}, {1, 0, 0, 1}, {0, 1, 0, 1});
    r.canvas.fillHorizontalGradient({10, 20, 100, 50}, {1, 0, 0, 1}, {0, 1, 0, 1}, true);
    r.canvas.fillVerticalGradient({10, 20, 100, 50}, {1, 0, 0, 1}, {0, 0, 1, 1});
    ASSERT_EQ(r.enc->draws.size(), 3u);
    auto v = r.vertices(0);
    ASSERT_EQ(v.size(), 6u);
    // TL, TR, BL, TR, BR, BL.
    EXPECT_EQ((std::array<float, 2>{v[0][0], v[0][1]}), (std::array<float, 2>{10, 20}));
    EXPECT_EQ((std::array<float, 2>{v[4][0], v[4][1]}), (std::array<float, 2>{110, 70}));
    EXPECT_EQ((std::array<float, 4>{v[0][4], v[0][5], v[0][6], v[0][7]}), (std::array<float, 4>{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ((std::array<float, 4>{v[1][4], v[1][5], v[1][6], v[1][7]}), (std::array<float, 4>{0, 0.5f, 0, 0.5f}));
    EXPECT_EQ(r.vertices(1)[1][4], 0.5f);  // one colour: the right takes the left colour
    EXPECT_EQ(r.vertices(2)[2][6], 0.5f);  // bottom-left takes the bottom colour
    EXPECT_EQ(r.vertices(2)[1][4], 0.5f);  // top-right the top colour
    const auto& size = r.enc->draws[0].vertexBytes.at(1);
    ASSERT_EQ(size.size(), 8u);

    // Traces: nothing for one point or no progress.
    r.enc->draws.clear();
    drawTracePolyline({{0, 0}}, 1, {1, 1, 1, 1}, {0, 0, 0, 1}, true, 2, 1, 1, r.canvas);
    drawTracePolyline({{0, 0}, {100, 0}}, 0, {1, 1, 1, 1}, {0, 0, 0, 1}, true, 2, 1, 1, r.canvas);
    EXPECT_TRUE(r.enc->draws.empty());
    // Half of two equal segments: the first segment only, per layer, without an extension past its end.
    drawTracePolyline({{100, 100}, {200, 100}, {200, 200}}, 0.5f, {1, 0, 0, 1}, {0, 0, 1, 1}, false, 2, 1.5f, 0.5f,
                      r.canvas);
    ASSERT_EQ(r.enc->draws.size(), 3u);
    const float widths[] = {5, 2.4f, 1};
    for (size_t i = 0; i < 3; ++i) {
        const auto q = r.vertices(i);
        const float half = widths[i] * 2 * 1.5f * 0.5f;
        EXPECT_NEAR(q[0][0], 100 - half, 1e-4) << i;  // begins half a thickness early
        EXPECT_NEAR(q[1][0], 200, 1e-4) << i;         // ends at the drawn part
        EXPECT_NEAR(std::fabs(q[0][1] - q[2][1]), 2 * half, 1e-4) << i;
    }
    auto core = r.vertices(2)[0];
    EXPECT_NEAR(core[4], 0.45f * 0.5f, 1e-6);  // 0.45 base + 0.55 second, times the opacity
    EXPECT_NEAR(core[6], 0.55f * 0.5f, 1e-6);
    EXPECT_NEAR(r.vertices(0)[0][4], 0.1f * 0.5f, 1e-6);
    // The whole length: the first segment now overlaps the joint.
    r.enc->draws.clear();
    drawTracePolyline({{100, 100}, {200, 100}, {200, 200}}, 2, {1, 0, 0, 1}, {0, 0, 1, 1}, true, 2, 1, 1, r.canvas);
    ASSERT_EQ(r.enc->draws.size(), 6u);
    EXPECT_NEAR(r.vertices(0)[1][0], 205, 1e-4);
}

TEST(ResultFrameKit, FitsShrinksThenCuts) {
    auto target = Target::make();
    if (!target) GTEST_SKIP() << "no GPU context could be made";
    TextRenderer& text = *target->text;
    const std::string words = "THE QUICK BROWN FOX JUMPS";
    EXPECT_FALSE(fitTextSprite(words, 0xFFFFFFFF, 30, 1, 0, 1, text));

    auto full = fitTextSprite(words, 0xFFFFFFFF, 30, 1, 10000, 2, text);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->key.text, words);
    EXPECT_EQ(full->key.fontSize, 60);  // size times scale
    EXPECT_EQ(full->key.letterSpacing, 2);
    EXPECT_TRUE(full->key.bold);
    EXPECT_EQ(full->key.shadowColor, 0x99000000u);
    EXPECT_EQ(full->key.shadowOffsetY, 2);
    EXPECT_EQ(full->key.shadowBlur, 4);
    const float width = visibleWidth(text, *full);
    EXPECT_GT(width, 100);
    EXPECT_NEAR(full->glyph.width, width + 2 * shadowMargin(text, *full), 1e-3);

    // Shrunk to fit, never cut. Glyph widths are whole raster pixels, so a
    // text shrunk to exactly the room may come out a hair wider and be cut:
    // over a few rooms some must shrink whole, and whatever comes back fits.
    int whole = 0;
    for (float share : {0.8f, 0.82f, 0.84f, 0.86f, 0.88f, 0.9f, 0.92f}) {
        auto shrunk = fitTextSprite(words, 0xFFFFFFFF, 30, 1, width * share, 2, text);
        ASSERT_TRUE(shrunk);
        EXPECT_LE(visibleWidth(text, *shrunk), width * share) << share;
        EXPECT_LT(shrunk->key.fontSize, 60);
        EXPECT_GE(shrunk->key.fontSize, 42 - 1e-4);
        if (shrunk->key.text == words) {
            ++whole;
            EXPECT_NEAR(shrunk->key.letterSpacing, shrunk->key.fontSize / 30, 1e-4);  // spacing scales with the size
        }
    }
    EXPECT_GE(whole, 2);

    // Too long even at 70 %: cut with an ellipsis at 70 %, no blank before it.
    auto cut = fitTextSprite(words, 0xFFFFFFFF, 30, 1, width * 0.4f, 2, text);
    ASSERT_TRUE(cut);
    EXPECT_NEAR(cut->key.fontSize, 42, 1e-4);
    EXPECT_NEAR(cut->key.letterSpacing, 1.4, 1e-4);
    const std::string ellipsis = "\u2026";
    ASSERT_GT(cut->key.text.size(), ellipsis.size());
    EXPECT_EQ(cut->key.text.substr(cut->key.text.size() - ellipsis.size()), ellipsis);
    EXPECT_NE(cut->key.text[cut->key.text.size() - ellipsis.size() - 1], ' ');
    EXPECT_EQ(words.rfind(cut->key.text.substr(0, cut->key.text.size() - ellipsis.size()), 0), 0u);
    EXPECT_LE(visibleWidth(text, *cut), width * 0.4f);
    // Not even one character fits: the whole text at the shrunk size.
    auto uncut = fitTextSprite(words, 0xFFFFFFFF, 30, 1, 2, 2, text);
    ASSERT_TRUE(uncut);
    EXPECT_EQ(uncut->key.text, words);
    EXPECT_NEAR(uncut->key.fontSize, 42, 1e-4);

    // Run widths: a gap before every item but the first; the last item's width.
    const auto one = measureTextRun({{"AB", 0xFFFFFFFF, 20, 0}}, text, 1, 1, 0);
    const auto two = measureTextRun({{"AB", 0xFFFFFFFF, 20, 0}, {"AB", 0xFFFFFFFF, 20, 0}}, text, 1, 1, 7);
    EXPECT_GT(one.total, 0);
    EXPECT_NEAR(two.total, 2 * one.total + 7, 1e-3);
    EXPECT_NEAR(two.last, one.total, 1e-3);
    const auto scaled = measureTextRun({{"AB", 0xFFFFFFFF, 10, 0}}, text, 2, 1, 0);
    EXPECT_NEAR(scaled.total, one.total, 1e-3);
}

}  // namespace

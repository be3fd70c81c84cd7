#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/graphics/event_title.h"
#include "overlay/graphics/outs_strip_vertical.h"
#include "overlay/graphics/seat_grids.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using namespace OutsStrip;

SeatInfo liveSeat(long long id, double win, std::string name = "") {
    SeatInfo s;
    s.seatId = id;
    s.name = name.empty() ? "p" + std::to_string(id) : name;
    s.inHand = true;
    s.cards = {"As", "Kd"};
    s.winPercentage = win;
    return s;
}

OutsTimeline::Strip strip(long long seat, std::vector<std::string> outs, double shownAt,
                          std::optional<double> hiddenAt = std::nullopt, std::vector<std::string> chop = {}) {
    OutsTimeline::Strip s;
    s.entry.seat.seatId = seat;
    s.entry.seat.outs = std::move(outs);
    s.entry.seat.chop = std::move(chop);
    s.entry.street = "flop";
    s.shownAt = shownAt;
    s.hiddenAt = hiddenAt;
    return s;
}

TEST(OutsStripFeed, TimelineGetsTheBoardsTheirCountsAndTheHandsLiveness) {
    RenderState state;
    state.handPhase = "flop";
    state.board = {"As", "Kd", "7c", "", ""};
    OutsPayload outs;
    outs.seats.push_back({4, {"Qh"}, {}});
    state.outs = outs;
    OutsTimeline timeline;
    feedOutsTimeline(state, 10, timeline);
    EXPECT_EQ(timeline.lastBoardCounts, (std::vector<int>{3}));
    EXPECT_EQ(timeline.lastBoards, (std::vector<std::vector<std::string>>{state.board}));
    ASSERT_EQ(timeline.current.count(4), 1u);

    // Two boards are counted each; between hands the payload is not taken.
    state.boards = {{"As", "Kd", "7c", "2h", ""}, {"As", "Kd", "7c", "", ""}};
    state.handPhase = "waiting";
    feedOutsTimeline(state, 11, timeline);
    EXPECT_EQ(timeline.lastBoardCounts, (std::vector<int>{4, 3}));
    EXPECT_TRUE(timeline.current.empty());
}

TEST(OutsStripSeats, LiveSeatTest) {
    struct Case {
        const char* what;
        bool inHand, handIsLive, hasNoCamera, showsWithoutCamera, earlier;
        std::vector<std::string> cards;
        std::string lastAction;
        bool live;
    };
    const Case cases[] = {
        {"cards shown", true, false, false, true, false, {"As"}, "", true},
        {"out of the hand", false, true, false, true, false, {"As"}, "BET", false},
        {"blind post only", true, true, false, true, false, {}, "POST BLIND", false},
        {"straddle only", true, true, false, true, false, {}, "STRADDLE 4", false},
        {"blind, acted earlier", true, true, false, true, true, {}, "POST BLIND", true},
        {"bet", true, true, false, true, false, {}, "bet", true},
        {"bet without a camera, hidden", true, true, true, false, false, {}, "BET", false},
        {"no camera but shown", true, true, true, true, false, {}, "", true},
        {"hand not live", true, false, false, true, true, {}, "BET", false},
    };
    for (const auto& c : cases) {
        SeatInfo s;
        s.inHand = c.inHand, s.handIsLive = c.handIsLive, s.hasNoCamera = c.hasNoCamera;
        s.showsWithoutCamera = c.showsWithoutCamera, s.actedEarlierThisHand = c.earlier;
        s.cards = c.cards, s.lastAction = c.lastAction;
        EXPECT_EQ(isLiveSeat(s), c.live) << c.what;
    }
}

TEST(OutsStripSeats, SortKeepsTiesInOrderAndExclusionKeepsOrder) {
    std::vector<SeatInfo> seats{liveSeat(1, 20), liveSeat(2, 50), liveSeat(3, 20), liveSeat(4, 70)};
    sortSeatsByWinPercentage(seats);
    std::vector<long long> ids;
    for (const auto& s : seats) ids.push_back(s.seatId);
    EXPECT_EQ(ids, (std::vector<long long>{4, 2, 1, 3}));
    const auto rest = seatsExcluding(seats, {2, 9});
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].seatId, 4);
    EXPECT_EQ(rest[2].seatId, 3);
}

TEST(OutsStripSeats, FeaturedSeatFollowsTheNeedsMomentUntilAfterItsExit) {
    Animator animator;
    EXPECT_EQ(featuredSeat(animator, 5), std::nullopt);
    EquityMoments::Needs candidate;
    candidate.seat.seatId = 7;
    animator.equityMoments.needsCandidate = candidate;
    EXPECT_EQ(featuredSeat(animator, 5), 7);
    EquityMoments::Needs needs;
    needs.seat.seatId = 3;
    animator.equityMoments.needs = needs;
    EXPECT_EQ(featuredSeat(animator, 5), 3);  // no exit yet
    animator.equityMoments.needs->exitAt = 10;
    EXPECT_EQ(featuredSeat(animator, 10.39), 3);
    EXPECT_EQ(featuredSeat(animator, 10.41), 7);  // back to the candidate
    animator.equityMoments.needsCandidate.reset();
    EXPECT_EQ(featuredSeat(animator, 10.41), std::nullopt);
}

TEST(OutsStripSeats, HoleCardsSettleAfterBadgeFlipsAndEntrance) {
    const double now = 100;
    struct Case {
        const char* what;
        std::function<void(Animator::SeatAnimState&)> setup;
        bool settled;
    };
    const Case cases[] = {
        {"no animation", [](auto&) {}, true},
        {"equity badge entering", [&](auto& s) { s.equityBadgeEntrance = BadgeEntranceAnimation{now - 0.1, 0.35}; },
         false},
        {"equity badge in", [&](auto& s) { s.equityBadgeEntrance = BadgeEntranceAnimation{now - 0.5, 0.35}; }, true},
        {"card 4 flipping", [&](auto& s) { s.holeCardFlips[4] = CardFlipAnimation{now - 0.5, 0.8}; }, false},
        {"card 5 flipping (not counted)", [&](auto& s) { s.holeCardFlips[5] = CardFlipAnimation{now - 0.5, 0.8}; },
         true},
        {"flip finished", [&](auto& s) { s.holeCardFlips[0] = CardFlipAnimation{now - 0.8, 0.8}; }, true},
        {"flip not started", [&](auto& s) { s.holeCardFlips[1] = CardFlipAnimation{now + 0.2, 0.8}; }, false},
        {"entrance early", [&](auto& s) { s.seatEntrance = SeatEntranceAnimation{now - 0.05, 0}; }, false},
        {"entrance over", [&](auto& s) { s.seatEntrance = SeatEntranceAnimation{now - 2, 0}; }, true},
    };
    for (const auto& c : cases) {
        Animator animator;
        c.setup(animator.seatRecord(5));
        EXPECT_EQ(holeCardsSettled(5, animator, now), c.settled) << c.what;
    }
    Animator none;
    EXPECT_TRUE(holeCardsSettled(5, none, now));  // no record at all

    // A seat still flipping pushes its strip back 0.12 s from now, every frame.
    Animator animator;
    animator.seatRecord(5).holeCardFlips[0] = CardFlipAnimation{now - 0.1, 0.8};
    OutsTimeline timeline;
    timeline.current[5] = strip(5, {"Qh"}, now - 1);
    EXPECT_TRUE(seatStrips(5, timeline, animator, now).empty());
    EXPECT_DOUBLE_EQ(timeline.current[5].shownAt, now + 0.12);
}

TEST(OutsStripAnimation, EntranceExitAndSlotStagger) {
    const auto s = strip(1, {"Qh"}, 10);
    EXPECT_EQ(stripEntrance(s, 10), 0);
    EXPECT_FLOAT_EQ(stripEntrance(s, 10.16), 1 - 0.125f);
    EXPECT_EQ(stripEntrance(s, 10.32), 1);
    EXPECT_EQ(stripExit(s, 99), 0);
    const auto leaving = strip(1, {"Qh"}, 10, 20.0);
    EXPECT_FLOAT_EQ(stripExit(leaving, 20.11), 0.5f);
    EXPECT_EQ(stripExit(leaving, 21), 1);

    struct Case {
        int index;
        double t;
        float opacity, factor;
    };
    const Case cases[] = {
        {0, 10.14, 0, 0.72f + 0.28f * (1 - 2.2f + 1.2f)},  // p = 0: b(0) = 0
        {0, 10.40, 1, 1},                                  // p = 1
        {2, 10.21, 0, 0.72f},                              // waits 0.035 s per index
        {2, 10.21 + 0.13, 1 - 0.125f, 0.72f + 0.28f * (1 - 2.2f * 0.125f + 1.2f * 0.25f)},
    };
    for (const auto& c : cases) {
        const auto pose = slotPose(s, c.index, c.t);
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-4) << c.index << " at " << c.t;
        EXPECT_NEAR(pose.sizeFactor, c.factor, 1e-4) << c.index << " at " << c.t;
    }
    // The overshoot lifts the size above 1 before it settles.
    EXPECT_GT(slotPose(s, 0, 10.14 + 0.26 * 0.7).sizeFactor, 1.0f);
    EXPECT_NEAR(slotPose(leaving, 0, 20.11).opacity, 0.5f, 1e-5);
}

TEST(OutsStripTopLimit, TitleAndChannelLogo) {
    struct Case {
        const char* what;
        bool logo;
        float centerY, scale, bottom, width, height, want;
    };
    const Case cases[] = {
        {"bare", false, -1, 1, 400, 1080, 1920, 125},
        {"twice the canvas", false, -1, 1, 800, 2160, 3840, 250},
        {"logo above the rows", true, 0.1f, 1, 400, 1080, 1920, 192 + 45 + 14},
        {"logo below the rows' bottom", true, 0.5f, 1, 400, 1080, 1920, 125},
        {"logo at its default place", true, -1, 1, 400, 1080, 1920, 121 + 90 + 14},
        {"logo scale clamped to 4", true, -1, 10, 600, 1080, 1920, 121 + 360 + 14},
        {"logo scale not positive counts 1", true, -1, 0, 400, 1080, 1920, 121 + 90 + 14},
        {"small logo stays under the floor", true, 0.01f, 0.3f, 400, 1080, 1920, 125},
    };
    for (const auto& c : cases) {
        RenderState state;
        state.channelLogoEnabled = c.logo;
        state.channelLogoVertCenterY = c.centerY;
        state.channelLogoVertScale = c.scale;
        EXPECT_FLOAT_EQ(outsStripTopLimit(state, c.bottom, c.width, c.height), c.want) << c.what;
    }
    RenderState titled;
    titled.tournamentEnabled = titled.tournamentTitleEnabled = true;
    titled.tournamentName = "Sunday Major";
    const auto footprint = EventTitle::footprint(titled, true);
    ASSERT_TRUE(footprint);
    EXPECT_FLOAT_EQ(outsStripTopLimit(titled, 900, 1080, 1920), footprint->bottom + 16);
}

// A vertical frame: live seats with current strips, all shown a while ago.
struct Frame {
    RenderState state;
    Animator animator;
    Context ctx;  // no glyphs: plain heads are 53 units wide
    double now = 50;

    Frame() {
        state.handPhase = "flop";
        ctx.surfaceSize = {1080, 1920};
    }
    void add(long long id, double win, std::vector<std::string> outs) {
        state.seats.push_back(liveSeat(id, win));
        animator.outsTimeline.current[id] = strip(id, std::move(outs), now - 5);
    }
    VerticalPlacement place() {
        return placeOutsStripsVertical(state, ctx, animator.outsTimeline, animator, now);
    }
};

TEST(OutsStripVertical, RowsStackUpFromTheGridHighestEquityLowest) {
    Frame f;
    f.add(1, 20, {"Qh", "Jh"});
    f.add(2, 55, {"2c", "3c", "4c"});
    f.add(3, 25, {"9s"});
    SeatInfo folded = liveSeat(4, 90);
    folded.inHand = false;
    f.state.seats.push_back(folded);
    f.animator.outsTimeline.current[4] = strip(4, {"Ad"}, f.now - 5);

    const auto p = f.place();
    // Three live seats: two rows of plates from y 372.4, so the rows end 5 units above.
    EXPECT_FLOAT_EQ(p.bottom, 367.4f);
    EXPECT_FLOAT_EQ(p.topLimit, 125);
    ASSERT_EQ(p.rows.size(), 3u);
    std::vector<long long> order;
    for (const auto& row : p.rows) order.push_back(row.seatId);
    EXPECT_EQ(order, (std::vector<long long>{2, 3, 1}));
    // Room 242.4: 1.30 and 1.25 need more, 1.20 needs 237.6.
    const float D = 1.2f;
    for (const auto& row : p.rows) EXPECT_FLOAT_EQ(row.scale, D);
    EXPECT_NEAR(p.rows[0].top, 367.4f - 26 * D - 48 * D, 1e-3);
    EXPECT_NEAR(p.rows[1].top, p.rows[0].top - 14 * D - 48 * D, 1e-3);
    for (const auto& row : p.rows) {
        EXPECT_EQ(row.layout.name, "p" + std::to_string(row.seatId));  // the head names the player
        EXPECT_NEAR(row.x0 * 2 + row.layout.slots.right * D, 1080, 1e-3);  // centred
        EXPECT_GE(row.top, p.topLimit);
    }
}

TEST(OutsStripVertical, FittingDropsLowestRowsFeaturedSeatAndFade) {
    {
        Frame f;  // four live seats: four rows never fit, three do
        f.add(1, 10, {"Qh"});
        f.add(2, 40, {"Qd"});
        f.add(3, 30, {"Qc"});
        f.add(4, 20, {"Qs"});
        const auto p = f.place();
        ASSERT_EQ(p.rows.size(), 3u);
        EXPECT_EQ(p.rows.back().seatId, 4);  // seat 1, the lowest, is dropped
        EXPECT_FLOAT_EQ(p.rows[0].scale, 1.2f);
    }
    {
        Frame f;  // six live seats: three rows of plates leave no room even for one strip at 1.0
        for (int i = 1; i <= 6; ++i) f.add(i, 10.0 * i, {"Qh"});
        const auto p = f.place();
        EXPECT_LT(p.bottom - p.topLimit, 26 + 48);
        EXPECT_TRUE(p.rows.empty());
    }
    {
        Frame f;  // the featured seat counts for the grid but shows no strip
        f.add(1, 60, {"Qh"});
        f.add(2, 40, {"Qd"});
        f.add(3, 30, {"Qc"});
        EquityMoments::Needs needs;  // about to start: it does not hold the screen yet
        needs.seat.seatId = 1;
        needs.start = f.now + 1;
        f.animator.equityMoments.needs = needs;
        const auto p = f.place();
        ASSERT_EQ(p.rows.size(), 2u);
        EXPECT_EQ(p.rows[0].seatId, 2);
        EXPECT_FLOAT_EQ(p.bottom, 367.4f);  // three seats' grid
        EXPECT_FLOAT_EQ(p.rows[0].scale, 1.3f);
    }
    {
        Frame f;  // two board equities push the grid down by the lead and the rows' bottom by 25
        f.add(1, 60, {"Qh"});
        f.add(2, 40, {"Qd"});
        f.state.seats[0].winPercentageBoards = std::vector<double>{60, 50};
        const auto grid = momentColumnsLayout(2, "holdem", 25);
        const auto p = f.place();
        EXPECT_FLOAT_EQ(p.bottom, grid.top - 25 * grid.scale);
    }
    {
        Frame f;  // the card-camera hide fades the strips with the seats
        f.add(1, 60, {"Qh"});
        f.animator.cardCamHideTarget = true;
        f.animator.cardCamHideStart = f.now - 0.225;
        EXPECT_NEAR(f.place().fade, 0.5f, 1e-5);
        f.animator.cardCamHideStart = f.now - 1;
        EXPECT_EQ(f.place().fade, 0);
    }
    {
        Frame f;  // a surface with no size places nothing
        f.add(1, 60, {"Qh"});
        f.ctx.surfaceSize = {0, 0};
        EXPECT_TRUE(f.place().rows.empty());
    }
    {
        Frame f;  // a strip still to come is not drawn
        f.add(1, 60, {"Qh"});
        f.animator.outsTimeline.current[1].shownAt = f.now + 0.5;
        EXPECT_TRUE(f.place().rows.empty());
    }
}

// ---- Render through the GPU, per skin ----

std::shared_ptr<CardAtlas> flatAtlas(platform::gpu::Device& device) {
    auto atlas = std::make_shared<CardAtlas>();
    atlas->atlasSize = {6656, 2560};
    platform::gpu::TextureDescriptor d;
    d.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    d.width = 13, d.height = 5;
    d.usage = platform::gpu::textureUsageShaderRead;
    auto texture = device.makeTexture(d);
    if (!texture.ok()) return nullptr;
    std::vector<uint8_t> texels(13 * 5 * 4);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 13; ++col) {
            uint8_t* t = &texels[size_t(row * 13 + col) * 4];
            t[0] = uint8_t(60 + 30 * row), t[1] = uint8_t(40 + 15 * col), t[2] = 230, t[3] = 255;  // BGRA
        }
    (*texture)->replaceRegion({{0, 0}, {13, 5, 1}}, 0, texels.data(), 13 * 4);
    atlas->texture = *texture;
    return atlas;
}

template <typename Test>
int countPixels(const platform::image::BgraImage& image, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) n += test(overlay_test::pixel(image, x, y));
    return n;
}

TEST(OutsStripVerticalRender, StripsAboveTheGridPerSkinOnTheGpu) {
    auto target = graphics_test::Target::make(540, 960);  // drawn at 1080 × 1920, presented at half
    if (!target) GTEST_SKIP() << "no GPU context";
    auto atlas = flatAtlas(*target->ctx->device);
    ASSERT_TRUE(atlas);

    Frame f;
    f.add(1, 20, {"Qh", "Jh"});
    f.add(2, 55, {"2c", "3c", "4c", "5c", "6c", "7c", "8c", "9c", "Tc", "Jc"});
    f.add(3, 25, {"9s"});
    // A leaving strip halfway out is drawn fainter, shifted left.
    f.animator.outsTimeline.current[3].hiddenAt = f.now - 0.11;
    auto cellNear = [](std::array<uint8_t, 4> p, int row, int col) {
        return std::abs(p[0] - (60 + 30 * row)) < 10 && std::abs(p[1] - (40 + 15 * col)) < 10 &&
               std::abs(p[2] - 230) < 10;
    };

    std::map<std::string, platform::image::BgraImage> images;
    for (auto skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        graphics_test::SkinScope scope(skin);
        VerticalPlacement placement;
        auto scene = [&](Draw& d) {
            Context ctx;
            ctx.encoder = d.enc;
            ctx.surfaceSize = d.size;
            ctx.solidPSO = d.solid, ctx.texturedPSO = d.textured, ctx.shadowPSO = d.shadow;
            ctx.textRenderer = d.text;
            ctx.atlas = atlas;
            placement = placeOutsStripsVertical(f.state, ctx, f.animator.outsTimeline, f.animator, f.now);
            drawOutsStripsVertical(f.state, ctx, f.animator.outsTimeline, f.animator, f.now);
        };
        for (int pass = 0; pass < 3; ++pass) {
            target->render(scene);
            for (int i = 0; i < 500 && target->text->hasPendingWork(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        auto image = target->render(scene);
        const std::string name = skin == OverlaySkin::halloween ? "halloween" : "standard";
        overlay_test::savePng(image, "outs_strip_vertical_" + name + ".png");
        SCOPED_TRACE(name);

        ASSERT_EQ(placement.rows.size(), 3u);
        // Presented pixels are half the surface's.
        auto band = [&](const VerticalRow& row) {
            const int top = int(row.top / 2), bottom = int((row.top + row.layout.slots.height * row.scale) / 2) + 1;
            return std::pair{top, bottom};
        };
        // Seat 2 (highest equity) is the lowest row: its clubs fill it, and no club face
        // shows anywhere above the rows' top or below their bottom.
        const auto [top2, bottom2] = band(placement.rows[0]);
        const auto club = [&](auto p) { return cellNear(p, 0, 0) || cellNear(p, 0, 9); };  // 2c, Jc
        EXPECT_GT(countPixels(image, 0, top2, 540, bottom2, club), 200);
        EXPECT_EQ(countPixels(image, 0, 0, 540, int(placement.topLimit / 2), club), 0);
        EXPECT_EQ(countPixels(image, 0, int(placement.bottom / 2) + 2, 540, 960, club), 0);
        // Seat 3's leaving strip: the nine of spades at about half strength.
        const auto [top3, bottom3] = band(placement.rows[1]);
        const auto nine = [&](auto p) { return cellNear(p, 3, 7); };
        EXPECT_EQ(countPixels(image, 0, top3, 540, bottom3, nine), 0);
        const auto faint = [](std::array<uint8_t, 4> p) { return p[2] > 90 && p[2] < 200 && p[2] > p[0] + 30; };
        EXPECT_GT(countPixels(image, 0, top3, 540, bottom3, faint), 100);
        // Each head carries its player's name in white.
        const auto white = [](std::array<uint8_t, 4> p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
        for (const auto& row : placement.rows) {
            if (row.strip.hiddenAt) continue;
            const auto [top, bottom] = band(row);
            const int x0 = int(row.x0 / 2), x1 = int((row.x0 + row.layout.headWidth * row.scale) / 2);
            EXPECT_GT(countPixels(image, x0, top, x1, bottom, white), 40) << row.seatId;
            EXPECT_GT(row.layout.headWidth, 53);  // the name, word and count glyphs were measured
        }
        images[name] = image;
    }
    // The skins colour the heads differently.
    const auto& row = images["standard"];
    int differing = 0;
    for (int y = 0; y < row.height; ++y)
        for (int x = 0; x < row.width; ++x)
            differing += overlay_test::pixel(images["standard"], x, y) != overlay_test::pixel(images["halloween"], x, y);
    EXPECT_GT(differing, 300);
}

}  // namespace

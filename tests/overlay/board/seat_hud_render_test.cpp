// The seat HUD drawn through the real renderer: hole cards, plate, avatar,
// stack and name for the table states a broadcast meets, bad input included.
#include <gtest/gtest.h>

#include "tests/overlay/board/board_render_fixture.h"

namespace {

using namespace board_test;
using overlay::board::SeatHUDOverride;
using overlay::board::SeatHUDRequest;

// Local point (x, y) of a seat at origin (ox, oy) and scale s, in surface pixels.
std::array<float, 2> at(float ox, float oy, float s, float x, float y) { return {ox + s * x, oy + s * y}; }

TEST(SeatHUDRender, PreflopSeatShowsItsCardsPlateAvatarNameAndStack) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    RenderState state;
    state.seats = {seat(1, "Alice", 12500, {"As", "Kd"}), seat(2, "Bob", 800)};
    state.seats[1].inHand = true;
    state.seats[1].lastAction = "CALL";  // acted, cards unread: backs
    state.actionOnSeat = 1;
    auto image = r->render(
        [&](BoardFrame& f) {
            overlay::board::drawSeatHUD(state.seats[0], SeatHUDRequest::forSeat(state, state.seats[0], 100, 100, 1), f);
            overlay::board::drawSeatHUD(state.seats[1], SeatHUDRequest::forSeat(state, state.seats[1], 700, 100, 1), f);
        },
        "seat_hud_preflop.png");

    // Faces of the first seat above its plate, backs on the second.
    EXPECT_TRUE(near(px(image, 100 + 231, 100 + 20), {192, 180, 200})) << "As";
    EXPECT_TRUE(near(px(image, 100 + 323, 100 + 20), {176, 60, 200})) << "Kd";
    EXPECT_TRUE(near(px(image, 700 + 231, 100 + 20), {90, 90, 90}));
    EXPECT_TRUE(near(px(image, 700 + 323, 100 + 20), {90, 90, 90}));
    // Dark hatched inner plate, opaque.
    const auto plate = px(image, 100 + 440, 100 + 100);
    EXPECT_EQ(plate[3], 255);
    EXPECT_LT(plate[0] + plate[1] + plate[2], 3 * 90);
    // The avatar's inner disc in the skin's colour.
    const auto& disc = SkinTheme::standard().sheet.avatarInnerDisc;
    EXPECT_TRUE(near(px(image, 100 + 60, 100 + 83),
                     {int(disc.b * 255 + 0.5f), int(disc.g * 255 + 0.5f), int(disc.r * 255 + 0.5f)}, 8));
    // The name across the plate and the stack in its box.
    EXPECT_GT(whitePixels(image, 100 + 200, 100 + 60, 100 + 460, 100 + 100), 80);
    EXPECT_GT(whitePixels(image, 100 + 45, 100 + 148, 100 + 160, 100 + 180), 40);
    // Nothing outside the seats.
    EXPECT_EQ(px(image, 1700, 600)[3], 0);
}

TEST(SeatHUDRender, EmptySeatLongNamesHugeStacksAndMissingAvatarsDrawWithoutFault) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    RenderState state;
    state.seats = {seat(1, "", 0), seat(2, "Alexandra Kowalczyk", 1e12, {"Ah", "Qs"}),
                   seat(3, "Zed", 1e300, {"Zz", ""}), seat(4, "Neg", -2500), seat(5, "NaN", std::nan("")),
                   seat(6, "Maximiliano de la Cruz-Fernandez Junior the Third of Springfield", 5)};
    state.seats[2].avatarUrl = "not a url";
    const float s = 0.8f;
    auto image = r->render(
        [&](BoardFrame& f) {
            for (size_t i = 0; i < state.seats.size(); ++i) {
                const float ox = 40 + float(i % 3) * 620, oy = 60 + float(i / 3) * 400;
                overlay::board::drawSeatHUD(state.seats[i], SeatHUDRequest::forSeat(state, state.seats[i], ox, oy, s),
                                            f);
            }
        },
        "seat_hud_bad_input.png");

    // The empty seat: "?" in its avatar, no cards, no name.
    const auto [ex, ey] = at(40, 60, s, 106.666f, 83.333f);
    EXPECT_GT(opaquePixels(image, int(ex) - 15, int(ey) - 20, int(ex) + 15, int(ey) + 20), 600);
    const auto& letter = SkinTheme::standard().sheet.avatarLetter;
    int letterPixels = 0;
    for (int y = int(ey) - 20; y < int(ey) + 20; ++y)
        for (int x = int(ex) - 15; x < int(ex) + 15; ++x)
            if (near(px(image, float(x), float(y)),
                     {int(letter.b * 255 + 0.5f), int(letter.g * 255 + 0.5f), int(letter.r * 255 + 0.5f)}, 20))
                ++letterPixels;
    EXPECT_GT(letterPixels, 10) << "the initial \"?\"";
    const auto [cx, cy] = at(40, 60, s, 231, 20);
    EXPECT_EQ(px(image, cx, cy)[3], 0) << "no hole cards on an empty seat";
    EXPECT_EQ(whitePixels(image, int(at(40, 60, s, 210, 60)[0]), int(at(40, 60, s, 210, 60)[1]),
                          int(at(40, 60, s, 455, 100)[0]), int(at(40, 60, s, 455, 100)[1])),
              0)
        << "no name on an empty seat";

    // A long name is shrunk and centred between the avatar and the plate's end.
    const float o2x = 40 + 620, o2y = 60;
    const auto [nx0, ny0] = at(o2x, o2y, s, 196, 62);
    const auto [nx1, ny1] = at(o2x, o2y, s, 560, 98);
    double sum = 0;
    int count = 0;
    for (int y = int(ny0); y < int(ny1); ++y)
        for (int x = int(nx0); x < int(nx1); ++x)
            if (const auto p = px(image, float(x), float(y)); p[0] > 215 && p[1] > 215 && p[2] > 215) sum += x, ++count;
    ASSERT_GT(count, 100);
    const float spanCentre = at(o2x, o2y, s, (195.6f + 12 + 470 - 12) / 2, 0)[0];
    EXPECT_NEAR(sum / count, spanCentre, 12 * s);

    // Unknown and empty card codes show backs; huge, negative and NaN stacks still show a text.
    const float o3x = 40 + 2 * 620, o3y = 60;
    EXPECT_TRUE(near(px(image, at(o3x, o3y, s, 231, 20)[0], at(o3x, o3y, s, 231, 20)[1]), {90, 90, 90}));
    EXPECT_TRUE(near(px(image, at(o3x, o3y, s, 323, 20)[0], at(o3x, o3y, s, 323, 20)[1]), {90, 90, 90}));
    for (auto [ox, oy] : {std::pair<float, float>{o2x, o2y}, {o3x, o3y}, {40, 460}, {40 + 620, 460}, {40 + 1240, 460}}) {
        const auto a = at(ox, oy, s, 45, 148), b = at(ox, oy, s, 160, 180);
        EXPECT_GT(whitePixels(image, int(a[0]), int(a[1]), int(b[0]), int(b[1])), 20) << ox << "," << oy;
    }
}

TEST(SeatHUDRender, TenSeatTableInTwoRowsShowsEverySeat) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    RenderState state;
    const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J"};
    for (int i = 0; i < 10; ++i)
        state.seats.push_back(seat(i + 1, "Player " + std::to_string(i + 1), 1000.0 * (i + 1),
                                   {std::string(ranks[i]) + "h", std::string(ranks[i]) + "c"}));
    state.dealerSeat = 3;
    state.goldEquitySeats = {4};
    const float s = 0.7f;
    auto origin = [&](int i) { return std::array<float, 2>{20 + float(i % 5) * 380, 40 + float(i / 5) * 260}; };
    auto image = r->render(
        [&](BoardFrame& f) {
            for (int i = 0; i < 10; ++i)
                overlay::board::drawSeatHUD(
                    state.seats[size_t(i)],
                    SeatHUDRequest::forSeat(state, state.seats[size_t(i)], origin(i)[0], origin(i)[1], s), f);
        },
        "seat_hud_ten_seats.png");
    for (int i = 0; i < 10; ++i) {
        const auto c = at(origin(i)[0], origin(i)[1], s, 231, 20);
        EXPECT_TRUE(near(px(image, c[0], c[1]), cardColour(state.seats[size_t(i)].cards[0]))) << "seat " << i + 1;
        const auto n = at(origin(i)[0], origin(i)[1], s, 200, 62), m = at(origin(i)[0], origin(i)[1], s, 460, 98);
        EXPECT_GT(whitePixels(image, int(n[0]), int(n[1]), int(m[0]), int(m[1])), 40) << "name of seat " << i + 1;
    }
}

TEST(SeatHUDRender, AnimationsAndOverridesMoveFadeAndDimTheSeat) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    ScriptedAnimation animation;
    r->animation = &animation;
    RenderState state;
    state.seats = {seat(1, "Dee", 500, {"Qh", "Jh"}), seat(2, "Eve", 700, {"9s", "9d"})};
    state.seats[1].duplicateHoleCards = {"9S"};
    animation.firstHolder = {{"9S", 7}};  // another seat read the nine of spades first
    animation.dead = {{"Jh", 1.0f}};
    auto draw = [&](BoardFrame& f) {
        overlay::board::drawSeatHUD(state.seats[0], SeatHUDRequest::forSeat(state, state.seats[0], 100, 100, 1), f);
        overlay::board::drawSeatHUD(state.seats[1], SeatHUDRequest::forSeat(state, state.seats[1], 100, 500, 1), f);
    };
    auto image = r->render(draw, "seat_hud_dead_and_duplicate.png");
    EXPECT_TRUE(near(px(image, 331, 120), cardColour("Qh")));
    // A dead card: fully desaturated at half brightness.
    const auto jh = cardColour("Jh");
    const int grey = int((0.299 * jh[2] + 0.587 * jh[1] + 0.114 * jh[0]) * 0.5 + 0.5);
    EXPECT_TRUE(near(px(image, 423, 120), {grey, grey, grey}, 4));
    // A duplicate read by another seat first shows its back; the other card its face.
    EXPECT_TRUE(near(px(image, 331, 520), {90, 90, 90}));
    EXPECT_TRUE(near(px(image, 423, 520), cardColour("9d")));

    // A flip that is not yet face up shows the back.
    animation.holeFlips[0] = {false, 0.5f, 1.02f, 0.03f, std::nullopt};
    image = r->render(draw, "seat_hud_flip.png");
    EXPECT_TRUE(near(px(image, 331, 120), {90, 90, 90}));
    animation.holeFlips.clear();

    // An entrance still to come hides the seat; fully hidden card-camera seats are transparent.
    animation.pending = true;
    image = r->render(draw, "seat_hud_pending.png");
    EXPECT_EQ(opaquePixels(image, 0, 0, 1920, 1080), 0);
    animation.pending = false;
    animation.hide = 1.0f;
    image = r->render(draw, "seat_hud_hidden.png");
    EXPECT_EQ(opaquePixels(image, 0, 0, 1920, 1080), 0);
    animation.hide.reset();

    // The payout override: shifted, its delta in green, entrance wait skipped.
    animation.pending = true;
    SeatHUDRequest request = SeatHUDRequest::forSeat(state, state.seats[0], 100, 100, 1);
    request.override = SeatHUDOverride{1, 200, 1500, false, {}, 0};
    image = r->render([&](BoardFrame& f) { overlay::board::drawSeatHUD(state.seats[0], request, f); },
                      "seat_hud_payout_override.png");
    EXPECT_TRUE(near(px(image, 331 + 200, 120), cardColour("Qh")));
    EXPECT_EQ(px(image, 331, 120)[3], 0);
    int green = 0;
    for (int y = 250; y < 280; ++y)
        for (int x = 345; x < 460; ++x)
            if (const auto p = px(image, float(x), float(y)); p[1] > 150 && p[2] < 80 && p[0] < 140) ++green;
    EXPECT_GT(green, 20) << "the +1.5K payout in green";
}

TEST(SeatHUDRender, WithoutAnAtlasCardsArePlaceholdersAndSportsModeChamfersThePlate) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    r->atlas.reset();
    ScriptedAnimation animation;
    animation.sports = true;
    r->animation = &animation;
    RenderState state;
    state.seats = {seat(1, "Fay", 0, {"As", "Ks"})};
    state.seats[0].isAllIn = true;
    auto image = r->render(
        [&](BoardFrame& f) {
            overlay::board::drawSeatHUD(state.seats[0], SeatHUDRequest::forSeat(state, state.seats[0], 100, 100, 1), f);
        },
        "seat_hud_placeholders_sports.png");
    const auto& muted = SkinTheme::standard().sheet.strokeMuted;
    EXPECT_TRUE(near(px(image, 331, 120), {int(muted.b * 255 + 0.5f), int(muted.g * 255 + 0.5f),
                                           int(muted.r * 255 + 0.5f)},
                     8));
    // The plate's top-right corner is cut: just inside the sharp corner stays clear of the metal frame.
    EXPECT_LT(px(image, 100 + 478, 100 + 51)[3], 255);
    EXPECT_EQ(px(image, 100 + 440, 100 + 52)[3], 255);
    // Sports Mode with no chips and no payout: no stack box.
    EXPECT_EQ(whitePixels(image, 145, 248, 260, 280), 0);
}

}  // namespace

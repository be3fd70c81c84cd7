#include "core/model/render_state_buffer.h"

#include <gtest/gtest.h>

namespace {

struct BufferFixture : ::testing::Test {
    double now = 1000;
    RenderStateBuffer buffer{[this] { return now; }, 0.2, 0.016};

    static RenderState built(std::vector<std::string> board, double pot = 0) {
        RenderState s;
        s.publishedAt = 1;
        s.board = std::move(board);
        s.pot = pot;
        return s;
    }
};

}  // namespace

TEST_F(BufferFixture, StructuralChangeWaitsItsWindowWhileMoneyFlowsIntoIt) {
    buffer.push(built({"AS"}, 10));
    EXPECT_TRUE(buffer.stateForFrame().board.empty());
    now += 0.1;
    buffer.push(built({"AS"}, 20));
    EXPECT_EQ(buffer.stateForFrame().pot, 0);
    now += 0.1;
    RenderState onAir = buffer.stateForFrame();
    EXPECT_EQ(onAir.board, std::vector<std::string>{"AS"});
    EXPECT_EQ(onAir.pot, 20);
}

TEST_F(BufferFixture, RevertWithinWindowNeverAirsAndPotAloneGoesAtOnce) {
    buffer.push(built({"AS"}));
    now += 0.3;
    buffer.stateForFrame();
    buffer.push(built({}));        // a card vanishes
    now += 0.05;
    buffer.push(built({"AS"}, 7)); // and returns
    now += 0.3;
    RenderState s = buffer.stateForFrame();
    EXPECT_EQ(s.board, std::vector<std::string>{"AS"});
    EXPECT_EQ(s.pot, 7);
}

TEST_F(BufferFixture, SecondStructuralChangeRestartsTheWindow) {
    RenderState a = built({});
    a.handPhase = "active";
    buffer.push(a);
    now += 0.15;
    a.handPhase = "showdown";
    buffer.push(a);
    now += 0.1;
    EXPECT_EQ(buffer.stateForFrame().handPhase, "idle");
    now += 0.1;
    EXPECT_EQ(buffer.stateForFrame().handPhase, "showdown");
}

TEST_F(BufferFixture, ActionOnHasItsOwnDelay) {
    RenderState s = built({});
    s.actionOnSeat = 3;
    buffer.push(s);
    now += 0.02;
    EXPECT_EQ(buffer.stateForFrame().actionOnSeat, 3);
    s.actionOnSeat = 5;
    buffer.push(s);
    now += 0.005;
    s.actionOnSeat = 3;
    buffer.push(s);
    now += 0.05;
    EXPECT_EQ(buffer.stateForFrame().actionOnSeat, 3);
}

TEST_F(BufferFixture, SkinWaitsUntilABuiltStateIsOnAir) {
    RenderState s = built({"AS"});
    s.skin = OverlaySkin::halloween;
    buffer.push(s);
    EXPECT_EQ(buffer.stateForFrame().skin, OverlaySkin::standard);
    now += 0.3;
    buffer.stateForFrame();
    RenderState next = built({"AS", "KS"});
    buffer.push(next);  // structural change pending, skin back to standard at once
    EXPECT_EQ(buffer.stateForFrame().skin, OverlaySkin::standard);
    EXPECT_EQ(buffer.stateForFrame().board.size(), 1u);
}

TEST(RenderStateBufferSettings, MillisecondsParsing) {
    EXPECT_EQ(RenderStateBuffer::parseMilliseconds("0"), 0.0);
    EXPECT_EQ(RenderStateBuffer::parseMilliseconds("250"), 0.25);
    EXPECT_FALSE(RenderStateBuffer::parseMilliseconds("-5").has_value());
    EXPECT_FALSE(RenderStateBuffer::parseMilliseconds("abc").has_value());
    EXPECT_FALSE(RenderStateBuffer::parseMilliseconds(" 5").has_value());
    EXPECT_FALSE(RenderStateBuffer::parseMilliseconds("5ms").has_value());
}

TEST(RenderStateShape, DifferenceNamesTheBoardCounts) {
    RenderState a;
    RenderState b;
    b.board = {"AS", "KS"};
    EXPECT_FALSE(a.sameShape(b));
    EXPECT_EQ(a.shapeDifference(b), "board(0->2)");
    b = a;
    b.pot = 5;
    EXPECT_TRUE(a.sameShape(b));
    EXPECT_EQ(a.mergingLiveFields(b).pot, 5);
}

// The frame tick's skip rule, the animator's intake of new states, and the
// pacing prologue, through real renderers (skipped without a GPU context).
#include <gtest/gtest.h>

#include <functional>

#include "overlay/animator/animator_state.h"
#include "tests/overlay/renderer/frame_tick_fixture.h"

namespace {

using frame_test::seat;

RenderState quietState(double publishedAt) {
    RenderState s;
    s.publishedAt = publishedAt;
    s.handPhase = "preflop";
    s.pot = 150;
    s.seats = {seat(1, "ANNA", 1000), seat(2, "BEN", 2000)};  // no cards: nothing on the rail
    return s;
}

TEST(FrameTick, UnchangedStateIsSkippedAndCommitsNothing) {
    FRAME_TEST_RENDERER(p);
    p->surface(quietState(10));
    p->tickAt(2000);
    p->tickAt(2100);  // whatever animation the new state started is over
    p->drainGlyphsAt(2100);
    const auto rendered = p->rendered(), skipped = p->skipped();
    p->tickAt(2101);
    EXPECT_EQ(p->skipped(), skipped + 1);
    EXPECT_EQ(p->rendered(), rendered);

    // A state that differs only in a field the frame does not animate is
    // still a new frame.
    auto changed = quietState(11);
    changed.pot = 175;
    p->surface(changed);
    p->tickAt(2102);
    EXPECT_EQ(p->rendered(), rendered + 1);
}

TEST(FrameTick, FirstTickAfterResumeDraws) {
    FRAME_TEST_RENDERER(p);
    p->tickAt(2000);
    p->tickAt(2001);
    const auto rendered = p->rendered();
    p->tickAt(2002);
    ASSERT_EQ(p->rendered(), rendered);  // skipped
    p->renderer->displayLink.reset();  // no clock ticks of its own after the resume
    p->renderer->resume();
    p->tickAt(2003);
    EXPECT_EQ(p->rendered(), rendered + 1);
}

TEST(FrameTick, AnimatorAdvancesOnlyForANewerPublishedState) {
    FRAME_TEST_RENDERER(p);
    const auto observed = p->renderer->stateUpdatesObserved.load();
    p->surface(quietState(10));
    p->tickAt(2000);
    EXPECT_EQ(p->renderer->stateUpdatesObserved.load(), observed + 1);
    EXPECT_EQ(p->renderer->animator->lastPot, 150);
    p->tickAt(2001);
    EXPECT_EQ(p->renderer->stateUpdatesObserved.load(), observed + 1);

    // An older state (a stale publication) is drawn as it is but never fed
    // to the animator as news.
    auto stale = quietState(5);
    stale.pot = 999;
    p->surface(stale);
    const auto rendered = p->rendered();
    p->tickAt(2002);
    EXPECT_EQ(p->renderer->stateUpdatesObserved.load(), observed + 1);
    EXPECT_EQ(p->renderer->animator->lastPot, 150);
    EXPECT_EQ(p->rendered(), rendered + 1);

    auto newer = quietState(12);
    newer.pot = 300;
    p->surface(newer);
    p->tickAt(2003);
    EXPECT_EQ(p->renderer->stateUpdatesObserved.load(), observed + 2);
    EXPECT_EQ(p->renderer->animator->lastPot, 300);
}

TEST(FrameTick, AnimationKeepsDrawingAndDrawsOnceMoreAfterItEnds) {
    FRAME_TEST_RENDERER(p);
    p->tickAt(2000);
    p->tickAt(2001);
    auto& animator = *p->renderer->animator;
    animator.potAnim = ScalarAnimation{0, 100, 2002, 0.5};
    const auto rendered = p->rendered();
    p->tickAt(2002.1);
    p->tickAt(2002.3);
    EXPECT_EQ(p->rendered(), rendered + 2);
    p->tickAt(2003);  // ended: one more frame so the last pose is not left on air
    EXPECT_EQ(p->rendered(), rendered + 3);
    p->tickAt(2004);
    EXPECT_EQ(p->rendered(), rendered + 3);
}

TEST(FrameTick, LiveSourcesKeepTheOverlayDrawing) {
    struct Case {
        const char* name;
        std::function<void(RenderState&)> edit;
    };
    const Case cases[] = {
        {"all-in seat", [](RenderState& s) { s.seats[0].isAllIn = true; }},
        {"gold equity seat", [](RenderState& s) { s.goldEquitySeats = {2}; }},
        {"running tournament clock", [](RenderState& s) { s.tournamentEnabled = true; }},
        {"ad break", [](RenderState& s) { s.adBreak = AdBreakOnAir{}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FRAME_TEST_RENDERER(p);
        auto state = quietState(10);
        c.edit(state);
        p->surface(state);
        p->tickAt(2000);
        p->tickAt(2100);
        const auto rendered = p->rendered(), skipped = p->skipped();
        p->tickAt(2101);
        p->tickAt(2102);
        EXPECT_EQ(p->rendered(), rendered + 2);
        EXPECT_EQ(p->skipped(), skipped);
    }
}

TEST(FrameTick, ForceRedrawFlagPreventsSkips) {
    FRAME_TEST_RENDERER(p);
    p->tickAt(2000);
    p->tickAt(2001);
    const auto rendered = p->rendered();
    NativeOverlayRenderer::forceRedraw() = true;
    p->tickAt(2002);
    NativeOverlayRenderer::forceRedraw() = false;
    EXPECT_EQ(p->rendered(), rendered + 1);
}

TEST(FramePacing, CompositorTicksOweOneFrameEach) {
    FRAME_TEST_RENDERER(p, false, /*pin=*/false, /*paced=*/true, 60.0);
    auto& r = *p->renderer;
    r.compositorDidTick();
    r.tick(false);  // draws the owed frame (the state may skip it, pacing let it through)
    r.tick(false);  // nothing owed: dropped by pacing
    {
        std::lock_guard guard(r.paceLock);
        EXPECT_EQ(r.pacedRenderCount, 1u);
        EXPECT_EQ(r.clockTicksSkippedForPacing, 1u);
    }
    r.compositorDidTick();
    r.compositorDidTick();
    r.tick(false);
    r.tick(false);
    std::lock_guard guard(r.paceLock);
    EXPECT_EQ(r.pacedRenderCount, 2u);
    EXPECT_EQ(r.clockTicksSkippedForPacing, 2u);
}

TEST(FramePacing, ClockPacingDropsEarlyTicks) {
    // Half a frame per second: the tick right after construction's first frame is early.
    FRAME_TEST_RENDERER(p, false, /*pin=*/false, /*paced=*/false, 0.5);
    const auto rendered = p->rendered(), skipped = p->skipped();
    const double due = p->renderer->nextRenderDue.load();
    p->renderer->tick(false);
    EXPECT_EQ(p->rendered(), rendered);
    EXPECT_EQ(p->skipped(), skipped);  // stopped before the frame logic
    EXPECT_EQ(p->renderer->nextRenderDue.load(), due);
    p->renderer->tick(true);  // a forced frame is drawn when asked
    EXPECT_EQ(p->rendered(), rendered + 1);
}

TEST(FrameTiming, RingsKeepTheLast600Frames) {
    FRAME_TEST_RENDERER(p);
    auto& r = *p->renderer;
    std::lock_guard guard(r.diagLock);
    r.frameCPURingHead = r.frameCPURingFilled = 0;
    for (int i = 0; i < 601; ++i) r.recordCPUFrameTime(float(i));
    EXPECT_EQ(r.frameCPURingFilled, 600);
    EXPECT_EQ(r.frameCPURingHead, 1);
    EXPECT_EQ(r.frameCPURing[0], 600.0f);  // the oldest was overwritten
    EXPECT_EQ(r.frameCPURing[1], 1.0f);
}

}  // namespace

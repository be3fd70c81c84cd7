#include "overlay/renderer/tank_outs_pass.h"

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/board/board_frame.h"
#include "overlay/graphics/outs_strip_horizontal.h"
#include "overlay/graphics/outs_strip_vertical.h"
#include "overlay/graphics/tank_callout.h"

namespace overlay::renderer {

namespace {
constexpr double kTankAfterSeconds = 60;
}  // namespace

TankOutsPlan planTankAndOuts(const RenderState& state, const Animator& animator, bool hasAtlas, float width,
                             float height, double t) {
    TankOutsPlan plan;
    const bool hidden = animator.cardCamHideTarget && animator.cardCamHideProgress(t) >= 0.999f;
    if (!hasAtlas || hidden) return plan;
    plan.vertical = height > width;
    plan.sportsLook = state.sportsMode && width > height;
    if (animator.tankKey && t - animator.tankSince >= kTankAfterSeconds) {
        plan.tankSeat = animator.tankKey->seat;
        plan.thinking = t - animator.tankSince;
    }
    plan.outs = animator.outsTimeline.hasVisibleStrips(t);
    return plan;
}

OutsStrip::Context tankOutsContext(const overlay::board::BoardFrame& frame, const Draw::PSO& styledPlate,
                                   bool sportsLook) {
    OutsStrip::Context ctx;
    ctx.encoder = frame.encoder;
    ctx.surfaceSize = frame.surfaceSize;
    ctx.solidPSO = frame.pso.solid;
    ctx.texturedPSO = frame.pso.textured;
    ctx.shadowPSO = frame.pso.shadow;
    ctx.textRenderer = frame.text;
    ctx.atlas = frame.atlas;
    if (sportsLook) {
        Draw d;
        d.enc = frame.encoder;
        d.size = frame.surfaceSize;
        d.s = Draw::designScale(d.size[0], d.size[1]);
        d.solid = frame.pso.solid, d.textured = frame.pso.textured, d.sdf = frame.pso.sdf;
        d.shadow = frame.pso.shadow, d.styled = styledPlate;
        d.text = frame.text;
        d.atlas = frame.atlas;
        d.avatars = frame.avatars;
        d.sportsFinish = true;
        ctx.sports = std::move(d);
    }
    return ctx;
}

void drawTankAndOuts(const RenderState& state, Animator& animator, const overlay::board::BoardFrame& frame,
                     const Draw::PSO& styledPlate) {
    const auto plan = planTankAndOuts(state, animator, frame.atlas != nullptr, frame.surfaceSize[0],
                                      frame.surfaceSize[1], frame.now);
    if (!plan.tankSeat && !plan.outs) return;
    const auto ctx = tankOutsContext(frame, styledPlate, plan.sportsLook);
    if (plan.tankSeat) OutsStrip::drawTankCallout(state, ctx, *plan.tankSeat, animator, plan.thinking, frame.now);
    if (!plan.outs) return;
    if (plan.vertical)
        OutsStrip::drawOutsStripsVertical(state, ctx, animator.outsTimeline, animator, frame.now);
    else
        OutsStrip::drawOutsStripsHorizontal(state, ctx, animator.outsTimeline, animator, frame.now);
}

}  // namespace overlay::renderer

// One overlay frame after the pacing prologue: take the newest render state,
// step the animator (its frame step only for a newer state), decide whether
// anything visible can have changed, record the passes, replay them into
// the render target, present what changed, and commit.
#include <chrono>

#include "core/services/log.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/room_light_probe.h"
#include "overlay/board/animator_view.h"
#include "overlay/board/board_frame.h"
#include "overlay/board/pot_bar_pass.h"
#include "overlay/engine/brand_asset_texture_cache.h"
#include "overlay/engine/channel_logo_asset.h"
#include "overlay/engine/lit_engine.h"
#include "overlay/engine/lit_layout.h"
#include "overlay/engine/skin_palette.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/graphics/telestrator_store.h"
#include "overlay/renderer/native_overlay_renderer.h"
#include "overlay/renderer/seat_pass.h"
#include "overlay/renderer/tank_outs_pass.h"

using namespace platform::gpu;

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool within(const std::optional<double>& at, double now, double seconds) { return at && now - *at < seconds; }

}  // namespace

bool NativeOverlayRenderer::continuousRedraw(const RenderState& state, double now) {
    const Animator& a = *animator;
    const bool horizontal = surfaceSize[0] >= surfaceSize[1];
    bool keep = false;
    for (const auto& seat : state.seats) {
        const bool gold = std::find(state.goldEquitySeats.begin(), state.goldEquitySeats.end(), seat.seatId) !=
                          state.goldEquitySeats.end();
        if ((state.actionOnSeat && *state.actionOnSeat == seat.seatId) || seat.isAllIn || gold) keep = true;
    }
    keep |= state.tournamentEnabled && !state.tournamentPaused;  // the clock counts down
    keep |= !a.statsCardShows.empty() || a.resultFrameShownAt.has_value();
    keep |= state.breakHighlightsActive || state.breakBookendActive || a.highlightsShownAt.has_value() ||
            a.bookendShownAt.has_value() || within(a.highlightsHiddenAt, now, 0.9);
    keep |= state.endNight.has_value() || a.endNightShownAt.has_value() || within(a.endNightHiddenAt, now, 0.65);
    keep |= state.startingSoon || a.startingSoonShownAt.has_value() || within(a.startingSoonHiddenAt, now, 0.6);
    keep |= state.adBreak.has_value();
    keep |= !overlay::graphics::TelestratorStore::shared().strokes().empty();
    keep |= animator->equityMoments.isActive(now);
    if (state.sportsMode && horizontal)
        keep |= !a.statsCardShows.empty() || a.statsPopupTransition.has_value() || a.resultFrameResult.has_value();
    if (state.sportsMode && !horizontal) keep |= a.resultFrameResult.has_value();
    return keep;
}

void NativeOverlayRenderer::drawPasses(const RenderState& state, OverlayEncoder& encoder, double now) {
    // The table HUD: off in the art-only snapshots of the sports look and
    // while the starting-soon screen is up.
    const bool artOnly = state.sportsMode && snapshotSportsArtOnly();
    const bool tableHUD = !artOnly && !state.startingSoon;
    if (!tableHUD) return;
    overlay::board::AnimatorBoardAnimation view(*animator);
    overlay::board::BoardFrame frame;
    frame.encoder = &encoder;
    frame.pso = overlay::board::BoardPipelines::from(*this, state.skin);
    frame.surfaceSize = surfaceSize;
    frame.now = now;
    frame.text = textRenderer;
    frame.atlas = cardAtlas;
    frame.avatars = avatarCache;
    frame.animation = &view;
    overlay::renderer::drawSeats(state, *animator, frame);
    overlay::renderer::drawTankAndOuts(state, *animator, frame, brandPlateStyledPSO);
    overlay::board::drawPotBar(state, frame);
}

void NativeOverlayRenderer::frame(bool force, double now, bool pinned) {
    const double started = steadySeconds();
    const bool horizontal = surfaceSize[0] >= surfaceSize[1];

    // State intake: the animator's frame step only for a newer state.
    RenderState state = renderStateBuffer.stateForFrame();
    OverlaySkinSlot::setCurrent(state.skin);
    if (textRenderer) textRenderer->warmNewKeysSynchronously = !(state.skin == lastDrawnSkin);
    if (state.publishedAt > lastObservedPublishedAt.load()) {
        lastObservedPublishedAt = state.publishedAt;
        ++stateUpdatesObserved;
        animator->advanceFrame(state, now, surfaceSize[0], surfaceSize[1]);
    }
    animator->updateTankTimer(state, now);
    animator->surfaceIsHorizontal = horizontal;
    animator->needsContinuousRedraw = continuousRedraw(state, now);
    const bool animating = animator->isAnimating(now);

    if (channelLogoAsset) channelLogoAsset->poll(now);
    if (brandAssetCache) brandAssetCache->poll(now);
    const bool justStopped = !animating && wasAnimating;
    wasAnimating = animating;
    const std::int64_t generation = (channelLogoAsset ? channelLogoAsset->generation() : 0) +
                                    (brandAssetCache ? brandAssetCache->generation() : 0);

    // Skip: nothing can have changed. A caller's own scene is opaque to this
    // test, so such a renderer relies on the draw-list comparison instead.
    if (!force && !drawScene_ && !animating && !justStopped && !forceRedraw().load() &&
        !(textRenderer && textRenderer->hasPendingWork()) && generation == lastDrawnLogoGeneration &&
        lastDrawnTuneGeneration == 0 && lastRenderedState && *lastRenderedState == state) {
        std::lock_guard guard(diagLock);
        ++redrawSkipped;
        return;
    }
    lastDrawnLogoGeneration = generation;
    lastDrawnTuneGeneration = 0;
    lastDrawnSkin = state.skin;
    if (textRenderer) textRenderer->beginFrame();

    auto commandBuffer = context->commandQueue->makeCommandBuffer();
    if (!commandBuffer) {
        lastRenderedState = std::move(state);
        return;
    }
    commandBuffer->label = "NativeOverlay.wave14.Tick";
    RenderPassDescriptor pass;
    pass.colorAttachment = {context->renderTexture, 0, LoadAction::clear, StoreAction::store, {0, 0, 0, 0}};

    RecordingOverlayEncoder recording(context->device, {card3DPSO.get()}, double(context->renderWidth),
                                      double(context->renderHeight));
    recording.samplers[0] = linearSampler;
    drawPasses(state, recording, now);
    if (drawScene_) drawScene_(*this, recording);
    OverlaySkinSlot::setCurrent(OverlaySkin::standard);

    // A forced frame is drawn whole; otherwise only what changed.
    if (force) renderTargetValid = false;
    const Damage damage = replayScene(recording.draws, pass, *commandBuffer);

    // The lighting of the lit drawing follows the room probe.
    LitLayout::check();
    const auto room = overlay::animator::RoomLightProbe::shared().latest();
    LitEngine::updateFrameLighting(room ? std::array<float, 3>{room->r, room->g, room->b}
                                        : std::array<float, 3>{1, 1, 1},
                                   room.has_value(), 0, false, 0);
    const bool carries = horizontal && state.sportsMode;
    if (carries != downsampleCarriesLight) presentNeedsFull = true;
    downsampleCarriesLight = carries;

    // Present: the whole frame when asked for or after a full replay, else
    // only the damaged rectangles, and nothing for an unchanged frame.
    if (presentNeedsFull || !damage) {
        downsampleToPresent(*commandBuffer, std::nullopt);
        presentNeedsFull = false;
    } else if (!damage->empty()) {
        downsampleToPresent(*commandBuffer, damage);
    }
    if (partialVerifyOn() && !presentBloomed) verifyPartialRedraw(recording.draws, *commandBuffer);

    lastRenderedState = std::move(state);
    const float cpuSeconds = float(steadySeconds() - started);
    {
        std::lock_guard guard(diagLock);
        recordCPUFrameTime(cpuSeconds);
        liveStatsCards = animator->onAirStatsCards(now);
        statsCardDebug = animator->statsCardStatusLine(now);
    }
    std::weak_ptr<NativeOverlayRenderer> weak = weak_from_this();
    const double committedAt = steadySeconds();
    commandBuffer->addCompletedHandler([weak, cpuSeconds, committedAt](CommandBuffer& done) {
        if (auto strong = weak.lock()) strong->frameCompleted(done, cpuSeconds, committedAt);
    });
    if (pinned) snapshotLastFrame = commandBuffer;
    commandBuffer->commit();
    ++renderedFrameCount;
    lastRenderTimestamp = steadySeconds();
    // The frame is waited for so the present surface holds it when the tick
    // returns (readers copy it at once; frames never overlap).
    commandBuffer->waitUntilCompleted();
    if (commandBuffer->status() != CommandBufferStatus::completed)
        Log::write(Log::general, "[NativeOverlay] frame failed: " + commandBuffer->errorText(), Log::Level::error);
}

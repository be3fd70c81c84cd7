// The hole cards above the plate: faces, backs while a live player's cards
// are unread, 3-D flips, dimmed dead cards and duplicate reads as backs.
#include <algorithm>
#include <cctype>

#include "overlay/board/seat_hud_parts.h"
#include "overlay/engine/card_atlas.h"

namespace overlay::board::seat_parts {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

struct ShownCard {
    std::string code;  // empty: a card back with nothing behind it
    std::optional<CardFlipPose> flip;
};

}  // namespace

void drawHoleCards(const SeatScene& scene) {
    const auto& seat = scene.seat;
    const auto id = seat.seatId;
    const double now = scene.frame.now;
    const float s = scene.s();
    auto& animation = scene.animation;
    const auto& pso = scene.frame.pso;
    const auto defaults = defaultHoleCardSlots(scene.mode);
    auto slots = animation.holeCardLayout(id, defaults, now).value_or(defaults);
    if (slots.empty()) return;

    auto rectOf = [&](const LayoutRect& slot, float k) {
        const Point2 topLeft = scene.base.map({slot.x, slot.y});
        return LayoutRect{topLeft[0] + (1 - k) * s * slot.width / 2, topLeft[1] + (1 - k) * s * slot.height / 2,
                          s * k * slot.width, s * k * slot.height};
    };

    // The row's centre for the skin's decoration.
    if (!scene.override() && !animation.seatExitOffset(id, now)) {
        const LayoutRect first = rectOf(slots.front(), 1), last = rectOf(slots.back(), 1);
        animation.storeSeatAnchor(id, {(first.x + last.x + last.width) / 2, first.y + first.height / 2}, s, now);
    }

    const bool backs = seat.showsCardBacks();
    for (size_t i = 0; i < slots.size() && i < 5; ++i) {
        const LayoutRect& slot = slots[i];
        const Point2 slotCentre = scene.base.map({slot.x + slot.width / 2, slot.y + slot.height / 2});
        const float perspective = 800 * s;
        ShownCard card;
        if (i < seat.cards.size()) {
            card = {seat.cards[i], animation.holeCardFlip(id, int(i), now, slotCentre, perspective)};
        } else if (auto unflip = animation.holeCardUnflip(id, int(i), now, slotCentre, perspective)) {
            card = {unflip->second, unflip->first};
        } else if (backs) {
            card = {};
        } else {
            continue;
        }

        const ElementEntrance entrance = scene.entrance[4 + i];
        const float alpha = std::clamp(scene.seatAlpha * entrance.alpha, 0.0f, 1.0f);
        LayoutRect r = rectOf(slot, entrance.scale);
        // A pop-in scales the card about its centre; a 3-D turn carries its own transform.
        if (card.flip && !card.flip->transform) {
            const float w = r.width * card.flip->scaleX, h = r.height * card.flip->scaleY;
            r = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
        }
        drawRoundedRectDropShadow(scene.encoder(), pso.shadow, r.x, r.y, r.width, r.height, 4 * s, 1, scene.size(), 3,
                                  5, 4, 0.8f * scene.motionAlpha);

        if (!scene.frame.atlas) {
            drawCardPlaceholder(scene.encoder(), pso.solid, scene.size(), r.x, r.y, r.width, r.height);
            continue;
        }
        const CardAtlas& atlas = *scene.frame.atlas;
        const std::string code = upper(card.code);
        bool faceUp = card.flip ? card.flip->faceUp : !card.code.empty();
        bool foreignDuplicate = false;
        if (faceUp && seat.duplicateHoleCards.count(code)) {
            const auto first = animation.dupFirstHolder(code);
            foreignDuplicate = !(first && *first == id);
        }
        const auto face = card.code.empty() ? std::nullopt : atlas.uvRect(card.code);
        const bool showFace = faceUp && !foreignDuplicate && face.has_value();
        const std::array<float, 4> uv = showFace ? *face : atlas.backUVRect();

        float dim = 0;
        const bool flipping = card.flip.has_value();
        if (showFace && !flipping) {
            if (const auto& o = scene.override()) dim = (o->deadCards.count(code) || o->deadCards.count(card.code)) ? o->deadDim : 0;
            else dim = animation.cardDeadness(id, card.code, now);
            dim = std::clamp(dim, 0.0f, 1.0f);
        }

        const OverlayColor tint{alpha, alpha, alpha, alpha};
        std::vector<QuadVertex> v = makeQuadVertices(r.x, r.y, r.x + r.width, r.y + r.height, tint);
        for (auto& q : v) {
            q.u = q.u < 0.5f ? uv[0] : uv[2];
            q.v = q.v < 0.5f ? uv[1] : uv[3];
        }
        auto& encoder = scene.encoder();
        if (card.flip && card.flip->transform && pso.card3D) {
            encoder.setRenderPipelineState(pso.card3D);
            encoder.setVertexBytes(card.flip->transform->data(), sizeof(float) * 16, 2);
            encoder.setVertexBytes(v.data(), v.size() * sizeof(QuadVertex), 0);
            encoder.setVertexBytes(scene.size().data(), sizeof(float) * 2, 1);
            encoder.setFragmentTexture(atlas.texture, 0);
            encoder.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
        } else if (dim > 0 && pso.cardDim) {
            const float params[2] = {dim, 1 - 0.5f * dim};
            encoder.setFragmentBytes(params, sizeof params, 0);
            emitTriangles(encoder, pso.cardDim, v, scene.size(), atlas.texture);
        } else {
            emitTriangles(encoder, pso.textured, v, scene.size(), atlas.texture);
        }
    }
}

}  // namespace overlay::board::seat_parts

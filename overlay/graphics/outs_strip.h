#pragma once
// The outs strips: for a player still in the hand, a head plate naming what
// the strip counts ("OUTS" or "CHOP") followed by a row of slots (mini card
// faces, a "+n" slot for outs left out, a CHOP slot counting the splitting
// cards). This header holds what every strip routine shares: the drawing
// context of a pass and the slot records. The head is drawn by
// outs_strip_head.h, the slots by outs_strip_slots.h.
//
// Geometry is in design units relative to the strip's top-left unless a
// routine takes pixels; nothing is kept between frames.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "overlay/graphics/draw.h"

namespace OutsStrip {

// The drawing context of the outs strips for one encoder pass (built by the
// renderer's outs pass; read-only here).
struct Context {
    using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;

    OverlayEncoder* encoder = nullptr;
    std::array<float, 2> surfaceSize{0, 0};
    PSO solidPSO, texturedPSO, shadowPSO;
    std::shared_ptr<TextRenderer> textRenderer;
    std::shared_ptr<CardAtlas> atlas;
    // Present in the Sports Mode look, absent in the plain look.
    std::optional<Draw> sports;
};

// One slot of a strip's row.
struct Slot {
    struct Card {
        std::string code;  // rank then suit letter, as CardAtlas::parseCard reads it
        friend bool operator==(const Card&, const Card&) = default;
    };
    struct Chop {
        int count = 0;  // the splitting cards
        friend bool operator==(const Chop&, const Chop&) = default;
    };
    struct More {
        int count = 0;  // the outs without a slot
        friend bool operator==(const More&, const More&) = default;
    };
    using Kind = std::variant<Card, Chop, More>;

    Kind kind;
    Point2 origin{0, 0};  // top-left, design units from the strip's top-left
    float width = 0;      // design units
    int index = 0;        // position in the strip's slot list (entrances stagger by it)
    friend bool operator==(const Slot&, const Slot&) = default;
};

}  // namespace OutsStrip

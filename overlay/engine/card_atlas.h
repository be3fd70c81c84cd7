#pragma once
// The playing-card atlas (card_atlas.png: 512 × 512 cells, ranks 2…A in
// columns, clubs/diamonds/hearts/spades in rows 0–3, the back in row 4
// column 0) as one texture, and the mapping from a card code such as "As" or
// "10h" to its cell. One process-wide instance on the default device; a
// caller on another device gets its own copy. Without the atlas the
// renderer draws placeholder rectangles.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::gpu {
class Device;
class Texture;
}  // namespace platform::gpu

class CardAtlas {
public:
    struct Card {
        int rank;  // 0 (two) … 12 (ace)
        int suit;  // 0 clubs, 1 diamonds, 2 hearts, 3 spades
        friend bool operator==(const Card&, const Card&) = default;
    };
    static constexpr float cellSize = 512;

    static std::optional<Card> parseCard(std::string_view code);
    // minU, minV, maxU, maxV of the card in a cell (rows 40…471 of it).
    std::array<float, 4> cellUV(int row, int column) const;
    std::optional<std::array<float, 4>> uvRect(std::string_view code) const;
    std::array<float, 4> backUVRect() const { return cellUV(4, 0); }

    // The process-wide atlas for the default device; a fresh copy (with a
    // warning) for another device; none when the atlas cannot be loaded.
    static std::shared_ptr<CardAtlas> forDevice(const std::shared_ptr<platform::gpu::Device>& device);
    // Loads the atlas from the application's resources; the error is the logged line.
    static platform::Result<std::shared_ptr<CardAtlas>, std::string> load(
        const std::shared_ptr<platform::gpu::Device>& device);

    std::shared_ptr<platform::gpu::Texture> texture;
    std::array<float, 2> atlasSize{0, 0};
    std::shared_ptr<platform::gpu::Device> device;
};

// The product's wordmark (fc_brand.png) as a texture, on the same terms.
class FCBrandAsset {
public:
    static std::shared_ptr<FCBrandAsset> forDevice(const std::shared_ptr<platform::gpu::Device>& device);
    static platform::Result<std::shared_ptr<FCBrandAsset>, std::string> load(
        const std::shared_ptr<platform::gpu::Device>& device);

    std::shared_ptr<platform::gpu::Texture> texture;
    std::shared_ptr<platform::gpu::Device> device;
};

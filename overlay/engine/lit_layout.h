#pragma once
// A development check of the sports look's lit text: while FC_LIT_LAYOUT_CHECK
// is "1", every lit panel (surface) and lit text quad (word) drawn in a frame
// is recorded, and after the frame each word is sampled at 3 × 7 points; a
// word with a point on no panel is reported as floating text. With the
// switch off nothing is recorded or locked and the check returns at once.
//
// Surfaces and words of one frame must be in one coordinate space; the lit
// panels of the drawing context record surface pixels.
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::gpu {
class Texture;
}

namespace LitLayout {

using Vec2 = std::array<float, 2>;

struct Surface {
    Vec2 nw{}, ne{}, se{}, sw{};  // corners as drawn
    Vec2 size{};                  // width and height in the panel's own frame
    std::array<float, 4> cut{};   // horizontal cut per corner (nw, ne, se, sw); 0 square
    std::array<float, 4> cutY{};  // vertical cut per corner; 0 means as `cut`
    float slant = 0;              // x per y of the panel's shear

    bool contains(float x, float y) const;
};

struct Word {
    Vec2 nw{}, ne{}, se{}, sw{};
    float height = 0;
    std::string text;
    float baseline = 0.8f;  // fraction of the quad's height from the top
};

// The recorder and checker; the process has one (below), tests make their own.
class Check {
public:
    explicit Check(bool enabled) : enabled_(enabled) {}
    bool enabled() const { return enabled_; }

    void noteText(const std::shared_ptr<platform::gpu::Texture>& texture, const std::string& text, float baseline);
    void recordSurface(const Surface& surface);
    // Corners nw, ne, se, sw.
    void recordWord(const std::array<Vec2, 4>& corners, float height,
                    const std::shared_ptr<platform::gpu::Texture>& texture);
    // Examines the frame's words; the report line (also logged and written to
    // standard error) when a word floats. `extra` are further panels of the frame.
    std::optional<std::string> check(const std::vector<Surface>& extra = {});
    int frameNumber() const;

private:
    struct Noted {
        std::weak_ptr<platform::gpu::Texture> texture;
        std::string text;
        float baseline = 0.8f;
    };
    const bool enabled_;
    mutable std::mutex lock_;  // guards the fields below
    std::vector<Surface> surfaces_;
    std::vector<Word> words_;
    std::unordered_map<const platform::gpu::Texture*, Noted> texts_;
    int frame_ = 0;
};

// The process's check, on when FC_LIT_LAYOUT_CHECK is "1" (read once).
Check& shared();

inline void noteText(const std::shared_ptr<platform::gpu::Texture>& texture, const std::string& text,
                     float baseline) {
    if (auto& c = shared(); c.enabled()) c.noteText(texture, text, baseline);
}
inline void recordSurface(const Surface& surface) {
    if (auto& c = shared(); c.enabled()) c.recordSurface(surface);
}
inline void recordWord(const std::array<Vec2, 4>& corners, float height,
                       const std::shared_ptr<platform::gpu::Texture>& texture) {
    if (auto& c = shared(); c.enabled()) c.recordWord(corners, height, texture);
}
// Once per rendered frame after drawing; also takes the lit panels that the
// drawing context listed in litLayoutCheckRecords().
void check();

}  // namespace LitLayout

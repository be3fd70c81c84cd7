#pragma once
// The lit engine's shared face: the pipelines of its three shading kinds per
// device, the constant light rows every lit parameter block carries, its two
// environment switches, the lit layout check list, and the projective and
// rotation helpers the lit pieces use to place a quad.
//
// Pipelines: a drawing thread may install its own set (the renderer does so
// for its frame thread); otherwise the shared per-device table is read under
// the engine's lock. A device with no lit pipelines gets none, and every lit
// caller then takes its house drawing.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::gpu {
class Device;
class RenderPipelineState;
}  // namespace platform::gpu

struct LitPipelineSet {
    std::shared_ptr<platform::gpu::RenderPipelineState> surface, glow, cutout;
};

namespace LitEngine {
using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;

PSO surfacePipeline(const platform::gpu::Device& device);
PSO glowPipeline(const platform::gpu::Device& device);
PSO cutoutPipeline(const platform::gpu::Device& device);

// The shared table entry of a device (an empty set removes it).
void installShared(const platform::gpu::Device& device, LitPipelineSet set);
// The calling thread's own set (none clears it); it is used for any device.
void installForThread(std::shared_ptr<const LitPipelineSet> set);

// The constant rows of a lit panel parameter block.
using Row = std::array<float, 4>;
const std::array<Row, 4>& keyLightRows();         // rows 15…18
const std::array<float, 2>& lightOffset();        // the constant light offset (pixels at scale 1)
const std::array<float, 2>& centreLightConstants();  // row 19's two trailing lanes (first × s)
const Row& restingSweep();                        // (0, 0, 300, 0)
const std::array<Row, 11>& constantRows();        // rows 23…33

// FC_LIT_LAYOUT_CHECK == "1" and FC_LIT_TOOTH_OFF == "1", each read once.
bool layoutCheckEnabled();
bool toothEnabled();
}  // namespace LitEngine

// One lit panel or plate as the layout check sees it.
struct LitLayoutCheckRecord {
    std::array<std::array<float, 2>, 4> corners{};  // TL, TR, BR, BL in pixels
    float width = 0, height = 0;                    // design points
    std::array<float, 4> reserved{};
};
struct LitLayoutCheckList {
    std::mutex lock;  // guards records
    std::vector<LitLayoutCheckRecord> records;
};
LitLayoutCheckList& litLayoutCheckRecords();

// The 3 × 3 mapping from the unit square ((0,0) → p0, (1,0) → p1, (1,1) → p2,
// (0,1) → p3) to the quad, as rows; degenerate when it cannot be formed.
struct ProjectiveMap {
    std::array<std::array<float, 3>, 3> rows{};
    bool degenerate = false;
};
ProjectiveMap projectiveMap(const std::array<std::array<float, 2>, 4>& corners);

// A rotation about the vertical axis by a then the horizontal axis by b, as
// three columns; (0, 0) gives the identity.
std::array<std::array<float, 3>, 3> rotationFromAngles(float a, float b);

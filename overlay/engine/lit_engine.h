#pragma once
// The lit engine's shared face: the lit pipelines per role and device, the
// emissive twins the bloom replays, the light rectangles that tell the bloom
// where lit material lies, the frame's lighting (tint, white balance, scene
// light), its environment switches, the constant light rows every lit panel
// block carries, the lit layout check list, and the projective and rotation
// helpers the lit pieces use to place a quad. Materials, presets and the
// small lighting maths are in lit_math.h; the emitters in lit_emitters.h.
//
// Pipelines: a drawing thread may install its own set (the renderer does so
// for its frame thread); otherwise the shared per-device table is read under
// the engine's lock. A device with no lit pipelines gets none, and every lit
// caller then takes its house drawing. The overlay's shader library has no
// lit programs, so in this system the lookups find nothing unless a caller
// (a test) installs a set.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct OverlayDraw;
struct Draw;
namespace platform::gpu {
class Device;
class RenderPipelineState;
}  // namespace platform::gpu

// The lit pipelines of one device by role; `portrait` and `shadow` are
// carried but never looked up.
struct LitPipelineSet {
    std::shared_ptr<platform::gpu::RenderPipelineState> surface, glow, cutout;
    std::shared_ptr<platform::gpu::RenderPipelineState> type{}, depth{}, portrait{}, shadow{};
};

namespace LitEngine {
using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;

PSO surfacePipeline(const platform::gpu::Device& device);
PSO glowPipeline(const platform::gpu::Device& device);
PSO cutoutPipeline(const platform::gpu::Device& device);
PSO typePipeline(const platform::gpu::Device& device);
PSO depthPipeline(const platform::gpu::Device& device);
// Whether the pipeline is one of the device's lit pipelines (surface, glow,
// cutout, type or depth).
bool isLitPipeline(const platform::gpu::RenderPipelineState* pipeline, const platform::gpu::Device& device);

// The shared table entry of a device (a set without any looked-up role removes it).
void installShared(const platform::gpu::Device& device, LitPipelineSet set);
// The calling thread's own set (none clears it); it is used for any device.
void installForThread(std::shared_ptr<const LitPipelineSet> set);

// Emissive twins: the pipeline that draws a lit pipeline's geometry as pure
// emission. An entry whose lit pipeline has gone is dropped when looked up.
void registerEmitTwin(const PSO& lit, PSO twin);
PSO emitTwin(const platform::gpu::RenderPipelineState* lit);

// Normalised (minX, minY, maxX, maxY), (0, 0) top-left.
using LightRect = std::array<float, 4>;
// The runs of a 96 × 54 grid covered by the frame's lit draws (bounds in
// render pixels); one whole-frame rectangle when a lit draw has no bounds.
std::vector<LightRect> lightRects(const std::vector<OverlayDraw>& draws, const platform::gpu::Device& device,
                                  double renderWidth, double renderHeight);

// The scene light rig: ten vectors and a final float (164 bytes); vector 0 is
// the frame's light direction.
struct SceneLight {
    std::array<std::array<float, 4>, 10> vectors{};
    float final = 0;
    friend bool operator==(const SceneLight&, const SceneLight&) = default;
};
static_assert(sizeof(SceneLight) == 164);
const SceneLight& sceneLightDefault();

// The frame lighting, rewritten once per frame by the renderer's frame tick
// and read by the lit drawing; a small lock keeps readers on other render
// threads from seeing a half-written value.
struct FrameLighting {
    std::array<float, 4> tint{1, 1, 1, 0};
    std::array<float, 3> whiteBalance{1, 1, 1};
    SceneLight sceneLight = sceneLightDefault();
};
FrameLighting frameLighting();
// Sets the tint from the probe's colour (alpha 1 when valid, else no tint),
// the white balance from its warmth and the light direction from its swing.
void updateFrameLighting(const std::array<float, 3>& probeColor, bool probeValid, float warmth, bool swingEnabled,
                         float swingOffset);
void setFrameLighting(const FrameLighting& lighting);

// 10.0, or 0 when FC_LIT_TOOTH_OFF is "1"; FC_LIT_SMALL_SOFT parsed whole as a
// float, else 0.65. Each read once.
float toothAmplitude();
float smallSoft();
// The parse rule of FC_LIT_SMALL_SOFT (exposed for tests).
float smallSoftFrom(const char* value);

// One room light for the frame at `frameTime` (design points through the
// Draw context's scale and origin); at most four per frame.
void addRoomLight(float centerX, float centerY, float width, float height, const std::array<float, 3>& color,
                  float intensity, double frameTime, const Draw& draw);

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
// Filled by the lit panels while the check is on; LitLayout::check takes them
// as the frame's panels.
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

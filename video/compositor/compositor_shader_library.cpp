#include "video/compositor/compositor_shader_library.h"

namespace video {

namespace {

// Texture coordinates run from (0, 0) at the top-left of the output; effect
// geometry is in reference pixels of a 1920 × 1080 frame. Every texture read
// goes through the layer's default sampler (linear, clamp to edge). A std140
// block counts as active whether used or not, and buffer indices mean
// different blocks to different entries, so each entry compiles only its own
// blocks: the GPU layer defines the entry's name while compiling it.
constexpr std::string_view kSource = R"GLSL(
const vec2 NV_SIZE = vec2(1920.0, 1080.0);
const vec2 NV_CORE = vec2(960.0, 640.0);

struct VertexOut { vec4 position; vec2 texCoord; };

struct CamGrade {
    float exposure; float temperature; float tint; float lift;
    float contrast; float saturation; float sharpen; float enabled;
    float srcW; float srcH; float dstW; float dstH;
    float zoom; float cropCX; float cropCY; float denoise;
};
// `active` is a reserved word in GLSL: the block's second float is `isActive` here.
struct NovaFX { float t; float isActive; float sx; float sy; float rot; float zoom; float ca; float pad; };
struct GlassFrost { vec4 q[12]; vec4 params; vec4 l[8]; vec4 params2; };

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

#ifdef FC_VERTEX
out vec2 vTexCoord;

void fullscreenVertex() {
    const vec2 positions[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    const vec2 coords[4] = vec2[4](vec2(0.0, 1.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 0.0));
    VertexOut o = VertexOut(vec4(positions[gl_VertexID], 0.0, 1.0), coords[gl_VertexID]);
    gl_Position = o.position;
    vTexCoord = o.texCoord;
}
#endif

#ifdef FC_FRAGMENT
in vec2 vTexCoord;
out vec4 fragColor;
layout(binding = 0) uniform sampler2D fcTexture0;
layout(binding = 1) uniform sampler2D fcTexture1;
layout(binding = 2) uniform sampler2D fcTexture2;

// ---- Camera image pipeline ------------------------------------------------
#if defined(compositeFragment) || defined(videoLegFragment) || defined(crossfadeFragment)
layout(std140, binding = FC_BUFFER_1) uniform CamGradeBlock { CamGrade g; } fcGrade;

vec3 applyGrade(vec3 c, CamGrade g) {
    c = c * exp2(g.exposure);
    float t = g.temperature * 0.12;
    float m = g.tint * 0.08;
    c = vec3(c.r * (1.0 + t + m), c.g * (1.0 - m), c.b * (1.0 - t + m));
    c = (c + g.lift - 0.5) * g.contrast + 0.5;
    float y = luma(c);
    c = vec3(y) + (c - vec3(y)) * g.saturation;
    return clamp(c, 0.0, 1.0);
}

// Letterbox or pillarbox without stretching; a bar is (-1, -1).
vec2 fitUVNoCrop(vec2 uv, CamGrade g) {
    float srcAspect = g.srcW / max(g.srcH, 1.0);
    float dstAspect = g.dstW / max(g.dstH, 1.0);
    if (abs(srcAspect - dstAspect) < 0.005) return uv;
    if (srcAspect > dstAspect) {
        float scale = dstAspect / srcAspect;
        float y = (uv.y - 0.5) / scale + 0.5;
        if (y < 0.0 || y > 1.0) return vec2(-1.0);
        return vec2(uv.x, y);
    }
    float scale = srcAspect / dstAspect;
    float x = (uv.x - 0.5) / scale + 0.5;
    if (x < 0.0 || x > 1.0) return vec2(-1.0);
    return vec2(x, uv.y);
}

// Punch-in: a crop window of 1/zoom of the source that never leaves it.
vec2 fitUV(vec2 uv, CamGrade g) {
    float z = max(g.zoom, 1.0);
    if (z < 1.001) return fitUVNoCrop(uv, g);
    float hw = 0.5 / z;
    float cx = clamp(g.cropCX, hw, 1.0 - hw);
    float cy = clamp(g.cropCY, hw, 1.0 - hw);
    return fitUVNoCrop(vec2(cx - hw, cy - hw) + uv / z, g);
}

bool isBar(vec2 suv) { return suv.x < 0.0; }

// Source pixels per output pixel after the punch-in.
float effectiveRatio(CamGrade g) { return (g.srcW / max(g.dstW, 1.0)) / max(g.zoom, 1.0); }

// One bilinear sample, or four forming a tent over the output pixel's
// footprint when downscaling by 1.25 or more.
vec3 fetchVideo(vec2 suv, CamGrade g) {
    float ratio = effectiveRatio(g);
    if (ratio < 1.25) return texture(fcTexture0, suv).rgb;
    vec2 d = vec2(1.0 / g.srcW, 1.0 / g.srcH) * ratio * 0.25;
    vec3 s = texture(fcTexture0, suv + vec2(-d.x, -d.y)).rgb + texture(fcTexture0, suv + vec2(d.x, -d.y)).rgb +
             texture(fcTexture0, suv + vec2(-d.x, d.y)).rgb + texture(fcTexture0, suv + vec2(d.x, d.y)).rgb;
    return s * 0.25;
}

// Neighbours at output-pixel pitch; the detail is clamped so card edges never
// ring into halos.
vec3 unsharpMask(vec3 c, vec2 uv, CamGrade g) {
    vec2 px = vec2(1.0 / g.dstW, 1.0 / g.dstH);
    vec3 n = fetchVideo(fitUV(uv + vec2(0.0, -px.y), g), g) + fetchVideo(fitUV(uv + vec2(0.0, px.y), g), g) +
             fetchVideo(fitUV(uv + vec2(-px.x, 0.0), g), g) + fetchVideo(fitUV(uv + vec2(px.x, 0.0), g), g);
    float detail = clamp((luma(c) - luma(n * 0.25)) * g.sharpen * 1.5, -0.08, 0.08);
    return c + vec3(detail);
}

vec3 videoPixel(vec2 uv) {
    CamGrade g = fcGrade.g;
    if (g.enabled < 0.5) return texture(fcTexture0, uv).rgb;
    vec2 suv = fitUV(uv, g);
    if (isBar(suv)) return vec3(0.0);
    vec3 c = fetchVideo(suv, g);
    if (g.sharpen > 0.001) c = unsharpMask(c, uv, g);
    return applyGrade(c, g);
}
#endif

// ---- Video leg: the processed camera picture with temporal denoise --------
#if defined(videoLegFragment)
layout(std140, binding = FC_BUFFER_2) uniform HistoryBlock { float historyValid; } fcHistory;

void videoLegFragment() {
    CamGrade g = fcGrade.g;
    vec2 uv = vTexCoord;
    vec2 suv = fitUV(uv, g);
    if (isBar(suv)) {
        fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 c = fetchVideo(suv, g);
    if (g.denoise > 0.001 && fcHistory.historyValid > 0.5) {
        vec3 h = texture(fcTexture1, uv).rgb;
        float d = abs(luma(c) - luma(h));
        float still = 1.0 - smoothstep(0.03, 0.08, d);
        float w = still * g.denoise * 0.85;
        c = c + (h - c) * w;
    }
    if (g.sharpen > 0.001) c = unsharpMask(c, uv, g);
    fragColor = vec4(applyGrade(c, g), 1.0);
}
#endif

// ---- Composite: supernova, frosted glass, room lights, linear light -------
#if defined(compositeFragment)
layout(std140, binding = FC_BUFFER_0) uniform IntroBlock { float isIntro; } fcIntro;
layout(std140, binding = FC_BUFFER_2) uniform NovaBlock { NovaFX n; } fcNova;
layout(std140, binding = FC_BUFFER_3) uniform FrostBlock { GlassFrost f; } fcFrost;

float nvSmooth(float x) {
    float s = clamp(x, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

// Where the pixel's ray meets the disc's plane: (rho, sheet).
vec2 nvPlaneRho(vec2 p) {
    vec2 o = p - NV_CORE;
    float d0 = o.x;
    float d1 = -0.22495105 * 1050.0 - 0.97437006 * o.y;
    float d2 = 0.97437006 * 1050.0 - 0.22495105 * o.y;
    if (d1 >= -0.001) return vec2(10000.0, 0.0);
    float tt = -(10.0 * 0.22495105) / d1;
    float X = tt * d0;
    float Z = -10.0 * 0.97437006 + tt * d2;
    float n = length(vec3(d0, d1, d2));
    float sheet = min(clamp(n / max(-d1, 0.001) * 0.22, 0.0, 2.2), 1.6);
    return vec2(sqrt(X * X + Z * Z), sheet);
}

vec2 nvRoomWarp(vec2 p, float t) {
    vec2 d = p - NV_CORE;
    float R = length(d);
    if (t >= -1.32 && t < 0.0) {
        float q = (t + 1.32) / 1.3;
        float s = 0.28 * pow(q, 2.5);
        float swirl = 0.45 * pow(q, 2.5) * exp(-R / 420.0);
        float rr = R * (1.0 + s * exp(-R / 650.0));
        float angle = atan(d.y, d.x) + swirl;
        return NV_CORE + rr * vec2(cos(angle), sin(angle));
    }
    if (t >= 0.0) {
        float rr = R * (1.0 - 0.14 * exp(-t / 0.12) * exp(-R / 800.0));
        vec2 rs = nvPlaneRho(p);
        float rho = rs.x;
        float sheet = rs.y;
        if (t < 0.8) {
            float u = (rho - (0.3 + 34.0 * t)) / (0.25 + 0.9 * t);
            rr += 26.0 * (1.0 - t / 0.8) * (-2.0 * u * exp(-u * u)) * sheet;
        }
        float tl = t - 0.38;
        if (tl >= 0.0 && tl < 0.6) {
            float u = (rho - (0.4 + 16.0 * tl)) / (0.12 + 0.4 * tl);
            rr += 14.0 * (1.0 - tl / 0.6) * (-2.0 * u * exp(-u * u)) * sheet;
        }
        if (R > 1.0) return NV_CORE + (d / R) * rr;
        return NV_CORE;
    }
    return p;
}

vec3 nvLight(vec2 p, float t) {
    float R = length(p - NV_CORE);
    if (t < -1.5) return vec3(0.0);
    if (t < 0.0) {
        float q = clamp((t + 1.5) / 1.5, 0.0, 1.0);
        return 0.45 * q * exp(-R / 520.0) * vec3(1.0, 0.8, 0.55);
    }
    float flash = exp(-t / 0.15) * (0.45 + 0.55 * exp(-R / 900.0));
    float disc = 0.55 * exp(-t / 1.1) * clamp((p.y - 640.0 + 120.0) / 500.0, 0.0, 1.0) * (1.0 - nvSmooth((t - 1.6) / 0.8));
    float warm = 0.4 * exp(-t / 0.6) * exp(-R / 600.0);
    return flash * vec3(0.9, 0.95, 1.0) + disc * vec3(0.9, 0.45, 0.85) + warm * vec3(1.0, 0.7, 0.35);
}

vec3 nvComposite(vec2 uv, float t) {
    vec2 p = uv * NV_SIZE;
    vec3 video = videoPixel(clamp(nvRoomWarp(p, t) / NV_SIZE, 0.0, 1.0));
    float dark = nvSmooth((t + 1.85) / 0.6) * (1.0 - nvSmooth((t - 1.75) / 0.65));
    float rc = length(p - NV_SIZE / 2.0) / length(NV_SIZE / 2.0);
    float a = clamp((0.58 + 0.34 * pow(rc, 1.4)) * dark, 0.0, 1.0);
    video = video * (1.0 - a) + a * vec3(0.0, 0.008, 0.03);
    vec4 overlay = texture(fcTexture1, uv);
    vec3 c = overlay.rgb + video * (1.0 - overlay.a);
    return c + c * nvLight(p, t);
}

// Depth of a point inside one quad (1080p px) and the inward normal of the
// nearest edge: (depth, normal.xy); depth 0 outside.
vec3 gfDepth(vec2 uv, int k) {
    GlassFrost f = fcFrost.f;
    vec2 corners[4] = vec2[4](f.q[2 * k].xy, f.q[2 * k].zw, f.q[2 * k + 1].xy, f.q[2 * k + 1].zw);
    vec2 point = uv * NV_SIZE;
    float d[4];
    vec2 n[4];
    for (int i = 0; i < 4; ++i) {
        vec2 start = corners[i] * NV_SIZE;
        vec2 end = corners[(i + 1) % 4] * NV_SIZE;
        vec2 e = end - start;
        n[i] = vec2(-e.y, e.x) / max(length(e), 0.0001);
        d[i] = dot(point - start, n[i]);
    }
    float side = 0.0;
    if (d[0] >= 0.0 && d[1] >= 0.0 && d[2] >= 0.0 && d[3] >= 0.0) side = 1.0;
    else if (d[0] <= 0.0 && d[1] <= 0.0 && d[2] <= 0.0 && d[3] <= 0.0) side = -1.0;
    if (side == 0.0) return vec3(0.0);
    float depth = d[0] * side;
    vec2 inward = n[0] * side;
    for (int i = 1; i < 4; ++i) {
        if (d[i] * side < depth) {
            depth = d[i] * side;
            inward = n[i] * side;
        }
    }
    return vec3(depth, inward);
}

// The camera behind the glass: a little smaller and lower through the body,
// bent at the rim, blurred on a golden-angle spiral and darkened.
vec3 gfFrost(vec2 uv, vec3 sharp) {
    GlassFrost f = fcFrost.f;
    int count = min(int(floor(f.params.z + 0.5)), 6);
    float best = 0.0;
    vec2 inward = vec2(0.0);
    vec2 middle = vec2(0.0);
    for (int k = 0; k < count; ++k) {
        vec3 dn = gfDepth(uv, k);
        if (dn.x > best) {
            best = dn.x;
            inward = dn.yz;
            middle = (f.q[2 * k].xy + f.q[2 * k].zw + f.q[2 * k + 1].xy + f.q[2 * k + 1].zw) * 0.25;
        }
    }
    if (best <= 0.0) return sharp;
    vec2 at = middle + (uv - middle) * 0.955 + vec2(0.0, 5.0) / NV_SIZE;
    at += inward * 10.0 * exp(-best / 11.0) / NV_SIZE;
    vec3 acc = videoPixel(clamp(at, 0.0, 1.0));
    for (int i = 0; i < 20; ++i) {
        float fi = float(i) + 0.5;
        float r = sqrt(fi / 20.0) * f.params.y;
        float angle = fi * 2.39996323;
        acc += videoPixel(clamp(at + vec2(cos(angle), sin(angle)) * r / NV_SIZE, 0.0, 1.0));
    }
    vec3 blurred = acc / 21.0 * (1.0 - f.params.w);
    return sharp + (blurred - sharp) * f.params.x * smoothstep(0.0, 2.5, best);
}

vec3 gfRoomLight(vec2 uv) {
    GlassFrost f = fcFrost.f;
    int count = min(int(floor(f.params2.x + 0.5)), 4);
    vec3 sum = vec3(0.0);
    for (int k = 0; k < count; ++k) {
        vec4 geometry = f.l[2 * k];
        vec4 colour = f.l[2 * k + 1];
        // d is squared, so only the radius's size matters; a zero radius lights nothing.
        vec2 d = (uv - geometry.xy) / max(abs(geometry.zw), vec2(1e-6));
        sum += colour.rgb * colour.a * exp(-2.0 * dot(d, d));
    }
    return sum;
}

// The sRGB transfer functions (IEC 61966-2-1), inputs clamped to 0 ... 1.
vec3 gfDecode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), vec3(greaterThan(c, vec3(0.04045))));
}
vec3 gfEncode(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, vec3(greaterThan(c, vec3(0.0031308))));
}

void compositeFragment() {
    vec2 uv = vTexCoord;
    NovaFX nova = fcNova.n;
    if (nova.isActive > 0.5 && fcIntro.isIntro < 0.5) {
        vec2 q = uv * NV_SIZE - NV_CORE - vec2(nova.sx, nova.sy);
        vec2 b = vec2(cos(nova.rot) * q.x + sin(nova.rot) * q.y, -sin(nova.rot) * q.x + cos(nova.rot) * q.y) / nova.zoom;
        if (nova.ca < 0.05) {
            fragColor = vec4(clamp(nvComposite((NV_CORE + b) / NV_SIZE, nova.t), 0.0, 1.0), 1.0);
            return;
        }
        float kr = 1.0 + nova.ca / 1000.0;
        float kb = 1.0 - nova.ca / 1000.0;
        float r = nvComposite((NV_CORE + b / kr) / NV_SIZE, nova.t).r;
        float g = nvComposite((NV_CORE + b) / NV_SIZE, nova.t).g;
        float bl = nvComposite((NV_CORE + b / kb) / NV_SIZE, nova.t).b;
        fragColor = vec4(clamp(vec3(r, g, bl), 0.0, 1.0), 1.0);
        return;
    }
    vec4 overlay = texture(fcTexture1, uv);
    if (fcIntro.isIntro > 0.5) {
        fragColor = overlay;
        return;
    }
    vec3 video = videoPixel(uv);
    GlassFrost f = fcFrost.f;
    if (f.params.x > 0.003) video = gfFrost(uv, video);
    if (f.params2.x > 0.5) video = video * (vec3(1.0) + gfRoomLight(uv));
    if (f.params2.y > 0.5) {
        // Colour above the overlay's alpha is emitted light: it adds in linear light.
        vec3 body = min(overlay.rgb, vec3(overlay.a));
        vec3 light = overlay.rgb - body;
        vec3 base = body + video * (1.0 - overlay.a);
        if (max(light.r, max(light.g, light.b)) > 0.002) base = gfEncode(gfDecode(base) + gfDecode(light));
        fragColor = vec4(base, 1.0);
        return;
    }
    fragColor = vec4(overlay.rgb + video * (1.0 - overlay.a), 1.0);
}
#endif

// ---- Composite, the common case: no supernova, no frost or lights, and the
// video already processed (or the pipeline off). The same result as
// compositeFragment there; a software rasteriser runs every branch of the
// full entry, so the host picks this one whenever it applies.
#if defined(compositePlainFragment)
layout(std140, binding = FC_BUFFER_0) uniform PlainIntroBlock { float isIntro; } fcPlainIntro;

void compositePlainFragment() {
    vec4 overlay = texture(fcTexture1, vTexCoord);
    if (fcPlainIntro.isIntro > 0.5) {
        fragColor = overlay;
        return;
    }
    vec3 video = texture(fcTexture0, vTexCoord).rgb;
    fragColor = vec4(overlay.rgb + video * (1.0 - overlay.a), 1.0);
}
#endif

// ---- The plain composite when the video and the overlay are both the
// output's size: each output pixel is one texel of each, fetched as it is
// (the same values the filtered sample gives at a texel centre, without the
// filtering a software rasteriser pays for).
#if defined(compositeExactFragment)
layout(std140, binding = FC_BUFFER_0) uniform ExactIntroBlock { float isIntro; } fcExactIntro;

void compositeExactFragment() {
    ivec2 texel = ivec2(vTexCoord * vec2(textureSize(fcTexture1, 0)));
    vec4 overlay = texelFetch(fcTexture1, texel, 0);
    if (fcExactIntro.isIntro > 0.5) {
        fragColor = overlay;
        return;
    }
    fragColor = vec4(overlay.rgb + texelFetch(fcTexture0, texel, 0).rgb * (1.0 - overlay.a), 1.0);
}
#endif

// ---- Crossfade between two overlays over the camera -----------------------
#if defined(crossfadeFragment)
layout(std140, binding = FC_BUFFER_0) uniform ProgressBlock { float progress; } fcProgress;

void crossfadeFragment() {
    vec2 uv = vTexCoord;
    vec3 video = videoPixel(uv);
    vec4 oldOverlay = texture(fcTexture1, uv);
    vec4 newOverlay = texture(fcTexture2, uv);
    vec4 overlay = oldOverlay + (newOverlay - oldOverlay) * fcProgress.progress;
    fragColor = vec4(overlay.rgb + video * (1.0 - overlay.a), 1.0);
}
#endif

// ---- Dissolve between two opaque camera frames -----------------------------
#if defined(videoDissolveFragment)
layout(std140, binding = FC_BUFFER_0) uniform DissolveBlock { float progress; } fcDissolve;

void videoDissolveFragment() {
    vec3 from = texture(fcTexture0, vTexCoord).rgb;
    vec3 to = texture(fcTexture1, vTexCoord).rgb;
    fragColor = vec4(from + (to - from) * fcDissolve.progress, 1.0);
}
#endif

// ---- An overlay alone over black (it is premultiplied) ---------------------
void standaloneFragment() { fragColor = vec4(texture(fcTexture0, vTexCoord).rgb, 1.0); }

// ---- A frame as NV12 bytes for the encoder ---------------------------------
// The target is an RGBA8 texture a quarter of the frame wide and one and a
// half times as tall: read back row by row, its bytes are the Y plane (four
// samples a texel) followed by the interleaved CbCr plane (two pairs a
// texel). BT.709 in limited range, as the encoder is told; each chroma pair
// stands for a 2x2 block, filtered as swscale's bilinear 2:1 reduction of
// RGB does (a pair of columns, four rows), so both paths give the same
// picture.
#if defined(planarYUVFragment)
const vec3 kLumaWeights = vec3(0.2126, 0.7152, 0.0722);

vec3 nvRGB(int x, int y, ivec2 size) {
    return texelFetch(fcTexture0, clamp(ivec2(x, y), ivec2(0), size - 1), 0).rgb;
}
float lumaCode(vec3 c) { return (16.0 + 219.0 * dot(c, kLumaWeights)) / 255.0; }
vec2 chromaCode(vec3 c) {
    float y = dot(c, kLumaWeights);
    return (vec2(128.0) + 224.0 * vec2((c.b - y) / 1.8556, (c.r - y) / 1.5748)) / 255.0;
}
// The chroma pair of block (2 * bx, 2 * by): the mean of the block's two
// columns, over rows 2by-1 .. 2by+2 weighted 1 3 3 1 (edges repeated).
vec2 blockChroma(int bx, int by, ivec2 size) {
    int x = 2 * bx, y = 2 * by;
    const float weights[4] = float[4](0.0625, 0.1875, 0.1875, 0.0625);
    vec3 sum = vec3(0.0);
    for (int dy = 0; dy < 4; ++dy)
        sum += weights[dy] * (nvRGB(x, y + dy - 1, size) + nvRGB(x + 1, y + dy - 1, size));
    return chromaCode(sum);
}

void planarYUVFragment() {
    ivec2 size = textureSize(fcTexture0, 0);
    ivec2 o = ivec2(gl_FragCoord.xy);
    if (o.y < size.y) {
        int x = 4 * o.x;
        fragColor = vec4(lumaCode(nvRGB(x, o.y, size)), lumaCode(nvRGB(x + 1, o.y, size)),
                         lumaCode(nvRGB(x + 2, o.y, size)), lumaCode(nvRGB(x + 3, o.y, size)));
        return;
    }
    int by = o.y - size.y;
    fragColor = vec4(blockChroma(2 * o.x, by, size), blockChroma(2 * o.x + 1, by, size));
}
#endif
#endif
)GLSL";

}  // namespace

std::string_view compositorShaderSource() { return kSource; }

const std::vector<std::string>& compositorShaderEntryNames() {
    static const std::vector<std::string> names{kFullscreenVertex,  kCompositeFragment,     kVideoLegFragment,
                                                kCrossfadeFragment, kStandaloneFragment,    kVideoDissolveFragment,
                                                kCompositePlainFragment, kCompositeExactFragment, kPlanarYUVFragment};
    return names;
}

const std::vector<std::string>& compositorShaderHelperNames() {
    static const std::vector<std::string> names{
        "applyGrade", "fitUVNoCrop", "fitUV",       "effectiveRatio", "fetchVideo", "videoPixel", "nvSmooth",
        "nvPlaneRho", "nvRoomWarp",  "nvLight",     "nvComposite",    "gfDepth",    "gfFrost",    "gfRoomLight",
        "gfDecode",   "gfEncode",   "nvRGB",       "lumaCode",       "chromaCode", "blockChroma"};
    return names;
}

}  // namespace video

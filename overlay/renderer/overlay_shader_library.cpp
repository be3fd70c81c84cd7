#include "overlay/renderer/overlay_shader_library.h"

#include <charconv>

namespace overlay::renderer {

namespace {

// Positions are logical surface pixels (top-left origin, y down); the GPU
// layer flips clip-space y so gl_FragCoord keeps the same origin in physical
// render-target pixels. All colours are premultiplied.
// std140 blocks always count as active, and a fragment stage may hold only a
// few, so each entry's parameter blocks are compiled only into that entry's
// program: the GPU layer defines the entry's name while compiling it.
constexpr std::string_view kMainBody = R"GLSL(
struct QuadVertex { vec2 position; vec2 uv; vec4 color; };
struct V2F { vec4 position; vec2 uv; vec4 color; };

#ifdef FC_VERTEX
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColor;
layout(std140, binding = FC_VERTEX_BUFFER_1) uniform SurfaceSizeBlock { vec2 surfaceSize; } fcSurface;
layout(std140, binding = FC_VERTEX_BUFFER_2) uniform CardTransformBlock { mat4 matrix; } fcCardTransform;
out vec2 vUV;
out vec4 vColor;

QuadVertex fcStageInput() { return QuadVertex(inPosition, inUV, inColor); }
vec4 fcClipFromSurface(vec2 p) {
    return vec4(p.x / fcSurface.surfaceSize.x * 2.0 - 1.0, 1.0 - p.y / fcSurface.surfaceSize.y * 2.0, 0.0, 1.0);
}
void fcEmit(V2F o) { gl_Position = o.position; vUV = o.uv; vColor = o.color; }

void quadVertex() {
    QuadVertex v = fcStageInput();
    fcEmit(V2F(fcClipFromSurface(v.position), v.uv, v.color));
}

void quadVertex3D() {
    QuadVertex v = fcStageInput();
    vec4 p = fcCardTransform.matrix * vec4(v.position, 0.0, 1.0);
    fcEmit(V2F(fcClipFromSurface(p.xy / p.w), v.uv, v.color));
}
#endif

#ifdef FC_FRAGMENT
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
layout(binding = 0) uniform sampler2D fcTexture0;

float fcCoverage(float d) { return 1.0 - smoothstep(-0.5, 0.5, d); }
// Rounded box: half extent h, radius r.
float fcRoundedBox(vec2 p, vec2 h, float r) {
    vec2 d = abs(p) - h + r;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}
// Rounded box whose inner extent is clamped at zero.
float fcRoundedBoxClamped(vec2 p, vec2 h, float r) {
    vec2 d = abs(p) - max(h - r, 0.0);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}

#if defined(solidRoundedClipFragment) || defined(texturedRoundedClipFragment)
layout(std140, binding = FC_BUFFER_2) uniform ClipRectBlock { vec4 rect; } fcClipRect;  // centre, half extent (logical px)
layout(std140, binding = FC_BUFFER_3) uniform ClipRadiusBlock { float radius; } fcClipRadius;
#endif


void solidFragment() { fragColor = vColor; }

#if defined(solidRoundedClipFragment)
void solidRoundedClipFragment() {
    vec2 p = gl_FragCoord.xy / kRenderScale - fcClipRect.rect.xy;
    float coverage = fcCoverage(fcRoundedBox(p, fcClipRect.rect.zw, fcClipRadius.radius));
    fragColor = vColor * coverage;
}
#endif


void texturedFragment() { fragColor = texture(fcTexture0, vUV) * vColor; }

#if defined(texturedRoundedClipFragment)
void texturedRoundedClipFragment() {
    float radius = max(fcClipRadius.radius, 0.0);
    float lean = max(-fcClipRadius.radius, 0.0);
    vec2 p = gl_FragCoord.xy / kRenderScale - fcClipRect.rect.xy;
    p.x += p.y * lean;
    float coverage = fcCoverage(fcRoundedBox(p, fcClipRect.rect.zw, radius));
    fragColor = texture(fcTexture0, vUV) * vColor * coverage;
}
#endif


#if defined(texturedDimFragment)
layout(std140, binding = FC_BUFFER_0) uniform DimParamsBlock { float desaturate; float brightness; } fcDim;
void texturedDimFragment() {
    vec4 c = texture(fcTexture0, vUV);
    float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    c.rgb = mix(c.rgb, vec3(l), fcDim.desaturate) * fcDim.brightness;
    fragColor = c * vColor;
}
#endif


struct PlateStyle {
    vec4 geom;    // shape half width, half height, corner radius, taper
    vec4 quad;    // quad half width, half height, stroke width, glow radius
    vec4 fillA;   // straight RGBA
    vec4 fillB;
    vec4 stroke;
    vec4 glow;    // rgb, intensity
    vec4 anim;    // sweep centre x, half width, tint with stroke, strength
    vec4 shape;   // kind, tip or skew, chamfer, orbit angle
    vec4 extra;   // sweep tilt, split angle, split hardness, scanlines
    vec4 relief;  // bevel, gloss, arc bow, bevel width
};

#if defined(sdfRoundedRectFragment)
layout(std140, binding = FC_BUFFER_0) uniform RoundedRectBlock { float halfWidth; float halfHeight; float radius; } fcRoundedRect;
void sdfRoundedRectFragment() {
    vec2 h = vec2(fcRoundedRect.halfWidth, fcRoundedRect.halfHeight);
    vec2 p = (vUV - 0.5) * 2.0 * h;
    float coverage = fcCoverage(fcRoundedBox(p, h, fcRoundedRect.radius));
    fragColor = vec4(vColor.rgb * coverage, vColor.a * coverage);
}
#endif


// The rounded trapezoid (top edge at negative y), eroded by the radius.
float fcPlateDistance(vec2 p, float halfWidth, float halfHeight, float radius, float taper) {
    float r = min(radius, min(halfWidth, halfHeight));
    float top = max(halfWidth - taper - r, 0.0);
    float bottom = max(halfWidth - r, 0.0);
    float he = max(halfHeight - r, 0.0);
    vec2 k1 = vec2(bottom, he);
    vec2 k2 = vec2(bottom - top, 2.0 * he);
    vec2 q = vec2(abs(p.x), p.y);
    vec2 ca = vec2(q.x - min(q.x, q.y < 0.0 ? top : bottom), abs(q.y) - he);
    vec2 cb = q - k1 + k2 * clamp(dot(k1 - q, k2) / dot(k2, k2), 0.0, 1.0);
    float s = (cb.x < 0.0 && ca.y < 0.0) ? -1.0 : 1.0;
    return s * sqrt(min(dot(ca, ca), dot(cb, cb))) - r;
}

#if defined(sdfPlateFragment)
layout(std140, binding = FC_BUFFER_0) uniform PlateBlock { vec4 plate; } fcPlate;
void sdfPlateFragment() {
    vec2 h = fcPlate.plate.xy;
    vec2 p = (vUV - 0.5) * 2.0 * h;
    float coverage = fcCoverage(fcPlateDistance(p, h.x, h.y, fcPlate.plate.z, fcPlate.plate.w));
    fragColor = vec4(vColor.rgb * coverage, vColor.a * coverage);
}
#endif


#if defined(sdfPlateStyledFragment)
layout(std140, binding = FC_BUFFER_0) uniform PlateStyleBlock { PlateStyle style; } fcStyled;
void sdfPlateStyledFragment() {
    PlateStyle st = fcStyled.style;
    float hw = st.geom.x, hh = st.geom.y;
    float r = min(st.geom.z, min(hw, hh));
    vec2 p = (vUV - 0.5) * 2.0 * st.quad.xy;
    // 1. arc
    if (st.relief.z != 0.0) {
        float u = clamp(p.x / max(hw, 0.001), -1.0, 1.0);
        p.y += st.relief.z * (1.0 - u * u);
    }
    // 2. distance by kind
    int kind = int(st.shape.x + 0.5);
    float dist;
    if (kind == 0) {
        dist = fcPlateDistance(p, hw, hh, st.geom.z, st.geom.w);
    } else if (kind == 3) {
        float skew = st.shape.y;
        vec2 sp = vec2(p.x + skew * (p.y / max(hh, 0.001)) * 0.5, p.y);
        dist = fcRoundedBoxClamped(sp, vec2(hw - skew * 0.5, hh), r);
    } else {
        float box = fcRoundedBoxClamped(p, vec2(hw, hh), r);
        if (kind == 1) {
            float tip = max(st.shape.y, 0.001);
            vec2 q = vec2(p.x, abs(p.y));
            vec2 n = normalize(vec2(hh, tip));
            dist = max(box, dot(n, vec2(q.x - hw, q.y)));
        } else {
            float c = clamp(st.shape.z, 0.001, min(hw, hh));
            float chamfer = (abs(p.x) + abs(p.y) - (hw + hh - c)) * 0.70710678;
            dist = max(box, chamfer);
        }
    }
    // 3. coverage
    float cov = fcCoverage(dist);
    // 4. fill ramp
    float a = st.extra.y;
    vec2 axis = vec2(sin(a), cos(a));
    float reach = abs(axis.x) * hw + abs(axis.y) * hh;
    float t = clamp((dot(p, axis) + reach) / max(2.0 * reach, 0.0001), 0.0, 1.0);
    if (st.extra.z > 0.001) {
        float aa = 1.5 / max(2.0 * reach, 1.0);
        t = mix(t, smoothstep(0.5 - aa, 0.5 + aa, t), st.extra.z);
    }
    vec4 fill = mix(st.fillA, st.fillB, t);
    // 5. gloss
    if (st.relief.y > 0.001) {
        float g = 1.0 - clamp((p.y + hh) / max(2.0 * hh, 0.0001), 0.0, 1.0);
        float band = smoothstep(0.42, 0.62, g) * 0.55 + g * g * 0.45;
        fill.rgb = mix(fill.rgb, vec3(1.0), band * st.relief.y * 0.55);
    }
    // 6. bevel
    if (st.relief.x > 0.001) {
        float bw = max(st.relief.w, 1.0);
        float depth = max(-dist, 0.0);
        float e = 1.0 - smoothstep(0.0, bw, depth);
        float topness = clamp(-p.y / max(hh, 0.001), -1.0, 1.0);
        fill.rgb = mix(fill.rgb, vec3(1.0), e * max(topness, 0.0) * st.relief.x * 0.85);
        fill.rgb = mix(fill.rgb, vec3(0.0), e * max(-topness, 0.0) * st.relief.x * 0.60);
    }
    float w = st.quad.z;
    // 7. scanlines
    if (st.extra.w > 0.001) {
        float lines = 0.5 + 0.5 * cos(p.y * 3.14159265 / max(w * 1.6, 2.0));
        fill.rgb *= 1.0 - st.extra.w * lines;
    }
    // 8. stroke
    float inner = 1.0 - smoothstep(-w - 0.5, -w + 0.5, dist);
    float strokeA = (w > 0.0 ? clamp(cov - inner, 0.0, 1.0) : 0.0) * st.stroke.a;
    // 9. glow
    float glowA = 0.0;
    if (st.quad.w > 0.5 && max(max(st.fillA.a, st.fillB.a), st.stroke.a) > 0.004) {
        float gd = clamp(max(dist, 0.0) / st.quad.w, 0.0, 1.0);
        glowA = (1.0 - gd) * (1.0 - gd) * st.glow.w * (1.0 - cov);
    }
    // 10. composite back to front
    vec3 rgb = st.glow.rgb * glowA;
    float alpha = glowA;
    float fa = fill.a * cov;
    rgb = fill.rgb * fa + rgb * (1.0 - fa);
    alpha = fa + alpha * (1.0 - fa);
    rgb = st.stroke.rgb * strokeA + rgb * (1.0 - strokeA);
    alpha = strokeA + alpha * (1.0 - strokeA);
    // 11. orbit
    if (st.shape.w > -1e8) {
        float theta = atan(p.y, p.x);
        float delta = theta - st.shape.w;
        delta = delta - 6.28318531 * floor((delta + 3.14159265) / 6.28318531);
        float arc = 1.0 - smoothstep(0.0, 0.60, abs(delta));
        arc *= arc;
        rgb += st.stroke.rgb * arc * strokeA * 1.6 + st.glow.rgb * arc * glowA * 2.0;
    }
    // 12. sweep
    if (st.anim.x > -1e8) {
        float d = abs(p.x - p.y * st.extra.x - st.anim.x);
        float band = 1.0 - smoothstep(0.0, max(st.anim.y, 1.0), d);
        float add = band * band * cov * st.anim.w;
        rgb += st.anim.z > 0.5 ? st.stroke.rgb * add : vec3(add);
        alpha = min(alpha + add, 1.0);
    }
    // 13. output
    fragColor = vec4(rgb * vColor.a, alpha * vColor.a);
}
#endif


vec4 diagHatch(vec2 position, vec3 base, vec3 line15, vec3 line05);
#endif
)GLSL";

constexpr std::string_view kHatchAndRingBody = R"GLSL(
#ifdef FC_FRAGMENT
void diagHatchFragment() {
    fragColor = diagHatch(gl_FragCoord.xy, vec3(0x0B, 0x10, 0x17) / 255.0, vec3(0x14, 0x1D, 0x29) / 255.0,
                          vec3(0x1D, 0x28, 0x38) / 255.0);
}

// Fixed to the surface: depends only on the fragment position.
vec4 diagHatch(vec2 position, vec3 base, vec3 line15, vec3 line05) {
    vec2 px = position / kRenderScale;
    vec2 t = vec2(fmod(px.x, 4.0), fmod(px.y, 4.0));
    float m = t.y - t.x;
    float dMain = min(abs(m), min(abs(m - 4.0), abs(m + 4.0))) / 1.41421356;
    float s = t.x + t.y;
    float dCross = min(abs(s - 4.0), min(abs(s), abs(s - 8.0))) / 1.41421356;
    float covMain = 1.0 - smoothstep(0.25, 1.25, dMain);
    float covCross = 1.0 - smoothstep(-0.25, 0.75, dCross);
    vec3 rgb = mix(mix(base, line15, covMain), line05, covCross);
    return vec4(rgb * 0.6, 0.6);
}

struct BreakGradeParams {
    float tintR; float tintG; float tintB; float darken; float tintAmount; float vignette;
    float coverage; float wipeActive; float edge; float skew; float invert;
    float swapStart; float swapEnd; float surfaceW; float surfaceH;
};
#if defined(breakGradeFragment)
layout(std140, binding = FC_BUFFER_0) uniform BreakGradeBlock {
    float tintR; float tintG; float tintB; float darken; float tintAmount; float vignette;
    float coverage; float wipeActive; float edge; float skew; float invert;
    float swapStart; float swapEnd; float surfaceW; float surfaceH;
} fcGradeBlock;
void breakGradeFragment() {
    BreakGradeParams g = BreakGradeParams(fcGradeBlock.tintR, fcGradeBlock.tintG, fcGradeBlock.tintB,
        fcGradeBlock.darken, fcGradeBlock.tintAmount, fcGradeBlock.vignette, fcGradeBlock.coverage,
        fcGradeBlock.wipeActive, fcGradeBlock.edge, fcGradeBlock.skew, fcGradeBlock.invert,
        fcGradeBlock.swapStart, fcGradeBlock.swapEnd, fcGradeBlock.surfaceW, fcGradeBlock.surfaceH);
    vec2 px = gl_FragCoord.xy / kRenderScale;
    float cov = g.coverage;
    if (g.wipeActive > 0.5) {
        float u = px.x - g.skew * (px.y - g.surfaceH * 0.5);
        float d = g.edge - u;
        float s = saturate((d - g.swapStart) / max(1.0, g.swapEnd - g.swapStart));
        cov = g.invert > 0.5 ? 1.0 - s : s;
    }
    if (cov <= 0.0) { fragColor = vec4(0.0); return; }
    vec2 n = px / vec2(g.surfaceW, g.surfaceH) * 2.0 - 1.0;
    float r = length(n);
    float vig = saturate((r - 0.35) / 1.05);
    float a = saturate(g.darken + g.vignette * vig * vig) * cov;
    fragColor = vec4(vec3(g.tintR, g.tintG, g.tintB) * g.tintAmount * cov, a);
}
#endif


// Abramowitz and Stegun 7.1.26.
float erf_approx(float x) {
    float s = sign(x);
    x = abs(x);
    float t = 1.0 / (1.0 + 0.3275911 * x);
    float y = 1.0 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * exp(-x * x);
    return s * y;
}

float gaussianBoxIntegral1D(float x, float h, float sigma) {
    float k = 1.0 / (sigma * 1.41421356);
    return 0.5 * (erf_approx((h - x) * k) - erf_approx((-h - x) * k));
}

#if defined(shadowRoundedRectFragment)
layout(std140, binding = FC_BUFFER_0) uniform ShadowShapeBlock { vec4 shape; } fcShadowShape;  // hw, hh, radius, sigma
layout(std140, binding = FC_BUFFER_1) uniform ShadowBoxBlock { vec2 halfExtent; } fcShadowBox;
layout(std140, binding = FC_BUFFER_2) uniform ShadowOffsetBlock { vec2 offset; } fcShadowOffset;
void shadowRoundedRectFragment() {
    float hw = fcShadowShape.shape.x, hh = fcShadowShape.shape.y, radius = fcShadowShape.shape.z;
    float sigma = max(fcShadowShape.shape.w, 0.5);
    vec2 p = (vUV - 0.5) * 2.0 * fcShadowBox.halfExtent - fcShadowOffset.offset;
    float coverage;
    if (abs(hw - hh) < 0.5 && abs(radius - hw) < 0.5) {
        coverage = 0.5 * (1.0 - erf_approx((length(p) - hw) / (sigma * 1.41421356)));
    } else {
        vec2 he = max(vec2(hw, hh) - radius, 0.0);
        float se = sqrt(sigma * sigma + radius * radius * 0.25);
        coverage = gaussianBoxIntegral1D(p.x, he.x, se) * gaussianBoxIntegral1D(p.y, he.y, se);
    }
    fragColor = vColor * coverage;
}
#endif


#if defined(neonRingFragment)
layout(std140, binding = FC_BUFFER_0) uniform NeonParamsBlock { vec4 v; } fcNeonParams;        // inner, outer, offset, pulse
layout(std140, binding = FC_BUFFER_1) uniform NeonGradientBlock { vec4 v; } fcNeonGradient;    // A.xy, B.xy
layout(std140, binding = FC_BUFFER_2) uniform NeonGeometryBlock { vec4 v; } fcNeonGeometry;    // ring centre, quad half
#endif


vec4 neonRing(vec2 uv, vec4 params, vec4 gradPoints, vec4 ringCentreAndQuadHalf, vec3 cyan, vec3 magenta);

#if defined(neonRingFragment)
void neonRingFragment() {
    vec4 c = neonRing(vUV, fcNeonParams.v, fcNeonGradient.v, fcNeonGeometry.v, vec3(0.0, 0.94118, 1.0), vec3(1.0, 0.0, 0.90196));
    if (c.a <= 0.0) discard;
    fragColor = c;
}
#endif


// Coverage of a dash pattern with round-ish caps at distance m along one period.
float fcDashCoverage(float m, float dashLength, float period, float hs) {
    if (m < dashLength) return 1.0;
    if (m < dashLength + hs) return 1.0 - smoothstep(hs - 0.5, hs + 0.5, m - dashLength);
    if (m > period - hs) return 1.0 - smoothstep(hs - 0.5, hs + 0.5, period - m);
    return 0.0;
}

vec4 neonRing(vec2 uv, vec4 params, vec4 gradPoints, vec4 ringCentreAndQuadHalf, vec3 cyan, vec3 magenta) {
    vec2 p = (uv - 0.5) * 2.0 * ringCentreAndQuadHalf.zw - ringCentreAndQuadHalf.xy;
    float r = length(p);
    float mid = (params.x + params.y) * 0.5;
    float hs = (params.y - params.x) * 0.5;
    float radial = 1.0 - smoothstep(hs - 0.5, hs + 0.5, abs(r - mid));
    if (radial <= 0.001) return vec4(0.0);
    float arc = atan(p.y, p.x) * mid;
    float scale = mid / 88.0;
    float circumference = 6.28318531 * mid;
    float count = max(1.0, floor(circumference / (265.0 * scale) + 0.5));
    float period = circumference / count;
    float dashLength = period * 80.0 / 265.0;
    float s = arc + params.z * 2.0 * period / (530.0 * scale);
    float m = fmod(fmod(s, period) + period, period);
    float dash = fcDashCoverage(m, dashLength, period, hs);
    if (dash <= 0.001) return vec4(0.0);
    vec2 A = gradPoints.xy, B = gradPoints.zw;
    float t = clamp(dot(p - A, B - A) / max(dot(B - A, B - A), 0.0001), 0.0, 1.0);
    vec3 colour = t < 0.5 ? mix(cyan, magenta, 2.0 * t) : mix(magenta, cyan, 2.0 * (t - 0.5));
    float alpha = radial * dash * params.w;
    return vec4(colour * alpha, alpha);
}

#if defined(equityRingFragment)
layout(std140, binding = FC_BUFFER_0) uniform EquityRingBlock { vec4 v; } fcEquityRing;  // half stroke, offset, period, pulse
layout(std140, binding = FC_BUFFER_1) uniform EquityQuadBlock { vec2 halfExtent; } fcEquityQuad;
layout(std140, binding = FC_BUFFER_2) uniform EquityHexA { vec4 v; } fcHexA;
layout(std140, binding = FC_BUFFER_3) uniform EquityHexB { vec4 v; } fcHexB;
layout(std140, binding = FC_BUFFER_4) uniform EquityHexC { vec4 v; } fcHexC;
layout(std140, binding = FC_BUFFER_5) uniform EquityArcA { vec4 v; } fcArcA;
layout(std140, binding = FC_BUFFER_6) uniform EquityArcB { vec4 v; } fcArcB;
void equityRingFragment() {
    vec2 p = (vUV - 0.5) * 2.0 * fcEquityQuad.halfExtent;
    vec2 verts[6] = vec2[6](fcHexA.v.xy, fcHexA.v.zw, fcHexB.v.xy, fcHexB.v.zw, fcHexC.v.xy, fcHexC.v.zw);
    float ends[6] = float[6](fcArcA.v.x, fcArcA.v.y, fcArcA.v.z, fcArcA.v.w, fcArcB.v.x, fcArcB.v.y);
    float best = 1e30;
    float bestArc = 0.0;
    for (int i = 0; i < 6; ++i) {
        vec2 a = verts[i];
        vec2 b = verts[(i + 1) % 6];
        vec2 ab = b - a;
        float t = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-6), 0.0, 1.0);
        float d = length(p - (a + ab * t));
        if (d < best) {
            best = d;
            bestArc = (i == 0 ? 0.0 : ends[i - 1]) + t * length(ab);
        }
    }
    float hs = fcEquityRing.v.x;
    float radial = 1.0 - smoothstep(hs - 0.5, hs + 0.5, best);
    if (best > hs + 0.5 || radial <= 0.001) discard;
    float period = fcEquityRing.v.z;
    float dashLength = period * 60.0 / 320.0;
    float s = bestArc + fcEquityRing.v.y;
    float m = fmod(fmod(s, period) + period, period);
    float dash = fcDashCoverage(m, dashLength, period, hs);
    if (dash <= 0.001) discard;
    float alpha = radial * dash * fcEquityRing.v.w;
    fragColor = vec4(alpha);
}
#endif

#endif
)GLSL";

constexpr std::string_view kSupernovaBody = R"GLSL(
#ifdef FC_FRAGMENT
#if defined(supernovaFallInFragment)
layout(std140, binding = FC_BUFFER_0) uniform SupernovaBlock { vec4 v; } fcSupernova;  // x = progress
void supernovaFallInFragment() {
    float q = fcSupernova.v.x;
    if (q <= 0.0) { fragColor = texture(fcTexture0, vUV); return; }
    if (q >= 1.0) { fragColor = vec4(0.0); return; }
    const vec2 SZ = vec2(1920.0, 1080.0);
    const vec2 C = vec2(960.0, 640.0);
    vec2 d = vUV * SZ - C;
    float R = length(d);
    float k = max(1.0 - pow(q, 1.8), 0.004);
    float ky = k * (1.0 - 0.65 * pow(q, 1.5));
    float angle = -3.0 * pow(q, 2.2) / (1.0 + R / 300.0);
    float ca = cos(angle), sa = sin(angle);
    vec2 r = vec2(d.x * ca - d.y * sa, d.x * sa + d.y * ca);
    vec4 acc = vec4(0.0);
    for (int i = 0; i < 5; ++i) {
        float kk = 1.0 + 0.16 * q * float(i) / 4.0;
        vec2 uv2 = (C + r / vec2(k * kk, ky * kk)) / SZ;
        if (uv2.x < 0.0 || uv2.x > 1.0 || uv2.y < 0.0 || uv2.y > 1.0) continue;
        acc += textureLod(fcTexture0, uv2, 0.0);
    }
    acc /= 5.0;
    acc *= 1.0 - smoothstep(0.0, 1.0, (q - 0.8) / 0.2);
    float heat = clamp(1.4 * q * q, 0.0, 1.0) * exp(-R / 500.0);
    acc.rgb += acc.a * heat * vec3(1.0, 0.72, 0.4);
    fragColor = acc;
}
#endif

#endif
)GLSL";

constexpr std::string_view kKernelBody = R"GLSL(
#if defined(FC_COMPUTE) || defined(FC_FRAGMENT)
float fcDecodeSRGB(float c) { return c > 0.04045 ? pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
float fcEncodeSRGB(float c) {
    c = clamp(c, 0.0, 1.0);
    return c > 0.0031308 ? 1.055 * pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
}
vec3 fcDecodeSRGB3(vec3 c) { return vec3(fcDecodeSRGB(c.r), fcDecodeSRGB(c.g), fcDecodeSRGB(c.b)); }
vec3 fcEncodeSRGB3(vec3 c) { return vec3(fcEncodeSRGB(c.r), fcEncodeSRGB(c.g), fcEncodeSRGB(c.b)); }

// The 2:1 average in linear light of one 2x2 block of premultiplied texels;
// with carry, light beyond the coverage (rgb above alpha) is added with a
// soft knee instead of being clipped.
vec4 fcLinearLightAverage(vec4 texels[4], bool carry) {
    if (!carry && all(equal(texels[0], texels[1])) && all(equal(texels[0], texels[2])) &&
        all(equal(texels[0], texels[3])))
        return texels[0];  // a flat block averages to itself in any light
    vec3 light = vec3(0.0);
    vec3 freeLight = vec3(0.0);
    float alpha = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec4 c = texels[i];
        if (carry) freeLight += fcDecodeSRGB3(clamp(c.rgb - c.a, 0.0, 1.0));
        if (c.a > 0.0) {
            light += fcDecodeSRGB3(clamp(c.rgb / c.a, 0.0, 1.0)) * c.a;
            alpha += c.a;
        }
    }
    if (!carry) return alpha <= 0.0 ? vec4(0.0) : vec4(fcEncodeSRGB3(light / alpha) * alpha / 4.0, alpha / 4.0);
    float a = alpha / 4.0;
    vec3 body = alpha > 0.0 ? fcEncodeSRGB3(light / alpha) * a : vec3(0.0);
    vec3 fl = fcEncodeSRGB3(freeLight / 4.0);
    vec3 room = max(1.0 - body, 0.02);
    vec3 knee = 0.85 * room;
    vec3 over = max(fl - knee, 0.0);
    return vec4(body + min(fl, knee) + (room - knee) * (1.0 - exp(-over / (room - knee))), a);
}
#endif

#ifdef FC_FRAGMENT
// The same downsample as a fragment pass over the destination (the source
// is fragment texture 0, the carry flag the vertex colour's red): on the
// software rasteriser it runs about three times faster than the compute path.
void linearLightDownsampleFragment() {
    ivec2 p = ivec2(gl_FragCoord.xy) * 2;
    vec4 texels[4];
    for (int i = 0; i < 4; ++i) texels[i] = texelFetch(fcTexture0, p + ivec2(i & 1, i >> 1), 0);
    fragColor = fcLinearLightAverage(texels, vColor.r > 0.5);
}
#endif

#ifdef FC_COMPUTE
layout(local_size_x = 32, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D fcKernelTexture0;
layout(binding = 1) uniform sampler2D fcKernelTexture1;
layout(rgba8, binding = 1) writeonly uniform highp image2D fcKernelOutput1;
layout(std140, binding = FC_BUFFER_0) uniform DownsampleOrigin { uvec2 origin; } fcOrigin;
layout(std140, binding = FC_BUFFER_1) uniform DownsampleLimit { uvec2 limit; } fcLimit;
layout(std140, binding = FC_BUFFER_2) uniform DownsampleCarry { uint carry; } fcCarry;
layout(std430, binding = 0) buffer CompareCounter { uint differing; } fcCompareCounter;

void linearLightDownsample2x() {
    uvec2 gid = gl_GlobalInvocationID.xy + fcOrigin.origin;
    if (gid.x >= fcLimit.limit.x || gid.y >= fcLimit.limit.y) return;
    vec4 texels[4];
    for (int i = 0; i < 4; ++i) texels[i] = texelFetch(fcKernelTexture0, ivec2(gid * 2u) + ivec2(i & 1, i >> 1), 0);
    imageStore(fcKernelOutput1, ivec2(gid), fcLinearLightAverage(texels, fcCarry.carry != 0u));
}

void overlayCompare() {
    ivec2 size = textureSize(fcKernelTexture0, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    if (any(notEqual(texelFetch(fcKernelTexture0, p, 0), texelFetch(fcKernelTexture1, p, 0))))
        atomicAdd(fcCompareCounter.differing, 1u);
}
#endif
)GLSL";

std::string decimal(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return "1.0";
    return std::string(text, end);
}

}  // namespace

std::string overlayShaderHeader(double renderScale, double presentScale) {
    return "// Overlay shader library (GLSL ES; the GPU layer adds the version and the stage switches).\n"
           "const float kRenderScale = " + decimal(renderScale) + ";\n"
           "const float kPresentScale = " + decimal(presentScale) + ";\n";
}

std::string_view overlayShaderMainBody() { return kMainBody; }
std::string_view overlayShaderHatchAndRingBody() { return kHatchAndRingBody; }
std::string_view overlayShaderSupernovaBody() { return kSupernovaBody; }
std::string_view overlayShaderKernelBody() { return kKernelBody; }

const std::vector<std::string>& overlayShaderEntryNames() {
    static const std::vector<std::string> names = {
        "quadVertex", "quadVertex3D", "solidFragment", "solidRoundedClipFragment", "texturedFragment",
        "texturedRoundedClipFragment", "texturedDimFragment", "sdfRoundedRectFragment", "sdfPlateFragment",
        "sdfPlateStyledFragment", "diagHatchFragment", "breakGradeFragment", "shadowRoundedRectFragment",
        "neonRingFragment", "equityRingFragment", "supernovaFallInFragment", "linearLightDownsample2x",
        "linearLightDownsampleFragment", "overlayCompare"};
    return names;
}

const std::vector<std::string>& overlayShaderHelperNames() {
    static const std::vector<std::string> names = {"QuadVertex", "V2F", "PlateStyle", "diagHatch",
                                                   "BreakGradeParams", "erf_approx", "gaussianBoxIntegral1D",
                                                   "neonRing", "fcDecodeSRGB", "fcEncodeSRGB"};
    return names;
}

}  // namespace overlay::renderer

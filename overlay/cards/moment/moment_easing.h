#pragma once
// The windowed ease-in-out cubic shared by the moment cards and other overlay
// drawing: the eased progress through (start, start + duration), and no value
// outside that open window, so that a caller can skip a layer (a light sweep,
// a flash) that is not running.
#include <optional>

std::optional<float> easeInOutWindow(double now, double start, double duration);

// The curves the moment cards share; x is clamped to 0..1 where noted.
namespace MomentCurves {
// 0 at or below 0, 1 − 2^(−10x) inside, 1 from 1 on.
float expoOut(float x);
// Back-out with overshoot c on x clamped: 1 + (c + 1)(x − 1)³ + c(x − 1)².
float backOut(float x, float c);
// x²(3 − 2x) on x clamped.
float smoothstep(float x);
// Ease-in-out cubic on x clamped.
float inOutCubic(float x);
float clamp01(float x);
}  // namespace MomentCurves

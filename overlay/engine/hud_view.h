#pragma once
// A HUD view as a value: a stack of vector layers (polygons, rounded
// rectangles, circles, tiled images) with fills, strokes, opacity, masks and
// shadows, in the HUD's pixel space (already multiplied by its scale). The
// view toolkit of the view-based overlay draws it; the style providers only
// build it, so they stay free of any toolkit.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/mixer/color_from_hex.h"

namespace overlay::hud {

using Color = audio::mixer::SRGBColor;

Color hex(std::string_view text);  // colorFromHex with alpha 1
Color white(double opacity = 1);
Color black(double opacity = 1);
Color clear();
Color withOpacity(Color color, double opacity);

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A solid colour (one stop) or a linear gradient from `start` to `end`
// (unit points of the shape's bounds: top to bottom is (0.5,0) to (0.5,1)).
struct Paint {
    std::vector<Color> stops;
    Point start{0.5, 0}, end{0.5, 1};
    static Paint solid(Color color) { return {{color}}; }
    static Paint vertical(std::vector<Color> stops) { return {std::move(stops)}; }
    static Paint horizontal(std::vector<Color> stops) { return {std::move(stops), {0, 0.5}, {1, 0.5}}; }
    friend bool operator==(const Paint&, const Paint&) = default;
};

struct Stroke {
    Paint paint;
    double width = 1;
    double miterLimit = 10;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

struct Shadow {
    Color color;
    double radius = 0;
    Point offset;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// A bitmap the view tiles over its frame (rows top first, BGRA premultiplied).
struct TileImage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

enum class ShapeKind { none, polygon, roundedRect, circle, rect, tiledImage, avatarBadgeShape };

struct HUDView {
    std::string name;  // which decoration this is, for the toolkit and tests
    ShapeKind shape = ShapeKind::none;
    std::vector<Point> polygon;   // closed, in order
    Point origin;                 // frame of rect / rounded rect / circle (circle: centre)
    double width = 0, height = 0; // zero size: fills the frame the consumer gives it
    double cornerRadius = 0;      // continuous corners
    double radius = 0;            // circle
    std::optional<Paint> fill;
    std::optional<Stroke> stroke;
    double opacity = 1;
    double rotationDegrees = 0;   // about the frame's centre
    std::vector<Point> mask;      // closed polygon; empty: none
    std::optional<Shadow> shadow;
    bool flattened = false;       // drawn as one offscreen group, then shadowed
    std::shared_ptr<const TileImage> tile;
    std::vector<double> values;   // the construction values of toolkit-owned views
    std::vector<HUDView> layers;  // bottom to top, drawn after this view's own shape

    bool empty() const { return shape == ShapeKind::none && layers.empty(); }
};

}  // namespace overlay::hud

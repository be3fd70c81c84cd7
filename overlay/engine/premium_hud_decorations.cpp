#include "overlay/engine/premium_hud_decorations.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "overlay/engine/hud_style_provider.h"

namespace overlay::hud {

namespace {

std::vector<Point> scaled(std::initializer_list<Point> points, double scale) {
    std::vector<Point> out;
    for (auto p : points) out.push_back({p.x * scale, p.y * scale});
    return out;
}

HUDView polygon(std::string name, std::vector<Point> points, std::optional<Paint> fill,
                std::optional<Stroke> stroke = std::nullopt, double opacity = 1) {
    HUDView view;
    view.name = std::move(name);
    view.shape = ShapeKind::polygon;
    view.polygon = std::move(points);
    view.fill = std::move(fill);
    view.stroke = std::move(stroke);
    view.opacity = opacity;
    return view;
}

std::vector<Point> innerPlate(double scale) {
    return scaled({{459, 159}, {1428, 159}, {1374, 321}, {399, 321}}, scale);
}

HatchTile& cachedTile() {
    static HatchTile tile;
    return tile;
}
int renderCount = 0;

std::shared_ptr<const TileImage> renderHatch(double q) {
    const double b = 12 * q;
    const double size = 8 * b;
    int n = size >= 2 && size < 1 << 14 ? int(size) : 1;
    auto image = std::make_shared<TileImage>();
    image->width = image->height = n;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        image->width = image->height = 1;
        image->pixels.assign(4, 0);  // blank: the hatch layer shows nothing
        return image;
    }
    cairo_t* cr = cairo_create(surface);
    // The bitmap's own space has its origin at the bottom left.
    cairo_translate(cr, 0, n);
    cairo_scale(cr, 1, -1);
    cairo_set_source_rgb(cr, 11 / 255.0, 16 / 255.0, 23 / 255.0);
    cairo_rectangle(cr, 0, 0, n, n);
    cairo_fill(cr);
    if (n >= 2) {
        const int f = std::max(1, int(b));
        const int k = n / f + 2;
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                cairo_set_source_rgb(cr, 20 / 255.0, 29 / 255.0, 41 / 255.0);
                cairo_set_line_width(cr, std::max(0.5, 1.5 * q));
                cairo_move_to(cr, j * b, i * b);
                cairo_line_to(cr, (j + 1) * b, (i + 1) * b);
                cairo_stroke(cr);
                cairo_set_source_rgb(cr, 29 / 255.0, 40 / 255.0, 56 / 255.0);
                cairo_set_line_width(cr, std::max(0.25, 0.5 * q));
                cairo_move_to(cr, (j + 1) * b, i * b);
                cairo_line_to(cr, j * b, (i + 1) * b);
                cairo_stroke(cr);
            }
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image->pixels.resize(size_t(n) * n * 4);
    for (int row = 0; row < n; ++row) std::memcpy(&image->pixels[size_t(row) * n * 4], data + row * stride, size_t(n) * 4);
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace

Shadow premiumDropShadow(double scale) { return {black(0.8), std::max(2.0, 4 * scale), {3 * scale, 5 * scale}}; }

HatchTile hatchTile(double scale) {
    const double q = std::round(scale * 50) / 50;  // halves away from zero
    auto& tile = cachedTile();
    if (tile.image && tile.quantisedScale == q) return tile;
    ++renderCount;
    tile = {q, renderHatch(q)};
    return tile;
}

int hatchTileRenderCount() { return renderCount; }

HUDView premiumDiagHatchOverlay(double scale) {
    HUDView view;
    view.name = "PremiumDiagHatchOverlay";
    view.shape = ShapeKind::tiledImage;
    view.tile = hatchTile(scale).image;
    return view;
}

HUDView premiumPlate(double scale) {
    HUDView view;
    view.name = "PremiumPlate";
    view.flattened = true;
    view.shadow = premiumDropShadow(scale);
    view.layers.push_back(polygon("outer", scaled({{450, 150}, {1440, 150}, {1380, 330}, {390, 330}}, scale),
                                  Paint::vertical(premiumSteelStops())));
    view.layers.push_back(polygon("inner", innerPlate(scale), Paint::vertical(premiumNavyStops())));
    HUDView hatch = premiumDiagHatchOverlay(scale);
    hatch.opacity = 0.6;
    hatch.mask = innerPlate(scale);
    view.layers.push_back(std::move(hatch));
    view.layers.push_back(polygon("sheen", scaled({{450, 150}, {1440, 150}, {1410, 225}, {426, 225}}, scale),
                                  Paint::solid(white(0.08))));
    view.layers.push_back(polygon("goldEdge", scaled({{450, 150}, {468, 150}, {408, 330}, {390, 330}}, scale),
                                  Paint::vertical(premiumGoldStops())));
    return view;
}

HUDView premiumStackBadge(double, double, double, double scale) {
    HUDView view;
    view.name = "PremiumStackBadge";
    const auto tab = scaled({{165, 429}, {495, 429}, {450, 549}, {120, 549}}, scale);
    view.layers.push_back(polygon("tab", tab, Paint::solid(hex("152134"))));
    view.layers.push_back(
        polygon("tabOutline", tab, std::nullopt, Stroke{Paint::solid(hex("31507d")), std::max(1.0, 2 * scale), 10}));
    view.layers.push_back(polygon("sheen", scaled({{165, 429}, {495, 429}, {490, 459}, {170, 459}}, scale),
                                  Paint::solid(white(0.08))));
    return view;
}

HUDView premiumAvatarBadge(double scale, double avatarCenterX, double avatarCenterY, double avatarRadius) {
    const Point c{avatarCenterX * scale, avatarCenterY * scale};
    const double r = avatarRadius * scale;
    HUDView view;
    view.name = "PremiumAvatarBadge";
    view.flattened = true;
    view.shadow = premiumDropShadow(scale);
    view.layers.push_back(premiumStackBadge(c.x, c.y, r, scale));
    HUDView ring;
    ring.name = "ring";
    ring.shape = ShapeKind::circle;
    ring.origin = c;
    ring.radius = r;
    ring.fill = Paint::solid(hex("121b29"));
    ring.stroke = Stroke{Paint::solid(black()), std::max(1.0, 2 * scale), 10};
    view.layers.push_back(ring);
    HUDView inner;
    inner.name = "innerDisc";
    inner.shape = ShapeKind::circle;
    inner.origin = c;
    inner.radius = r - 4 * scale;
    inner.fill = Paint::solid(hex("0d1117"));
    view.layers.push_back(inner);
    return view;
}

HUDView premiumEquityBadge(double scale) {
    const double a = 36, w = 246, h = 144;
    const auto hexagon = scaled({{a, 0}, {w - a, 0}, {w, h / 2}, {w - a, h}, {a, h}, {0, h / 2}}, scale);
    HUDView view;
    view.name = "PremiumEquityBadge";
    view.shadow = premiumDropShadow(scale);
    view.width = w * scale;
    view.height = h * scale;
    view.layers.push_back(polygon("hexagon", hexagon, Paint::vertical(premiumNavyStops())));
    view.layers.push_back(polygon("rim", hexagon, std::nullopt,
                                  Stroke{Paint::vertical(premiumGoldStops()), std::max(1.0, 2 * scale), 10}));
    return view;
}

HUDView premiumActionPlate(std::string_view actionText, double scale) {
    const auto [top, bottom] = actionColorPair(actionText);
    const auto plate = scaled({{0, 0}, {810, 0}, {753, 135}, {57, 135}}, scale);
    HUDView view;
    view.name = "PremiumActionPlate";
    view.flattened = true;
    view.shadow = premiumDropShadow(scale);
    view.width = 810 * scale;
    view.height = 135 * scale;
    view.layers.push_back(polygon("plate", plate, Paint::vertical({top, bottom})));
    view.layers.push_back(
        polygon("sheen", scaled({{0, 0}, {810, 0}, {783, 60}, {27, 60}}, scale), Paint::solid(white(0.1))));
    view.layers.push_back(
        polygon("rim", plate, std::nullopt, Stroke{Paint::solid(white(0.3)), std::max(1.0, 1.5 * scale), 10}));
    return view;
}

HUDView premiumCardBackdrop(double scale) {
    HUDView view;
    view.name = "PremiumCardBackdrop";
    view.shadow = Shadow{black(0.55), 3 * scale, {2 * scale, 3 * scale}};
    HUDView fill;
    fill.name = "fill";
    fill.shape = ShapeKind::roundedRect;
    fill.cornerRadius = 12 * scale;
    fill.fill = Paint::vertical({white(), hex("e0e0e0")});
    fill.opacity = 0.5;
    HUDView rim = fill;
    rim.name = "rim";
    rim.fill.reset();
    rim.opacity = 1;
    rim.stroke = Stroke{Paint::solid(hex("999999")), std::max(0.5, scale), 10};
    view.layers = {fill, rim};
    return view;
}

HUDView premiumShimmerDecoration(double scale, double phase) {
    const double travel = 1050 * scale, band = 350 * scale, start = 40 * scale;
    HUDView view;
    view.name = "PremiumShimmerDecoration";
    view.shape = ShapeKind::rect;
    view.width = band;
    view.height = 200 * scale;
    view.fill = Paint::horizontal({clear(), white(0.06), white(0.15), white(0.06), clear()});
    view.rotationDegrees = -10;
    const Point centre{(2 * band + travel) * phase + start, 240 * scale};
    view.origin = {centre.x - band / 2, centre.y - 100 * scale};
    view.mask = innerPlate(scale);
    view.values = {scale, phase};
    return view;
}

}  // namespace overlay::hud

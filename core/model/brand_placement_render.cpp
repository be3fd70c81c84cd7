#include "core/model/brand_placement_render.h"

const std::array<std::string_view, 4> BrandItemKindCodes::codes{"image", "text", "ticker", "shape"};
const std::array<std::string_view, 4> BrandEntranceCodes::codes{"none", "fade", "slideUp", "slideDown"};
const std::array<std::string_view, 5> BrandLoopEffectCodes::codes{"none", "shine", "orbit", "neonPulse", "sweep"};
const std::array<std::string_view, 3> BrandTextPlateCodes::codes{"none", "plate", "plateRule"};
const std::array<std::string_view, 8> BrandPlateShapeCodes::codes{"rounded", "square", "pill",  "angled",
                                                                 "chevron", "notch",  "hexagon", "slant"};

float plateShapeAngledFactor(BrandPlateShape shape) { return shape == BrandPlateShape::angled ? 0.3f : 0.0f; }
float plateShapeChevronFactor(BrandPlateShape shape) { return shape == BrandPlateShape::chevron ? 0.62f : 0.0f; }
float plateShapeSlantFactor(BrandPlateShape shape) { return shape == BrandPlateShape::slant ? 0.39f : 0.0f; }

bool BrandPlacementRender::usesStyledPlate() const {
    return colorIsSet(plateColor2) || colorIsSet(plateStroke) || (colorIsSet(glowColor) && glowRadius > 0) ||
           plateScan > 0 || plateBevel > 0 || plateGloss > 0 || plateArc != 0 ||
           plateShapeChevronFactor(plateShape) > 0 || plateShape == BrandPlateShape::notch ||
           plateShape == BrandPlateShape::hexagon || plateShapeSlantFactor(plateShape) > 0;
}

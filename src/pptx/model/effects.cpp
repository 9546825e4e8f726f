#include "pptx/model/effects.hpp"

namespace velmora::pptx::model {

bool outer_shadow_eq(const OuterShadow& a, const OuterShadow& b) {
    return a.blurRadius == b.blurRadius && a.distance == b.distance && a.direction == b.direction &&
           a.rotateWithShape == b.rotateWithShape && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
           opt_color_value_eq(a.color, b.color) && a.alignment == b.alignment;
}

bool shape_effects_eq(const ShapeEffects& a, const ShapeEffects& b) {
    if (a.outerShadow.has_value() != b.outerShadow.has_value()) return false;
    return !a.outerShadow || outer_shadow_eq(*a.outerShadow, *b.outerShadow);
}

bool opt_shape_effects_eq(const std::optional<ShapeEffects>& a, const std::optional<ShapeEffects>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || shape_effects_eq(*a, *b);
}

}  // namespace velmora::pptx::model

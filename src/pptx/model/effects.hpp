#pragma once
// The effect list of a shape, picture or text run. The model keeps one effect
// of the DrawingML effect list: the outer shadow.
#include <cstdint>
#include <optional>
#include <string>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct OuterShadow {
    std::optional<ColorValue> color;
    std::int64_t blurRadius = 0;  // EMU
    std::int64_t distance = 0;    // EMU
    std::int64_t direction = 0;   // 60,000ths of a degree
    bool rotateWithShape = true;
    double scaleX = 1.0;          // 1.0 = 100 %
    double scaleY = 1.0;
    std::string alignment = "b";  // DrawingML rectangle alignment
};

struct ShapeEffects {
    std::optional<OuterShadow> outerShadow;
};

bool outer_shadow_eq(const OuterShadow& a, const OuterShadow& b);
bool shape_effects_eq(const ShapeEffects& a, const ShapeEffects& b);
bool opt_shape_effects_eq(const std::optional<ShapeEffects>& a, const std::optional<ShapeEffects>& b);

inline bool operator==(const OuterShadow& a, const OuterShadow& b) { return outer_shadow_eq(a, b); }
inline bool operator==(const ShapeEffects& a, const ShapeEffects& b) { return shape_effects_eq(a, b); }

}  // namespace velmora::pptx::model

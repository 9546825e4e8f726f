#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

namespace {
// Optional doubles: both absent, or both present and equal as IEEE values.
bool opt_double_eq(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || *a == *b;
}
}  // namespace

bool color_value_eq(const ColorValue& a, const ColorValue& b) {
    return a.rgb == b.rgb && a.themeColor == b.themeColor && a.themeTint == b.themeTint &&
           a.themeShade == b.themeShade && a.autoColor == b.autoColor &&
           opt_double_eq(a.luminanceModulation, b.luminanceModulation) &&
           opt_double_eq(a.luminanceOffset, b.luminanceOffset) &&
           opt_double_eq(a.saturationModulation, b.saturationModulation) && opt_double_eq(a.alpha, b.alpha);
}

bool opt_color_value_eq(const std::optional<ColorValue>& a, const std::optional<ColorValue>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || color_value_eq(*a, *b);
}

}  // namespace velmora::pptx::model

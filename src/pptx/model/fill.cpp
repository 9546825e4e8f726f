#include "pptx/model/fill.hpp"

namespace velmora::pptx::model {

bool gradient_stop_eq(const GradientStop& a, const GradientStop& b) {
    return a.position == b.position && color_value_eq(a.color, b.color);
}

bool gradient_fill_eq(const GradientFill& a, const GradientFill& b) {
    if (a.type != b.type) return false;
    if (a.angle.has_value() != b.angle.has_value() || (a.angle && !(*a.angle == *b.angle))) return false;
    if (a.stops.size() != b.stops.size()) return false;
    for (std::size_t i = 0; i < a.stops.size(); ++i)
        if (!gradient_stop_eq(a.stops[i], b.stops[i])) return false;
    return true;
}

bool shape_fill_eq(const ShapeFill& a, const ShapeFill& b) {
    if (a.type != b.type || !opt_color_value_eq(a.color, b.color)) return false;
    if (a.gradient.has_value() != b.gradient.has_value()) return false;
    return !a.gradient || gradient_fill_eq(*a.gradient, *b.gradient);
}

bool opt_shape_fill_eq(const std::optional<ShapeFill>& a, const std::optional<ShapeFill>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || shape_fill_eq(*a, *b);
}

ShapeFill shape_fill_of_type(std::string_view type) { return ShapeFill{std::string(type), {}, {}}; }

}  // namespace velmora::pptx::model

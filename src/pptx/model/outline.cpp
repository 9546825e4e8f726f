#include "pptx/model/outline.hpp"

namespace velmora::pptx::model {

bool line_end_eq(const LineEnd& a, const LineEnd& b) {
    return a.type == b.type && a.width == b.width && a.length == b.length;
}

bool shape_outline_eq(const ShapeOutline& a, const ShapeOutline& b) {
    if (a.width.has_value() != b.width.has_value() || (a.width && !(*a.width == *b.width))) return false;
    if (!opt_color_value_eq(a.color, b.color)) return false;
    if (a.gradient.has_value() != b.gradient.has_value() || (a.gradient && !gradient_fill_eq(*a.gradient, *b.gradient)))
        return false;
    if (a.style != b.style || a.cap != b.cap || a.join != b.join) return false;
    if (a.headEnd.has_value() != b.headEnd.has_value() || (a.headEnd && !line_end_eq(*a.headEnd, *b.headEnd)))
        return false;
    return a.tailEnd.has_value() == b.tailEnd.has_value() && (!a.tailEnd || line_end_eq(*a.tailEnd, *b.tailEnd));
}

bool opt_shape_outline_eq(const std::optional<ShapeOutline>& a, const std::optional<ShapeOutline>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || shape_outline_eq(*a, *b);
}

}  // namespace velmora::pptx::model

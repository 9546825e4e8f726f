#include "pptx/model/style.hpp"

namespace velmora::pptx::model {

bool style_reference_eq(const StyleReference& a, const StyleReference& b) {
    return a.index == b.index && opt_color_value_eq(a.color, b.color);
}

bool shape_style_eq(const ShapeStyle& a, const ShapeStyle& b) {
    auto ref_eq = [](const std::optional<StyleReference>& x, const std::optional<StyleReference>& y) {
        return x.has_value() == y.has_value() && (!x || style_reference_eq(*x, *y));
    };
    return opt_color_value_eq(a.fontColor, b.fontColor) && ref_eq(a.fill, b.fill) && ref_eq(a.line, b.line) &&
           a.fillDisabled == b.fillDisabled && a.lineDisabled == b.lineDisabled;
}

}  // namespace velmora::pptx::model

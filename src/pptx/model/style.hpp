#pragma once
// Shape styles and style references: a shape's (or background's) references
// into the theme's style matrix instead of fills and lines of its own.
#include <cstdint>
#include <optional>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// index: fill references 0 and 1000 = no fill, 1..999 = fills[index - 1],
// 1001.. = backgroundFills[index - 1001]; line references 0 = no line,
// 1.. = lines[index - 1]. Stored as read; no range is enforced.
struct StyleReference {
    std::uint32_t index = 0;
    std::optional<ColorValue> color;  // replaces "phClr" in the selected entry
};

struct ShapeStyle {
    std::optional<ColorValue> fontColor;
    std::optional<StyleReference> fill;
    std::optional<StyleReference> line;
    bool fillDisabled = false;
    bool lineDisabled = false;
};

bool style_reference_eq(const StyleReference& a, const StyleReference& b);
bool shape_style_eq(const ShapeStyle& a, const ShapeStyle& b);

inline bool operator==(const StyleReference& a, const StyleReference& b) { return style_reference_eq(a, b); }
inline bool operator==(const ShapeStyle& a, const ShapeStyle& b) { return shape_style_eq(a, b); }

}  // namespace velmora::pptx::model

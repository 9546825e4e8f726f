#pragma once
// Line (stroke) settings of a shape, picture, table-cell border, theme line
// style or table-style border, and the decorations at a line's two ends.
// An outline whose members are all absent says explicitly "no line"; an absent
// outline (in the holder's optional) means "no line settings of its own".
#include <optional>
#include <string>

#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"

namespace velmora::pptx::model {

struct LineEnd {
    std::string type;                   // DrawingML line-end type; "none" draws nothing
    std::optional<std::string> width;   // "sm", "med", "lg"
    std::optional<std::string> length;  // "sm", "med", "lg"
};

struct ShapeOutline {
    std::optional<double> width;  // EMU, 12,700 per point
    std::optional<ColorValue> color;
    std::optional<GradientFill> gradient;
    std::optional<std::string> style;  // preset dash; absent or "solid" = undashed
    std::optional<std::string> cap;
    std::optional<std::string> join;   // "round", "bevel", "miter"
    std::optional<LineEnd> headEnd;
    std::optional<LineEnd> tailEnd;
};

bool line_end_eq(const LineEnd& a, const LineEnd& b);
bool shape_outline_eq(const ShapeOutline& a, const ShapeOutline& b);
bool opt_shape_outline_eq(const std::optional<ShapeOutline>& a, const std::optional<ShapeOutline>& b);

inline bool operator==(const LineEnd& a, const LineEnd& b) { return line_end_eq(a, b); }
inline bool operator==(const ShapeOutline& a, const ShapeOutline& b) { return shape_outline_eq(a, b); }

}  // namespace velmora::pptx::model

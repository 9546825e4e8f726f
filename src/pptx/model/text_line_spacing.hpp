#pragma once
// Line spacing and the space before and after a paragraph: a multiple of the
// single line height (percent, 1.0 is single spacing) or a fixed size in points.
#include <variant>

namespace velmora::pptx::model {

struct LineSpacingPercent {
    double value = 0;  // fraction of the single line height: 1.5 is one and a half lines
    bool operator==(const LineSpacingPercent&) const = default;
};

struct LineSpacingPoints {
    double value = 0;  // typographic points
    bool operator==(const LineSpacingPoints&) const = default;
};

// Variant index = declaration order: percent, points. Equality compares the
// variant and then the value as a double (NaN never equal, 0.0 == -0.0).
using LineSpacing = std::variant<LineSpacingPercent, LineSpacingPoints>;

}  // namespace velmora::pptx::model

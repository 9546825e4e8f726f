#pragma once
// Fills: how an area is painted. The fill kind is a text ("none", "solid",
// "gradient", "picture", "group", "theme"); a solid fill carries a colour and a
// gradient fill a GradientFill. A picture fill's picture is held by the record
// that holds the fill, not here.
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct GradientStop {
    double position = 0.0;  // thousandths of a percent: 0 start, 100000 end
    ColorValue color;
};

struct GradientFill {
    std::string type;              // "linear", "radial", "rectangular", "path"
    std::optional<double> angle;   // degrees, linear gradients
    std::vector<GradientStop> stops;
};

struct ShapeFill {
    std::string type;
    std::optional<ColorValue> color;
    std::optional<GradientFill> gradient;
};

bool gradient_stop_eq(const GradientStop& a, const GradientStop& b);
bool gradient_fill_eq(const GradientFill& a, const GradientFill& b);
bool shape_fill_eq(const ShapeFill& a, const ShapeFill& b);
bool opt_shape_fill_eq(const std::optional<ShapeFill>& a, const std::optional<ShapeFill>& b);

inline bool operator==(const GradientStop& a, const GradientStop& b) { return gradient_stop_eq(a, b); }
inline bool operator==(const GradientFill& a, const GradientFill& b) { return gradient_fill_eq(a, b); }
inline bool operator==(const ShapeFill& a, const ShapeFill& b) { return shape_fill_eq(a, b); }

// A fill that holds nothing but its kind ({"type":"none"} for "none").
ShapeFill shape_fill_of_type(std::string_view type);

}  // namespace velmora::pptx::model

#pragma once
// The colour of the document model, kept the way the deck states it: an
// explicit six-digit value or a theme colour reference, plus the DrawingML
// colour transforms that follow it. Nothing is resolved here; layout turns a
// ColorValue into a concrete colour against the theme.
#include <optional>
#include <string>

namespace velmora::pptx::model {

struct ColorValue {
    std::optional<std::string> rgb;         // six hex digits, e.g. "FF0000"
    std::optional<std::string> themeColor;  // scheme colour name ("accent1", "phClr", ...)
    std::optional<std::string> themeTint;   // two upper-case hex digits, 0..255 scale
    std::optional<std::string> themeShade;  // encoded like themeTint
    std::optional<bool> autoColor;          // JSON member "auto" (a C++ keyword)
    std::optional<double> luminanceModulation;   // 1.0 = 100 %
    std::optional<double> luminanceOffset;       // 1.0 = 100 %
    std::optional<double> saturationModulation;  // 1.0 = 100 %
    std::optional<double> alpha;                 // 1.0 opaque, 0.0 transparent
};

// Member-by-member equality; doubles compare as IEEE values (NaN equals
// nothing, 0.0 equals -0.0), absent equals only absent.
bool color_value_eq(const ColorValue& a, const ColorValue& b);
bool opt_color_value_eq(const std::optional<ColorValue>& a, const std::optional<ColorValue>& b);

inline bool operator==(const ColorValue& a, const ColorValue& b) { return color_value_eq(a, b); }

}  // namespace velmora::pptx::model

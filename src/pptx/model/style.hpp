#pragma once
// Shape styles and style references: a shape's (or background's) references
// into the theme's style matrix instead of fills and lines of its own.
#include <cstdint>
#include <optional>
#include <string_view>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// index: fill references 0 and 1000 = no fill, 1..999 = fills[index - 1],
// 1001.. = backgroundFills[index - 1001]; line references 0 = no line,
// 1.. = lines[index - 1]. Stored as read; no range is enforced.
struct StyleReference {
  std::uint32_t index = 0;
  std::optional<ColorValue> color;  // replaces "phClr" in the selected entry
  bool operator==(const StyleReference&) const = default;
};

struct ShapeStyle {
  std::optional<ColorValue> fontColor;
  std::optional<StyleReference> fill;
  std::optional<StyleReference> line;
  bool fillDisabled = false;
  bool lineDisabled = false;
  bool operator==(const ShapeStyle&) const = default;
};

}  // namespace velmora::pptx::model

// {"index":2} or {"index":2,"color":{..}}; the array form is exactly [index, color].
template <>
struct velmora::json::record_traits<velmora::pptx::model::StyleReference> {
  using R = velmora::pptx::model::StyleReference;
  static constexpr std::string_view name = "StyleReference";
  static constexpr auto members = std::tuple{
      json::member("index", &R::index),
      json::member("color", &R::color).omit_absent(),
  };
};

// In the array form the font colour and the two flags may be passed over, the
// two references may not (null allowed).
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeStyle> {
  using S = velmora::pptx::model::ShapeStyle;
  static constexpr std::string_view name = "ShapeStyle";
  static constexpr auto members = std::tuple{
      json::member("fontColor", &S::fontColor).omit_absent().defaulted(),
      json::member("fill", &S::fill).omit_absent(),
      json::member("line", &S::line).omit_absent(),
      json::member("fillDisabled", &S::fillDisabled).omit_if_equal<false>().defaulted(),
      json::member("lineDisabled", &S::lineDisabled).omit_if_equal<false>().defaulted(),
  };
};

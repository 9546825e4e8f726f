#pragma once
// Line spacing and the space before and after a paragraph: a multiple of the
// single line height (percent, 1.0 is single spacing) or a fixed size in points.
#include <variant>

#include "json/record.hpp"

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

// JSON form: {"type":"percent","value":1.5}; a value that is not finite is
// written as null (and then does not read back).
template <>
struct velmora::json::record_traits<velmora::pptx::model::LineSpacingPercent> {
  using R = velmora::pptx::model::LineSpacingPercent;
  static constexpr std::string_view name = "LineSpacing::Percent";
  static constexpr std::string_view expecting = "struct variant LineSpacing::Percent";
  static constexpr auto members = std::tuple{json::member("value", &R::value)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::LineSpacingPoints> {
  using R = velmora::pptx::model::LineSpacingPoints;
  static constexpr std::string_view name = "LineSpacing::Points";
  static constexpr std::string_view expecting = "struct variant LineSpacing::Points";
  static constexpr auto members = std::tuple{json::member("value", &R::value)};
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::LineSpacing> {
  static constexpr std::string_view name = "LineSpacing";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 2> variants{"percent", "points"};
};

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
  bool operator==(const LineEnd&) const = default;
};

struct ShapeOutline {
  std::optional<double> width;  // EMU, 12,700 per point
  std::optional<ColorValue> color;
  std::optional<GradientFill> gradient;
  std::optional<std::string> style;  // preset dash; absent or "solid" = undashed
  std::optional<std::string> cap;
  std::optional<std::string> join;  // "round", "bevel", "miter"
  std::optional<LineEnd> headEnd;
  std::optional<LineEnd> tailEnd;
  bool operator==(const ShapeOutline&) const = default;
};

}  // namespace velmora::pptx::model

// A line end always carries its three members; an absent width or length is null.
template <>
struct velmora::json::record_traits<velmora::pptx::model::LineEnd> {
  using L = velmora::pptx::model::LineEnd;
  static constexpr std::string_view name = "LineEnd";
  static constexpr auto members = std::tuple{
      json::member("type", &L::type),
      json::member("width", &L::width),
      json::member("length", &L::length),
  };
};

// Absent members are left out; in the array form only the gradient may be
// passed over when the array ends before it.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeOutline> {
  using O = velmora::pptx::model::ShapeOutline;
  static constexpr std::string_view name = "ShapeOutline";
  static constexpr auto members = std::tuple{
      json::member("width", &O::width).omit_absent(),
      json::member("color", &O::color).omit_absent(),
      json::member("gradient", &O::gradient).omit_absent().defaulted(),
      json::member("style", &O::style).omit_absent(),
      json::member("cap", &O::cap).omit_absent(),
      json::member("join", &O::join).omit_absent(),
      json::member("headEnd", &O::headEnd).omit_absent(),
      json::member("tailEnd", &O::tailEnd).omit_absent(),
  };
};

#pragma once
// Fills: how an area is painted. The fill kind is a text ("none", "solid",
// "gradient", "picture", "group", "theme"); a solid fill carries a colour and a
// gradient fill a GradientFill. A picture fill's picture is held by the record
// that holds the fill, not here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct GradientStop {
  double position = 0.0;  // thousandths of a percent: 0 start, 100000 end
  ColorValue color;
  bool operator==(const GradientStop&) const = default;
};

struct GradientFill {
  std::string type;             // "linear", "radial", "rectangular", "path"
  std::optional<double> angle;  // degrees, linear gradients
  std::vector<GradientStop> stops;
  bool operator==(const GradientFill&) const = default;
};

struct ShapeFill {
  std::string type;
  std::optional<ColorValue> color;
  std::optional<GradientFill> gradient;
  bool operator==(const ShapeFill&) const = default;
};

// A fill that holds nothing but its kind ({"type":"none"} for "none").
inline ShapeFill shape_fill_of_type(std::string_view type) { return ShapeFill{std::string(type), {}, {}}; }

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::GradientStop> {
  using S = velmora::pptx::model::GradientStop;
  static constexpr std::string_view name = "GradientStop";
  static constexpr auto members = std::tuple{
      json::member("position", &S::position),
      json::member("color", &S::color),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::GradientFill> {
  using G = velmora::pptx::model::GradientFill;
  static constexpr std::string_view name = "GradientFill";
  static constexpr auto members = std::tuple{
      json::member("type", &G::type),
      json::member("angle", &G::angle).omit_absent(),
      json::member("stops", &G::stops),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeFill> {
  using F = velmora::pptx::model::ShapeFill;
  static constexpr std::string_view name = "ShapeFill";
  static constexpr auto members = std::tuple{
      json::member("type", &F::type),
      json::member("color", &F::color).omit_absent(),
      json::member("gradient", &F::gradient).omit_absent(),
  };
};

#pragma once
// The effect list of a shape, picture or text run. The model keeps one effect
// of the DrawingML effect list: the outer shadow.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct OuterShadow {
  std::optional<ColorValue> color;
  std::int64_t blurRadius = 0;  // EMU
  std::int64_t distance = 0;    // EMU
  std::int64_t direction = 0;   // 60,000ths of a degree
  bool rotateWithShape = true;
  double scaleX = 1.0;  // 1.0 = 100 %
  double scaleY = 1.0;
  std::string alignment = "b";  // DrawingML rectangle alignment
  bool operator==(const OuterShadow&) const = default;
};

struct ShapeEffects {
  std::optional<OuterShadow> outerShadow;
  bool operator==(const ShapeEffects&) const = default;
};

// The shadow alignment that reading supplies and writing leaves out.
inline std::string default_shadow_alignment() { return "b"; }

}  // namespace velmora::pptx::model

// Every shadow member has a default that reading supplies and writing omits;
// a shadow at all its defaults is {}.
template <>
struct velmora::json::record_traits<velmora::pptx::model::OuterShadow> {
  using S = velmora::pptx::model::OuterShadow;
  static constexpr std::string_view name = "OuterShadow";
  static constexpr bool alignment_is_default(const std::string& a) { return a.size() == 1 && a[0] == 'b'; }
  static constexpr auto members = std::tuple{
      json::member("color", &S::color).omit_absent().defaulted(),
      json::member("blurRadius", &S::blurRadius).omit_if_equal<std::int64_t{0}>().defaulted(),
      json::member("distance", &S::distance).omit_if_equal<std::int64_t{0}>().defaulted(),
      json::member("direction", &S::direction).omit_if_equal<std::int64_t{0}>().defaulted(),
      json::member("rotateWithShape", &S::rotateWithShape).omit_if_equal<true>().defaulted(),
      json::member("scaleX", &S::scaleX).omit_if_equal<1.0>().defaulted(),
      json::member("scaleY", &S::scaleY).omit_if_equal<1.0>().defaulted(),
      json::member("alignment", &S::alignment).omit_when(&alignment_is_default).defaulted(),
  };
};

// {} (and []) is an effect list without a shadow.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeEffects> {
  using E = velmora::pptx::model::ShapeEffects;
  static constexpr std::string_view name = "ShapeEffects";
  static constexpr auto members = std::tuple{
      json::member("outerShadow", &E::outerShadow).omit_absent().defaulted(),
  };
};

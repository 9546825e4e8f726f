#pragma once
// Picture effects: the ordered effect list of a picture's image, applied to
// its pixels in list order by the renderer.
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// Fractions in which 1.0 stands for 100 %.
struct BlipBiLevel {
  double threshold = 0.0;
  bool operator==(const BlipBiLevel&) const = default;
};
struct BlipGrayscale {
  bool operator==(const BlipGrayscale&) const = default;
};
struct BlipAlpha {
  double amount = 0.0;
  bool operator==(const BlipAlpha&) const = default;
};
struct BlipLuminance {
  double brightness = 0.0;
  double contrast = 0.0;
  bool operator==(const BlipLuminance&) const = default;
};
struct BlipDuotone {
  std::optional<ColorValue> shadow;
  std::optional<ColorValue> highlight;
  bool operator==(const BlipDuotone&) const = default;
};
struct BlipColorChange {
  std::optional<ColorValue> from;
  std::optional<ColorValue> to;
  bool useAlpha = true;
  bool operator==(const BlipColorChange&) const = default;
};

// Variant index = declaration order: biLevel, grayscale, alpha, luminance,
// duotone, colorChange (tag names in the JSON member "type").
using BlipEffect = std::variant<BlipBiLevel, BlipGrayscale, BlipAlpha, BlipLuminance, BlipDuotone, BlipColorChange>;

}  // namespace velmora::pptx::model

// The variants' member lists. Their names read "struct variant BlipEffect::X"
// in messages.
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipBiLevel> {
  using E = velmora::pptx::model::BlipBiLevel;
  static constexpr std::string_view name = "variant BlipEffect::BiLevel";
  static constexpr auto members = std::tuple{json::member("threshold", &E::threshold)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipGrayscale> {
  static constexpr std::string_view name = "variant BlipEffect::Grayscale";
  static constexpr auto members = std::tuple{};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipAlpha> {
  using E = velmora::pptx::model::BlipAlpha;
  static constexpr std::string_view name = "variant BlipEffect::Alpha";
  static constexpr auto members = std::tuple{json::member("amount", &E::amount)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipLuminance> {
  using E = velmora::pptx::model::BlipLuminance;
  static constexpr std::string_view name = "variant BlipEffect::Luminance";
  static constexpr auto members = std::tuple{
      json::member("brightness", &E::brightness),
      json::member("contrast", &E::contrast),
  };
};
// Absent colours are written as null, never left out.
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipDuotone> {
  using E = velmora::pptx::model::BlipDuotone;
  static constexpr std::string_view name = "variant BlipEffect::Duotone";
  static constexpr auto members = std::tuple{
      json::member("shadow", &E::shadow),
      json::member("highlight", &E::highlight),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BlipColorChange> {
  using E = velmora::pptx::model::BlipColorChange;
  static constexpr std::string_view name = "variant BlipEffect::ColorChange";
  static constexpr auto members = std::tuple{
      json::member("from", &E::from),
      json::member("to", &E::to),
      json::member("useAlpha", &E::useAlpha).omit_if_equal<true>().defaulted(),
  };
};

template <>
struct velmora::json::tagged_traits<velmora::pptx::model::BlipEffect> {
  static constexpr std::string_view name = "BlipEffect";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 6> variants{"biLevel",   "grayscale", "alpha",
                                                            "luminance", "duotone",   "colorChange"};
};

namespace velmora::pptx::model {

// The variant index of a tag name (exact, case-sensitive), or
// "unknown variant `{}`, expected one of `biLevel`, ..." (bytes that are not
// UTF-8 shown as U+FFFD).
json::Result<std::size_t> match_blip_effect_variant(std::string_view name);

}  // namespace velmora::pptx::model

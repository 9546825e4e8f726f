#pragma once
// The bullet of a paragraph and the three settings of its appearance (font,
// colour, size). Each is a tagged union held as an optional member of
// ParagraphProperties; the variant index is the declaration order, which the
// array form and the integer tags of the parsed-value readers rely on.
#include <cstdint>
#include <string>
#include <variant>

#include "json/record.hpp"
#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// "character": the bullet text, usually one character; any string is kept.
struct BulletCharacter {
  std::string value;
  bool operator==(const BulletCharacter&) const = default;
};

// "autoNumber": an automatic number. restart is true when the source stated
// the start number explicitly; it is written only when true.
struct BulletAutoNumber {
  std::string scheme = "arabicPeriod";
  std::uint32_t startAt = 1;
  bool restart = false;
  bool operator==(const BulletAutoNumber&) const = default;
};

// "none": the paragraph explicitly has no bullet.
struct BulletNone {
  bool operator==(const BulletNone&) const = default;
};

using Bullet = std::variant<BulletCharacter, BulletAutoNumber, BulletNone>;

// Bullet font: follow the text's font, or a named typeface.
struct BulletFontFollowText {
  bool operator==(const BulletFontFollowText&) const = default;
};
struct BulletFontTypeface {
  std::string value;
  bool operator==(const BulletFontTypeface&) const = default;
};
using BulletFont = std::variant<BulletFontFollowText, BulletFontTypeface>;

// Bullet colour: follow the text's colour, or an explicit colour.
struct BulletColorFollowText {
  bool operator==(const BulletColorFollowText&) const = default;
};
struct BulletColorValue {
  ColorValue value;
  bool operator==(const BulletColorValue&) const = default;
};
using BulletColor = std::variant<BulletColorFollowText, BulletColorValue>;

// Bullet size: follow the text's size, a fraction of it (1.0 = same size), or points.
struct BulletSizeFollowText {
  bool operator==(const BulletSizeFollowText&) const = default;
};
struct BulletSizePercent {
  double value = 0;
  bool operator==(const BulletSizePercent&) const = default;
};
struct BulletSizePoints {
  double value = 0;
  bool operator==(const BulletSizePoints&) const = default;
};
using BulletSize = std::variant<BulletSizeFollowText, BulletSizePercent, BulletSizePoints>;

}  // namespace velmora::pptx::model

// Bullet: internally tagged on "type", the variant's members after the tag;
// `restart` is written only when true and is false when missing.
template <>
struct velmora::json::record_traits<velmora::pptx::model::BulletCharacter> {
  using R = velmora::pptx::model::BulletCharacter;
  static constexpr std::string_view name = "Bullet::Character";
  static constexpr std::string_view expecting = "struct variant Bullet::Character";
  static constexpr auto members = std::tuple{json::member("value", &R::value)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BulletAutoNumber> {
  using R = velmora::pptx::model::BulletAutoNumber;
  static constexpr std::string_view name = "Bullet::AutoNumber";
  static constexpr std::string_view expecting = "struct variant Bullet::AutoNumber";
  static constexpr auto members = std::tuple{
      json::member("scheme", &R::scheme),
      json::member("startAt", &R::startAt),
      json::member("restart", &R::restart).omit_if_equal<false>().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::BulletNone> {
  static constexpr std::string_view name = "Bullet::None";
  static constexpr std::string_view expecting = "struct variant Bullet::None";
  static constexpr auto members = std::tuple<>{};
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::Bullet> {
  static constexpr std::string_view name = "Bullet";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 3> variants{"character", "autoNumber", "none"};
};

// Bullet font, colour and size: adjacently tagged, {"type":..,"value":..},
// "followText" written with `type` alone.
template <>
struct velmora::json::adjacent_tagged_traits<velmora::pptx::model::BulletFont> {
  static constexpr std::string_view name = "BulletFont";
  static constexpr std::array<std::string_view, 2> variants{"followText", "typeface"};
  static constexpr std::array<std::string_view, 2> variant_names{"FollowText", "Typeface"};
};
template <>
struct velmora::json::adjacent_tagged_traits<velmora::pptx::model::BulletColor> {
  static constexpr std::string_view name = "BulletColor";
  static constexpr std::array<std::string_view, 2> variants{"followText", "color"};
  static constexpr std::array<std::string_view, 2> variant_names{"FollowText", "Color"};
};
template <>
struct velmora::json::adjacent_tagged_traits<velmora::pptx::model::BulletSize> {
  static constexpr std::string_view name = "BulletSize";
  static constexpr std::array<std::string_view, 3> variants{"followText", "percent", "points"};
  static constexpr std::array<std::string_view, 3> variant_names{"FollowText", "Percent", "Points"};
};

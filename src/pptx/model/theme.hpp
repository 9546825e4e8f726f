#pragma once
// Themes: the named colour scheme, the major and minor fonts and the style
// matrix (fill, line and background fill lists) of a theme part.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/color_map.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture_fill.hpp"

namespace velmora::pptx::model {

// The twelve scheme colours as hex digits without "#" (carried unchecked).
struct ThemeColorScheme {
  std::string dk1, lt1, dk2, lt2;
  std::string accent1, accent2, accent3, accent4, accent5, accent6;
  std::string hlink, folHlink;
  bool operator==(const ThemeColorScheme&) const = default;
};

struct ThemeFont {
  std::string latin;
  std::string ea;  // empty when the theme gives none
  std::string cs;  // empty when the theme gives none
  ColorMap fonts;  // script -> typeface, in the theme's order (same ordered map)
  bool operator==(const ThemeFont&) const = default;
};

struct ThemeFontScheme {
  ThemeFont majorFont;
  ThemeFont minorFont;
  bool operator==(const ThemeFontScheme&) const = default;
};

struct Theme {
  std::string name;
  ThemeColorScheme colorScheme;
  ThemeFontScheme fontScheme;
  ColorMap colorMap;  // colour-slot overrides; empty from the theme reader
  bool operator==(const Theme&) const = default;
};

// The style matrix: entry i is style i + 1. Absent entries keep their place.
struct ThemeFormatScheme {
  std::vector<std::optional<ShapeFill>> fills;
  std::vector<std::optional<ShapeOutline>> lines;
  std::vector<std::optional<ShapeFill>> backgroundFills;
  bool empty() const { return fills.empty() && lines.empty() && backgroundFills.empty(); }
  bool operator==(const ThemeFormatScheme&) const = default;
};

// One theme part of the package.
struct ThemePart {
  std::string partPath;
  Theme theme;
  ThemeFormatScheme formatScheme;
  // Pictures of the background fill styles; an entry may be an empty slot.
  std::vector<std::optional<PictureFill>> backgroundPictures;
  bool operator==(const ThemePart&) const = default;
};

}  // namespace velmora::pptx::model

// ---- JSON descriptions (package JSON only). No member may be null; members
// with a default may be left out. ----

template <>
struct velmora::json::record_traits<velmora::pptx::model::ThemeColorScheme> {
  using S = velmora::pptx::model::ThemeColorScheme;
  static constexpr std::string_view name = "ThemeColorScheme";
  static constexpr auto members = std::tuple{
      json::member("dk1", &S::dk1),         json::member("lt1", &S::lt1),
      json::member("dk2", &S::dk2),         json::member("lt2", &S::lt2),
      json::member("accent1", &S::accent1), json::member("accent2", &S::accent2),
      json::member("accent3", &S::accent3), json::member("accent4", &S::accent4),
      json::member("accent5", &S::accent5), json::member("accent6", &S::accent6),
      json::member("hlink", &S::hlink),     json::member("folHlink", &S::folHlink),
  };
};

// Every member is always written: empty typefaces as "", an empty script map as {}.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ThemeFont> {
  using F = velmora::pptx::model::ThemeFont;
  static constexpr std::string_view name = "ThemeFont";
  static constexpr auto members = std::tuple{
      json::member("latin", &F::latin),
      json::member("ea", &F::ea),
      json::member("cs", &F::cs),
      json::member("fonts", &F::fonts),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ThemeFontScheme> {
  using F = velmora::pptx::model::ThemeFontScheme;
  static constexpr std::string_view name = "ThemeFontScheme";
  static constexpr auto members = std::tuple{
      json::member("majorFont", &F::majorFont),
      json::member("minorFont", &F::minorFont),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::Theme> {
  using T = velmora::pptx::model::Theme;
  static constexpr std::string_view name = "Theme";
  static constexpr auto members = std::tuple{
      json::member("name", &T::name),
      json::member("colorScheme", &T::colorScheme),
      json::member("fontScheme", &T::fontScheme),
      json::member("colorMap", &T::colorMap).omit_empty().defaulted(),
  };
};

// Each list only when not empty; absent entries are null and keep their place.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ThemeFormatScheme> {
  using F = velmora::pptx::model::ThemeFormatScheme;
  static constexpr std::string_view name = "ThemeFormatScheme";
  static constexpr auto members = std::tuple{
      json::member("fills", &F::fills).omit_empty().defaulted(),
      json::member("lines", &F::lines).omit_empty().defaulted(),
      json::member("backgroundFills", &F::backgroundFills).omit_empty().defaulted(),
  };
};

// "formatScheme" only when one of its lists is not empty (never {}),
// "backgroundPictures" only when not empty.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ThemePart> {
  using P = velmora::pptx::model::ThemePart;
  static constexpr std::string_view name = "ThemePart";
  static constexpr auto members = std::tuple{
      json::member("partPath", &P::partPath),
      json::member("theme", &P::theme),
      json::member("formatScheme", &P::formatScheme).omit_empty().defaulted(),
      json::member("backgroundPictures", &P::backgroundPictures).omit_empty().defaulted(),
  };
};

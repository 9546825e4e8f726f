#pragma once
// Themes: the named colour scheme, the major and minor fonts and the style
// matrix (fill, line and background fill lists) of a theme part.
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/color_map.hpp"
#include "pptx/model/picture_fill.hpp"

namespace velmora::pptx::model {

// The twelve scheme colours as hex digits without "#" (carried unchecked).
struct ThemeColorScheme {
    std::string dk1, lt1, dk2, lt2;
    std::string accent1, accent2, accent3, accent4, accent5, accent6;
    std::string hlink, folHlink;
    friend bool operator==(const ThemeColorScheme&, const ThemeColorScheme&) = default;
};

struct ThemeFont {
    std::string latin;
    std::string ea;           // empty when the theme gives none
    std::string cs;           // empty when the theme gives none
    ColorMap fonts;           // script -> typeface, in the theme's order (same ordered map)
    friend bool operator==(const ThemeFont&, const ThemeFont&) = default;
};

struct ThemeFontScheme {
    ThemeFont majorFont;
    ThemeFont minorFont;
    friend bool operator==(const ThemeFontScheme&, const ThemeFontScheme&) = default;
};

struct Theme {
    std::string name;
    ThemeColorScheme colorScheme;
    ThemeFontScheme fontScheme;
    ColorMap colorMap;  // colour-slot overrides; empty from the theme reader
    friend bool operator==(const Theme&, const Theme&) = default;
};

// The style matrix: entry i is style i + 1. Absent entries keep their place.
struct ThemeFormatScheme {
    std::vector<std::optional<ShapeFill>> fills;
    std::vector<std::optional<ShapeOutline>> lines;
    std::vector<std::optional<ShapeFill>> backgroundFills;
    bool empty() const { return fills.empty() && lines.empty() && backgroundFills.empty(); }
};

// One theme part of the package.
struct ThemePart {
    std::string partPath;
    Theme theme;
    ThemeFormatScheme formatScheme;
    // Pictures of the background fill styles; an entry may be an empty slot.
    std::vector<std::optional<PictureFill>> backgroundPictures;
};

bool theme_format_scheme_eq(const ThemeFormatScheme& a, const ThemeFormatScheme& b);
inline bool operator==(const ThemeFormatScheme& a, const ThemeFormatScheme& b) {
    return theme_format_scheme_eq(a, b);
}
bool theme_part_eq(const ThemePart& a, const ThemePart& b);
inline bool operator==(const ThemePart& a, const ThemePart& b) { return theme_part_eq(a, b); }

}  // namespace velmora::pptx::model

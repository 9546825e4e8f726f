#pragma once
// The built-in theme that stands in when a deck has none, and the small
// resolvers that turn theme references into concrete values: a scheme colour
// name into its six hex digits, a colour-map slot into the scheme name it
// maps to, and a theme font reference ("+mj-lt", "+minorEastAsia") into a
// typeface. None of them fails: whatever is missing falls back to the
// built-in values.
#include <optional>
#include <string>
#include <string_view>

#include "pptx/model/theme.hpp"

namespace velmora::pptx::style {

// The built-in "Office Theme": its twelve scheme colours, its major font
// (latin "Calibri Light") and minor font (latin "Calibri"); the theme's
// colour map is empty. One instance for the process: copy it to change it.
const model::Theme& default_theme();
model::ThemeColorScheme default_color_scheme();
model::ThemeFont default_major_theme_font();
model::ThemeFont default_minor_theme_font();

// The scheme's text for a slot name: dk1, lt1, dk2, lt2, accent1..accent6,
// hlink, folHlink, and the long aliases text1, background1, text2,
// background2. Every other name ("tx1", "phClr", "Accent1") finds nothing.
std::optional<std::string_view> lookup_scheme_color(const model::ThemeColorScheme& scheme, std::string_view name);
// The same lookup in the built-in colour scheme, without building one.
std::optional<std::string_view> lookup_default_scheme_color(std::string_view name);

// The scheme colour a slot name maps to: short slot names (tx1, tx2, bg1, bg2)
// are looked up under their long keys; an unmapped name comes back as given.
std::string_view apply_color_map(const model::ColorMap& map, std::string_view name);

// Six hex digits without "#": the theme's slot for the mapped name, else the
// built-in slot for the name as given, else "000000".
std::string resolve_scheme_color_hex(const model::Theme& theme, std::string_view name);

// The script slot of a theme font.
enum class FontScript { latin, ea, cs };

// The font's typeface for a script: ea and cs as stored (even when empty),
// latin unless empty, else the default name; without a font the default name.
std::string_view resolve_theme_typeface(const model::ThemeFont* font, FontScript script, std::string_view default_name);
// The theme's major ("Calibri Light" by default) or minor ("Calibri") typeface.
std::string_view major_theme_typeface(const model::Theme* theme, FontScript script);
std::string_view minor_theme_typeface(const model::Theme* theme, FontScript script);

// The typeface a theme font reference names: "+mj-lt", "+mn-ea" (short form,
// falling back to the same font's latin typeface when empty), "+majorBidi",
// "+minorHAnsi" (long form, kept even when empty); case-insensitive, any
// number of leading "+". Anything else is the minor latin typeface.
std::string_view resolve_theme_font_ref(const model::Theme* theme, std::string_view reference);

}  // namespace velmora::pptx::style

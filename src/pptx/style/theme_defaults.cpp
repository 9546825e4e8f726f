#include "pptx/style/theme_defaults.hpp"

#include <algorithm>

namespace velmora::pptx::style {

namespace {

using model::ThemeColorScheme;

// Every name a scheme slot answers to, with the built-in colour of the slot.
struct Slot {
  std::string_view name;
  std::string ThemeColorScheme::* member;
  std::string_view builtin;
};

constexpr Slot kSlots[] = {
    {"dk1", &ThemeColorScheme::dk1, "000000"},         {"text1", &ThemeColorScheme::dk1, "000000"},
    {"lt1", &ThemeColorScheme::lt1, "FFFFFF"},         {"background1", &ThemeColorScheme::lt1, "FFFFFF"},
    {"dk2", &ThemeColorScheme::dk2, "44546A"},         {"text2", &ThemeColorScheme::dk2, "44546A"},
    {"lt2", &ThemeColorScheme::lt2, "E7E6E6"},         {"background2", &ThemeColorScheme::lt2, "E7E6E6"},
    {"accent1", &ThemeColorScheme::accent1, "4472C4"}, {"accent2", &ThemeColorScheme::accent2, "ED7D31"},
    {"accent3", &ThemeColorScheme::accent3, "A5A5A5"}, {"accent4", &ThemeColorScheme::accent4, "FFC000"},
    {"accent5", &ThemeColorScheme::accent5, "5B9BD5"}, {"accent6", &ThemeColorScheme::accent6, "70AD47"},
    {"hlink", &ThemeColorScheme::hlink, "0563C1"},     {"folHlink", &ThemeColorScheme::folHlink, "954F72"},
};

const Slot* find_slot(std::string_view name) {
  auto it = std::find_if(std::begin(kSlots), std::end(kSlots), [&](const Slot& s) { return s.name == name; });
  return it == std::end(kSlots) ? nullptr : it;
}

constexpr std::string_view kMajorLatin = "Calibri Light";
constexpr std::string_view kMinorLatin = "Calibri";

model::ThemeFont font_with_latin(std::string_view latin) {
  model::ThemeFont font;
  font.latin = latin;
  return font;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// `text` starts with the lower-case `prefix`, ignoring the case of ASCII letters.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == ascii_lower(t); });
}

bool equals_folded(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && starts_with_folded(text, lower);
}

}  // namespace

model::ThemeColorScheme default_color_scheme() {
  model::ThemeColorScheme scheme;
  for (const Slot& s : kSlots) scheme.*s.member = s.builtin;
  return scheme;
}

model::ThemeFont default_major_theme_font() { return font_with_latin(kMajorLatin); }
model::ThemeFont default_minor_theme_font() { return font_with_latin(kMinorLatin); }

const model::Theme& default_theme() {
  // Built once (the static's initialisation is guarded): every theme part
  // read starts from a copy, and copying the short strings costs less than
  // filling each slot anew.
  static const model::Theme theme = [] {
    model::Theme built;
    built.name = "Office Theme";
    built.colorScheme = default_color_scheme();
    built.fontScheme.majorFont = default_major_theme_font();
    built.fontScheme.minorFont = default_minor_theme_font();
    return built;
  }();
  return theme;
}

std::optional<std::string_view> lookup_scheme_color(const model::ThemeColorScheme& scheme, std::string_view name) {
  const Slot* slot = find_slot(name);
  if (!slot) return std::nullopt;
  return std::string_view(scheme.*slot->member);
}

std::optional<std::string_view> lookup_default_scheme_color(std::string_view name) {
  const Slot* slot = find_slot(name);
  if (!slot) return std::nullopt;
  return slot->builtin;
}

std::string_view apply_color_map(const model::ColorMap& map, std::string_view name) {
  std::string_view key = name;
  if (name == "tx1")
    key = "text1";
  else if (name == "tx2")
    key = "text2";
  else if (name == "bg1")
    key = "background1";
  else if (name == "bg2")
    key = "background2";
  const std::string* mapped = map.find(key);
  return mapped ? std::string_view(*mapped) : name;
}

std::string resolve_scheme_color_hex(const model::Theme& theme, std::string_view name) {
  if (auto own = lookup_scheme_color(theme.colorScheme, apply_color_map(theme.colorMap, name)))
    return std::string(*own);
  return std::string(lookup_default_scheme_color(name).value_or("000000"));
}

std::string_view resolve_theme_typeface(const model::ThemeFont* font, FontScript script,
                                        std::string_view default_name) {
  if (!font) return default_name;
  switch (script) {
    case FontScript::ea:
      return font->ea;
    case FontScript::cs:
      return font->cs;
    case FontScript::latin:
      break;
  }
  return font->latin.empty() ? default_name : std::string_view(font->latin);
}

std::string_view major_theme_typeface(const model::Theme* theme, FontScript script) {
  return resolve_theme_typeface(theme ? &theme->fontScheme.majorFont : nullptr, script, kMajorLatin);
}

std::string_view minor_theme_typeface(const model::Theme* theme, FontScript script) {
  return resolve_theme_typeface(theme ? &theme->fontScheme.minorFont : nullptr, script, kMinorLatin);
}

std::string_view resolve_theme_font_ref(const model::Theme* theme, std::string_view reference) {
  if (reference.empty()) return kMinorLatin;
  std::string_view rest = reference.substr(std::min(reference.find_first_not_of('+'), reference.size()));

  bool major = false;
  bool short_form = false;
  std::string_view script_part = rest;
  if (rest.find('-') == 2 && (starts_with_folded(rest, "mj") || starts_with_folded(rest, "mn"))) {
    major = starts_with_folded(rest, "mj");
    short_form = true;
    script_part = rest.substr(3);
  } else if (starts_with_folded(rest, "major") || starts_with_folded(rest, "minor")) {
    major = starts_with_folded(rest, "major");
    script_part = rest.substr(5);
  }

  FontScript script = FontScript::latin;
  if (equals_folded(script_part, "ea") || equals_folded(script_part, "eastasia"))
    script = FontScript::ea;
  else if (equals_folded(script_part, "cs") || equals_folded(script_part, "bidi"))
    script = FontScript::cs;

  auto typeface = major ? major_theme_typeface : minor_theme_typeface;
  std::string_view result = typeface(theme, script);
  if (result.empty() && short_form) result = typeface(theme, FontScript::latin);
  return result;
}

}  // namespace velmora::pptx::style

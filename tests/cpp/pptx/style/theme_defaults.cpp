#include "pptx/style/theme_defaults.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::pptx::style {
namespace {

// A scheme whose every slot holds its own name, so a lookup shows which slot answered.
model::ThemeColorScheme named_scheme() {
  return {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
          "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
}

TEST(ThemeDefaults, BuiltInOfficeTheme) {
  const model::Theme theme = default_theme();
  EXPECT_EQ(theme.name, "Office Theme");
  EXPECT_EQ(theme.colorScheme, (model::ThemeColorScheme{"000000", "FFFFFF", "44546A", "E7E6E6", "4472C4", "ED7D31",
                                                        "A5A5A5", "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"}));
  EXPECT_EQ(theme.colorScheme, default_color_scheme());
  EXPECT_EQ(theme.fontScheme.majorFont, default_major_theme_font());
  EXPECT_EQ(theme.fontScheme.minorFont, default_minor_theme_font());
  EXPECT_EQ(default_major_theme_font(), (model::ThemeFont{"Calibri Light", "", "", {}}));
  EXPECT_EQ(default_minor_theme_font(), (model::ThemeFont{"Calibri", "", "", {}}));
  EXPECT_TRUE(theme.colorMap.empty());
}

TEST(ThemeDefaults, SchemeSlotLookup) {
  const model::ThemeColorScheme scheme = named_scheme();
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"dk1", "dk1"},
      {"text1", "dk1"},
      {"background1", "lt1"},
      {"text2", "dk2"},
      {"background2", "lt2"},
      {"accent6", "accent6"},
      {"folHlink", "folHlink"},
      // Short slot names, the placeholder colour and other spellings find nothing.
      {"tx1", std::nullopt},
      {"bg2", std::nullopt},
      {"phClr", std::nullopt},
      {"Accent1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, slot] : cases) {
    EXPECT_EQ(lookup_scheme_color(scheme, name), slot) << name;
    EXPECT_EQ(lookup_default_scheme_color(name).has_value(), slot.has_value()) << name;
  }
  EXPECT_EQ(lookup_default_scheme_color("text2"), "44546A");
}

TEST(ThemeDefaults, ColourMapAndSchemeColourText) {
  model::Theme theme{"T", named_scheme(), {}, {}};
  theme.colorMap.set("background1", "dk1");
  theme.colorMap.set("text1", "lt1");
  theme.colorMap.set("accent2", "bogus");
  EXPECT_EQ(apply_color_map(theme.colorMap, "bg1"), "dk1");
  EXPECT_EQ(apply_color_map(theme.colorMap, "text1"), "lt1");
  EXPECT_EQ(apply_color_map(theme.colorMap, "bg2"), "bg2");  // unmapped: as given, not lengthened
  EXPECT_EQ(apply_color_map(theme.colorMap, "accent1"), "accent1");

  const std::pair<const char*, const char*> cases[] = {
      {"bg1", "dk1"},
      {"tx1", "lt1"},
      {"accent1", "accent1"},
      // The mapped name finds no slot: the built-in slot of the name as given.
      {"accent2", "ED7D31"},
      // Short names are not slots anywhere, nor is the placeholder colour.
      {"bg2", "000000"},
      {"phClr", "000000"},
  };
  for (const auto& [name, hex] : cases) EXPECT_EQ(resolve_scheme_color_hex(theme, name), hex) << name;

  // A slot that holds an empty text is still the theme's answer.
  theme.colorScheme.accent1.clear();
  EXPECT_EQ(resolve_scheme_color_hex(theme, "accent1"), "");
}

TEST(ThemeDefaults, ThemeFontReferences) {
  model::Theme theme;
  theme.fontScheme.majorFont = {"Major Latin", "Major EA", "", {}};
  theme.fontScheme.minorFont = {"Minor Latin", "", "Minor CS", {}};
  const std::pair<const char*, const char*> cases[] = {
      {"+mj-lt", "Major Latin"},      {"+mj-latin", "Major Latin"},
      {"+MJ-EA", "Major EA"},         {"+mn-ea", "Minor Latin"},  // short form: an empty ea falls back to latin
      {"+mj-cs", "Major Latin"},      {"++mn-cs", "Minor CS"},
      {"+majorEastAsia", "Major EA"}, {"+majorBidi", ""},  // long form: an empty typeface is kept
      {"+minorHAnsi", "Minor Latin"}, {"+mj", "Minor Latin"},
      {"+m-j", "Minor Latin"},        {"Arial", "Minor Latin"},
      {"+", "Minor Latin"},           {"", "Calibri"},
  };
  for (const auto& [reference, typeface] : cases)
    EXPECT_EQ(resolve_theme_font_ref(&theme, reference), typeface) << reference;

  EXPECT_EQ(resolve_theme_font_ref(nullptr, "+mj-lt"), "Calibri Light");
  EXPECT_EQ(resolve_theme_font_ref(nullptr, "+mn-lt"), "Calibri");
  EXPECT_EQ(resolve_theme_font_ref(nullptr, "+majorEastAsia"), "Calibri Light");
  theme.fontScheme.majorFont = {};
  EXPECT_EQ(resolve_theme_font_ref(&theme, "+mj-ea"), "Calibri Light");
  EXPECT_EQ(resolve_theme_font_ref(&theme, "+majorEastAsia"), "");
}

}  // namespace
}  // namespace velmora::pptx::style

#include "text/run_style.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "pptx/style/theme_defaults.hpp"
#include "test_fonts.hpp"

namespace velmora::text {
namespace {

namespace model = pptx::model;
using testing::test_font;
using testing::TestFont;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<std::uint8_t>& dejavu() {
  static const std::vector<std::uint8_t> bytes = test_font(TestFont::DejaVuSans);
  return bytes;
}

FontId register_dejavu(FontStore& store, std::string_view family, bool bold = false, bool italic = false) {
  return testing::must_register(store, family, dejavu(), bold, italic);
}

model::Theme test_theme() {
  model::Theme theme = pptx::style::default_theme();
  theme.fontScheme.majorFont.latin = "Major Face";
  theme.fontScheme.minorFont.latin = "Minor Face";
  theme.colorScheme.accent1 = "123456";
  theme.colorScheme.hlink = "0000EE";
  return theme;
}

model::ColorValue rgb(std::string text) {
  model::ColorValue c;
  c.rgb = std::move(text);
  return c;
}

ResolvedRunStyle resolve(const FontStore& store, const RunInput& run, const model::RunProperties* inherited = nullptr) {
  auto style = resolve_run_font(store, test_theme(), run, inherited);
  if (!style) throw std::runtime_error(style.error().display());
  return *style;
}

TEST(ResolveRunFont, SizesSpacingsAndShiftsAreReplacedOrClamped) {
  FontStore store;
  register_dejavu(store, "DejaVu Sans");
  struct Case {
    std::optional<double> size, spacing, shift, inherited_size;
    float want_size, want_spacing, want_offset;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 18, 0, 0},
      {std::nullopt, std::nullopt, std::nullopt, 24, 24, 0, 0},
      {12, std::nullopt, std::nullopt, 24, 12, 0, 0},
      {0, 0, 0, std::nullopt, 18, 0, 0},
      {-5, 0, 0, std::nullopt, 18, 0, 0},
      {kNaN, kNaN, kNaN, 24, 18, 0, 0},
      {kInf, kInf, -kInf, std::nullopt, 18, 0, 0},
      {5000, 5000, 0, std::nullopt, 4096, 4096, 0},
      {10, -5000, 0, std::nullopt, 10, -4096, 0},
      {10, 2.5, 0, std::nullopt, 10, 2.5, 0},
      // Superscript and subscript: 58 % of the size, the offset from the full
      // size.
      {20, 0, 30, std::nullopt, 11.6f, 0, 8},
      {12, 0, -25, std::nullopt, 6.96f, 0, -4},
      // A shift whose offset leaves the pixel range is clamped, one that
      // overflows is dropped.
      {10, 0, 1e20, std::nullopt, 5.8f, 0, 1e12f},
      {4096, 0, 1e307, std::nullopt, static_cast<float>(4096 * 0.58), 0, 0},
  };
  for (const Case& c : cases) {
    RunInput run;
    run.size = c.size;
    run.letter_spacing = c.spacing;
    run.baseline_shift = c.shift;
    model::RunProperties inherited;
    inherited.fontSizePt = c.inherited_size;
    const ResolvedRunStyle style = resolve(store, run, &inherited);
    SCOPED_TRACE(::testing::Message() << "size " << c.size.value_or(-1) << " shift " << c.shift.value_or(-1));
    EXPECT_EQ(style.size, c.want_size);
    EXPECT_EQ(style.line_size, c.want_size);
    EXPECT_EQ(style.letter_spacing, c.want_spacing);
    EXPECT_EQ(style.baseline_offset, c.want_offset);
  }
}

TEST(ResolveRunFont, SpacingAndShiftAreInheritedWhenTheRunLeavesThemOpen) {
  FontStore store;
  register_dejavu(store, "DejaVu Sans");
  model::RunProperties inherited;
  inherited.fontSizePt = 20;
  inherited.spacingPt = 1.5;
  inherited.baselinePct = 30;
  const ResolvedRunStyle style = resolve(store, {}, &inherited);
  EXPECT_EQ(style.size, 11.6f);
  EXPECT_EQ(style.letter_spacing, 1.5f);
  EXPECT_EQ(style.baseline_offset, 8);
}

TEST(ResolveRunFont, ColourIsTheRunsSixDigitsOrTheInheritedColourOrBlack) {
  FontStore store;
  register_dejavu(store, "DejaVu Sans");
  model::ColorValue accent;
  accent.themeColor = "accent1";
  struct Case {
    std::optional<std::string> run;
    std::optional<model::ColorValue> inherited;
    std::string want;
  };
  const Case cases[] = {
      // Six digits keep their case and gain the "#" colour texts need.
      {"ff0000", rgb("00FF00"), "#ff0000"},
      {"#Ab12cD", std::nullopt, "#Ab12cD"},
      // Anything else is no colour of the run's own.
      {"#abcd", rgb("00ff00"), "#00FF00"},
      {"ff00001", rgb("00FF00"), "#00FF00"},
      {"red", accent, "#123456"},
      {"12345g", std::nullopt, "#000000"},
      {std::nullopt, accent, "#123456"},
      {std::nullopt, std::nullopt, "#000000"},
  };
  for (const Case& c : cases) {
    RunInput run;
    run.color = c.run;
    model::RunProperties inherited;
    inherited.color = c.inherited;
    EXPECT_EQ(resolve(store, run, &inherited).color, c.want) << c.run.value_or("(none)");
  }
  EXPECT_EQ(resolve(store, {}).color, "#000000");
}

TEST(ResolveRunFont, FamilyComesFromTheRunTheInheritedPropertiesOrTheMinorFont) {
  FontStore store;
  register_dejavu(store, "DejaVu Sans");
  const std::string long_name(257, 'x');
  const std::string longest(256, 'y');
  struct Case {
    std::optional<std::string> run, inherited;
    std::string want;
  };
  const Case cases[] = {
      {"Carlito", "Arial", "Carlito"},
      {std::nullopt, "Arial", "Arial"},
      {std::nullopt, std::nullopt, "Minor Face"},
      {"+mj-lt", std::nullopt, "Major Face"},
      {std::nullopt, "+mn-lt", "Minor Face"},
      // Names longer than 256 bytes are passed over.
      {long_name, "Arial", "Arial"},
      {long_name, long_name, "Minor Face"},
      {longest, std::nullopt, longest},
      // An empty name stays empty and finds the default family's face.
      {"", "Arial", ""},
  };
  for (const Case& c : cases) {
    RunInput run;
    run.family = c.run;
    model::RunProperties inherited;
    inherited.fontFamily = c.inherited;
    const ResolvedRunStyle style = resolve(store, run, &inherited);
    EXPECT_EQ(style.family, c.want);
    EXPECT_EQ(style.face.font_id, 0u);
  }
}

TEST(ResolveRunFont, FlagsAreTheRunsElseTheInheritedOnes) {
  FontStore store;
  register_dejavu(store, "DejaVu Sans");
  const FontId bold_id = register_dejavu(store, "DejaVu Sans", true, false);
  model::RunProperties inherited;
  inherited.bold = true;
  inherited.underline = "sng";
  inherited.caps = model::TextCaps::small;

  const ResolvedRunStyle from_inherited = resolve(store, {.family = "DejaVu Sans"}, &inherited);
  EXPECT_TRUE(from_inherited.bold);
  EXPECT_FALSE(from_inherited.italic);
  EXPECT_TRUE(from_inherited.underline);
  EXPECT_EQ(from_inherited.caps, 1);
  EXPECT_EQ(from_inherited.face.font_id, bold_id);

  const ResolvedRunStyle own = resolve(
      store, {.family = "DejaVu Sans", .underline = "none", .bold = false, .italic = true, .caps = 2}, &inherited);
  EXPECT_FALSE(own.bold);
  EXPECT_TRUE(own.italic);
  EXPECT_FALSE(own.underline);
  EXPECT_EQ(own.caps, 2);

  const ResolvedRunStyle plain = resolve(store, {.underline = "dbl"});
  EXPECT_FALSE(plain.bold);
  EXPECT_TRUE(plain.underline);
  EXPECT_EQ(plain.caps, 0);
}

TEST(ResolveRunFont, FailsWithoutAnyRegisteredFace) {
  FontStore store;
  auto style = resolve_run_font(store, test_theme(), {}, nullptr);
  ASSERT_FALSE(style);
  EXPECT_EQ(style.error().kind, LayoutError::Kind::NoFont);
  EXPECT_EQ(style.error().display(), "no font has been registered for slide text");
}

TEST(InheritedRunInput, CopiesTheSettingsAndResolvesTheColour) {
  model::RunProperties properties;
  properties.fontSizePt = 14;
  properties.spacingPt = -1;
  properties.baselinePct = -25;
  properties.bold = true;
  properties.italic = false;
  properties.caps = model::TextCaps::all;
  properties.fontFamily = "+mj-lt";
  model::ColorValue text_colour;
  text_colour.themeColor = "tx1";
  properties.color = text_colour;
  model::Theme theme = test_theme();
  theme.colorMap.set("text1", "accent1");

  const RunInput input = inherited_run_input(properties, theme);
  const RunInput want{14, -1, -25, "#123456", "+mj-lt", std::nullopt, true, false, 2};
  EXPECT_EQ(input, want);
}

TEST(InheritedRunInput, HyperlinksTakeTheThemesLinkColourAndAnUnderline) {
  const model::Theme theme = test_theme();
  struct Case {
    std::optional<model::ColorValue> color;
    std::optional<std::string> underline;
    bool hyperlink;
    std::optional<std::string> want_color, want_underline;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, "#0000EE", "sng"},
      {rgb("FF0000"), "none", true, "#FF0000", "none"},
      {std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    model::RunProperties properties;
    properties.color = c.color;
    properties.underline = c.underline;
    if (c.hyperlink) properties.hyperlinkRelationshipId = "rId2";
    const RunInput input = inherited_run_input(properties, theme);
    EXPECT_EQ(input.color, c.want_color);
    EXPECT_EQ(input.underline, c.want_underline);
  }
}

TEST(SelectRunFace, TakesTheFamilysOwnStyleThenItsOtherStyles) {
  struct Case {
    std::vector<std::pair<bool, bool>> registered;  // styles of "Family", after the default family
    bool bold, italic;
    std::pair<bool, bool> want;
  };
  const Case cases[] = {
      {{{false, false}, {true, false}, {false, true}, {true, true}}, true, true, {true, true}},
      // The right weight first, then the right slant, then regular.
      {{{false, false}, {true, false}, {false, true}}, true, true, {true, false}},
      {{{false, false}, {false, true}}, true, true, {false, true}},
      {{{false, false}}, true, true, {false, false}},
      {{{false, false}, {true, true}}, true, false, {false, false}},
      {{{true, true}, {false, false}}, false, true, {false, false}},
  };
  for (const Case& c : cases) {
    FontStore store;
    register_dejavu(store, "Default");
    std::map<std::pair<bool, bool>, FontId> ids;
    for (auto [b, i] : c.registered) ids[{b, i}] = register_dejavu(store, " Family ", b, i);
    auto face = select_run_face(store, "FAMILY", c.bold, c.italic);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->font_id, ids.at(c.want)) << c.bold << c.italic;
    EXPECT_EQ(face->family, " Family ");
    EXPECT_EQ(face->normalized_family, "family");
  }
}

TEST(SelectRunFace, AFamilyWithoutFacesFallsBackToTheDefaultFamily) {
  FontStore store;
  const FontId first = register_dejavu(store, "DejaVu Sans");
  const FontId arial = register_dejavu(store, "Arial");
  EXPECT_EQ(select_run_face(store, "Arial", false, false)->font_id, arial);
  // The default family is the first one registered, whichever style is asked.
  auto missing = select_run_face(store, "No Such Family", true, true);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->font_id, first);
  EXPECT_EQ(missing->family, "DejaVu Sans");
  EXPECT_EQ(missing->normalized_family, "no such family");
}

TEST(SelectRunFace, TheDefaultFamilysNearestStyleCountsAWrongWeightWorseThanAWrongSlant) {
  FontStore store;
  register_dejavu(store, "Base");
  const FontId italic = register_dejavu(store, "Base", false, true);
  const FontId bold_italic = register_dejavu(store, "Base", true, true);
  EXPECT_EQ(select_run_face(store, "Other", true, false)->font_id, bold_italic);
  EXPECT_EQ(select_run_face(store, "Other", false, true)->font_id, italic);
  EXPECT_EQ(select_run_face(store, "Other", false, false)->font_id, 0u);
}

TEST(SelectRunFace, AStandInCarriesTheRequestedFamilysWidthTableRows) {
  FontStore store;
  const FontId helvetica = register_dejavu(store, "Helvetica");
  // Registered under a table family whose widths it does not have, the face
  // keeps that family's row.
  const RegisteredFace* registered = store.find_family("helvetica", false, false);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->width_override, find_font_width_row("helvetica", false, false));
  EXPECT_EQ(*select_run_face(store, " HELVETICA ", false, false), *registered);

  // Asked for bold, the regular face stands in, measured with the bold row.
  auto bold = select_run_face(store, "Helvetica", true, false);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->font_id, helvetica);
  EXPECT_EQ(bold->width_override, find_font_width_row("helvetica", true, false));
  EXPECT_EQ(bold->metrics_override, find_font_width_row("helvetica", true, false));

  // A family the table does not know gets no overrides, though the face
  // standing in for it has them.
  auto arial = select_run_face(store, "Arial", false, false);
  ASSERT_TRUE(arial);
  EXPECT_EQ(arial->font_id, helvetica);
  EXPECT_EQ(arial->width_override, nullptr);
  EXPECT_EQ(arial->metrics_override, nullptr);

  // A face with the family's widths is measured with its own advances.
  FontStore liberation;
  const auto bytes = test_font(TestFont::LiberationSans);
  ASSERT_TRUE(liberation.register_font("Liberation Sans", bytes, false, false));
  auto compatible = select_run_face(liberation, "Helvetica", false, false);
  ASSERT_TRUE(compatible);
  EXPECT_EQ(compatible->width_override, nullptr);
}

TEST(SelectRunFace, FailsOnlyWhenNoFaceIsRegistered) {
  FontStore store;
  auto face = select_run_face(store, "Arial", false, false);
  ASSERT_FALSE(face);
  EXPECT_EQ(face.error().kind, LayoutError::Kind::NoFont);
}

TEST(ClassifySymbolFont, TrimsAndIgnoresTheCaseOfASCIILetters) {
  const std::pair<std::string_view, std::optional<SymbolFontKind>> cases[] = {
      {"Wingdings", SymbolFontKind::Wingdings},
      {" \u3000WINGDINGS 2\t", SymbolFontKind::Wingdings2},
      {"wingdings 3", SymbolFontKind::Wingdings3},
      {"Webdings", SymbolFontKind::Webdings},
      {"Wingdings2", std::nullopt},
      {"Wingdings  2", std::nullopt},
      {"Symbol", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [family, want] : cases) EXPECT_EQ(classify_symbol_font(family), want) << family;
}

}  // namespace
}  // namespace velmora::text

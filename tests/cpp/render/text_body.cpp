#include "render/text_body.hpp"

#include <gtest/gtest.h>

#include "layout_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;

class TextBody : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { store_ = layout_store().release(); }
  static void TearDownTestSuite() { delete store_; }
  static text::FontStore* store_;
};
text::FontStore* TextBody::store_ = nullptr;

model::ColorValue rgb_text(std::string digits) {
  model::ColorValue color;
  color.rgb = std::move(digits);
  return color;
}

std::string limit_message(const text::FontStore& store, const std::vector<ParagraphInput>& paragraphs) {
  auto body = layout_text_body(store, theme(), paragraphs, {});
  return body ? "" : body.error().display();
}

TEST_F(TextBody, ChecksTheTextLimitsInOrder) {
  std::vector<ParagraphInput> at_limit(20'000);
  EXPECT_EQ(limit_message(*store_, at_limit), "");

  std::vector<ParagraphInput> too_many = at_limit;
  too_many.emplace_back();
  EXPECT_EQ(limit_message(*store_, too_many), "render resource limit exceeded: more than 20000 text paragraphs");

  // Too many bytes is reported before too many paragraphs.
  too_many[0].runs.push_back(run(std::string(4'194'305, 'a')));
  EXPECT_EQ(limit_message(*store_, too_many), "render resource limit exceeded: text exceeds 4194304 bytes");

  // Too many paragraphs before too many runs.
  too_many[0].runs.assign(100'001, run(""));
  EXPECT_EQ(limit_message(*store_, too_many), "render resource limit exceeded: more than 20000 text paragraphs");
  EXPECT_EQ(limit_message(*store_, {too_many[0]}), "render resource limit exceeded: more than 100000 text runs");

  EXPECT_EQ(limit_message(*store_, {paragraph({run(std::string(4'194'304, 'a'))})}), "");
}

TEST_F(TextBody, FailsWithoutAnyFace) {
  text::FontStore empty;
  auto body = layout_text_body(empty, theme(), std::vector{paragraph({run("a")})}, {});
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind, LayoutError::Kind::NoFont);
}

TEST_F(TextBody, SetsSmallCapitalsLowerCasePiecesSmallerOnTheFullLineSize) {
  InputRun hello = run("Hello", 20);
  hello.input.caps = 1;
  InputRun mixed = run("\u00E9T\u00E9", 20);  // accented lower case, upper case
  mixed.input.caps = 1;
  const TextBodyLayout body = prepare(*store_, {paragraph({hello, mixed})});
  const auto& runs = body.paragraphs[0].runs;
  struct Expected {
    std::string text;
    std::uint32_t start;
    float size;
  };
  const Expected expected[] = {{"H", 0, 20}, {"ELLO", 1, 16}, {"\u00C9", 5, 16}, {"T", 6, 20}, {"\u00C9", 7, 16}};
  ASSERT_EQ(runs.size(), std::size(expected));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].text);
    EXPECT_EQ(runs[i].start, expected[i].start) << i;
    EXPECT_EQ(body.paragraphs[0].style_of(runs[i]).size, expected[i].size) << i;
    EXPECT_EQ(body.paragraphs[0].style_of(runs[i]).line_size, 20) << i;
  }
}

TEST(UppercaseText, KeepsTheUtf16LengthAndFollowsTurkicLanguages) {
  struct Case {
    std::string text;
    std::optional<std::string> language;
    std::string expected;
  };
  const Case cases[] = {
      {"istanbul", "tr-TR", "\u0130STANBUL"},
      {"\u0131s", "AZ", "IS"},
      {"istanbul", "en-US", "ISTANBUL"},
      {"stra\u00DFe", std::nullopt, "STRA\u00DFE"},    // ß has no one-character capital
      {"\u00B5\u00FF", std::nullopt, "\u039C\u0178"},  // µ and ÿ map beyond Latin-1
      {"\u1F80", std::nullopt, "\u1F80"},              // its full capital is two characters
      {"\U00010428", std::nullopt, "\U00010400"},      // Deseret, beyond the BMP
      {"a\u00AA\u00B4", std::nullopt, "A\u00AA\u00B4"},
  };
  for (const Case& c : cases) EXPECT_EQ(uppercase_text(c.text, c.language), c.expected) << c.text;
}

TEST_F(TextBody, AllCapitalsTakeTheParagraphLanguage) {
  BodyFixture fixture;
  model::ParagraphProperties p;
  model::RunProperties language;
  language.language = "tr-TR";
  p.defaultRun = language;
  fixture.properties(0, p);
  InputRun city = run("istanbul");
  city.input.caps = 2;
  const TextBodyLayout body = prepare(*store_, {paragraph({city})}, fixture.sources());
  EXPECT_EQ(body.paragraphs[0].runs[0].text, "\u0130STANBUL");
}

TEST(MapSymbolBulletText, DrawsSymbolCharactersAsUnicodeShapes) {
  EXPECT_EQ(map_symbol_bullet_text("\u00A7", text::SymbolFontKind::Wingdings), "\u25AA");
  EXPECT_EQ(map_symbol_bullet_text("\uF0A7", text::SymbolFontKind::Wingdings), "\u25AA");
  EXPECT_EQ(map_symbol_bullet_text("A", text::SymbolFontKind::Wingdings), "\u2022");
  EXPECT_EQ(map_symbol_bullet_text("\u00B8", text::SymbolFontKind::Wingdings2), "\u25CA");
  EXPECT_EQ(map_symbol_bullet_text("g", text::SymbolFontKind::Webdings), "\u25A0");
  EXPECT_EQ(map_symbol_bullet_text(" \u2013", text::SymbolFontKind::Wingdings3), " \u2013");  // outside the ranges
}

TEST_F(TextBody, StylesBulletsFromTheParagraphSettings) {
  struct Case {
    std::optional<model::BulletSize> size;
    float expected;
  };
  const Case cases[] = {
      {model::BulletSizePercent{0.5}, 12},
      {model::BulletSizePercent{0}, 1},
      {model::BulletSizePoints{10'000}, 4096},
      {model::BulletSizeFollowText{}, 24},
      {std::nullopt, 24},
  };
  for (const Case& c : cases) {
    BodyFixture fixture;
    model::ParagraphProperties p;
    p.bullet = model::BulletCharacter{"\u00A7"};
    p.bulletFont = model::BulletFontTypeface{"Wingdings"};
    p.bulletColor = model::BulletColorValue{rgb_text("FF0000")};
    p.bulletSize = c.size;
    fixture.properties(0, p);
    const TextBodyLayout body = prepare(*store_, {paragraph({run("Item", 24)})}, fixture.sources());
    const LayoutParagraph& out = body.paragraphs[0];
    ASSERT_TRUE(out.bullet_text && out.bullet_style);
    EXPECT_EQ(*out.bullet_text, "\u25AA");
    EXPECT_EQ(out.bullet_style->size, c.expected);
    EXPECT_EQ(out.bullet_style->line_size, 24);
    EXPECT_EQ(out.bullet_style->family, "Wingdings");
    EXPECT_EQ(out.bullet_style->color, "#FF0000");
  }
}

TEST_F(TextBody, NumbersParagraphsWhoseSchemeIsNotDrawnWithAFullStop) {
  BodyFixture fixture;
  model::ParagraphProperties p;
  p.bullet = model::BulletAutoNumber{"hebrew2Minus", 1, false};
  for (std::size_t i = 0; i < 3; ++i) fixture.properties(i, p);
  const TextBodyLayout body =
      prepare(*store_, {paragraph({run("a")}), paragraph({run("b")}), paragraph({run("c")})}, fixture.sources());
  ASSERT_TRUE(body.paragraphs[2].bullet_text);
  EXPECT_EQ(*body.paragraphs[2].bullet_text, "3.");
  EXPECT_EQ(body.paragraphs[2].bullet_style->face, body.paragraphs[2].style_of(body.paragraphs[2].runs[0]).face);
}

TEST_F(TextBody, ConvertsMarginsIndentsAndTabStopsToPixels) {
  BodyFixture fixture;
  model::ParagraphProperties p;
  p.tabStops = std::vector<std::int64_t>{914'400, 457'200, 914'400, -9525};
  p.marginLeft = 457'200;
  p.marginRight = 95'250;
  p.indent = -228'600;
  p.defaultTabSize = 0;
  fixture.properties(0, p);
  model::ParagraphProperties q;
  q.tabStops = std::vector<std::int64_t>{914'400, 457'200};
  q.defaultTabSize = 457'200;
  fixture.properties(1, q);
  const TextBodyLayout body = prepare(*store_, {paragraph({run("a")}), paragraph({run("b")})}, fixture.sources());
  const LayoutParagraph& first = body.paragraphs[0];
  EXPECT_EQ(first.tab_stops, (std::vector<float>{48, 96}));  // the margin, 48, joins the stops
  EXPECT_EQ(first.margin_left, 48);
  EXPECT_EQ(first.margin_right, 10);
  EXPECT_EQ(first.indent, -24);
  EXPECT_EQ(first.default_tab_size, 96);
  EXPECT_EQ(body.paragraphs[1].tab_stops, (std::vector<float>{48, 96}));
  EXPECT_EQ(body.paragraphs[1].default_tab_size, 48);
}

TEST_F(TextBody, CutsRightToLeftParagraphsWhereTheDirectionChanges) {
  BodyFixture fixture;
  model::ParagraphProperties p;
  p.rtl = true;
  fixture.properties(0, p);
  const TextBodyLayout body = prepare(*store_, {paragraph({run("abc \u05D3\u05E2\u05D4 123")})}, fixture.sources());
  const auto& runs = body.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "abc ");
  EXPECT_EQ(runs[1].text, "\u05D3\u05E2\u05D4 ");
  EXPECT_EQ(runs[2].text, "123");
  EXPECT_EQ(runs[1].start, 4u);
  EXPECT_EQ(runs[2].start, 8u);
  EXPECT_TRUE(body.paragraphs[0].rtl);

  // A left-to-right paragraph keeps the run whole.
  EXPECT_EQ(prepare(*store_, {paragraph({run("abc \u05D3\u05E2\u05D4 123")})}).paragraphs[0].runs.size(), 1u);
}

TEST_F(TextBody, GivesAnEmptyParagraphItsEndPropertiesAtTheCursor) {
  BodyFixture fixture;
  model::RunProperties end;
  end.fontSizePt = 30;
  end.color = rgb_text("00FF00");
  fixture.properties(1, {});
  fixture.body.paragraphs[1].endProperties = end;
  model::ParagraphProperties inherited;
  model::RunProperties defaults;
  defaults.fontSizePt = 11;
  inherited.defaultRun = defaults;
  fixture.properties(2, inherited);

  const TextBodyLayout body =
      prepare(*store_, {paragraph({run("Hello")}), paragraph({}), paragraph({})}, fixture.sources());
  const LayoutRun& second = body.paragraphs[1].runs.at(0);
  EXPECT_EQ(second.text, "");
  EXPECT_EQ(second.start, 6u);
  EXPECT_EQ(body.paragraphs[1].style_of(second).size, 30);
  EXPECT_EQ(body.paragraphs[1].style_of(second).color, "#00FF00");
  const LayoutRun& third = body.paragraphs[2].runs.at(0);
  EXPECT_EQ(third.start, 7u);
  EXPECT_EQ(body.paragraphs[2].style_of(third).size, 11);
}

TEST_F(TextBody, TakesTheLineSpacingReductionFromTheFirstBodyWithAutofit) {
  model::TextBody own;
  model::TextBody layout;
  layout.autofit = model::TextAutofitNormal{std::nullopt, 0.2};
  drawingml::ParagraphStyleSources sources;
  sources.own_body = &own;
  sources.layout_placeholder_body = &layout;
  const std::vector<ParagraphInput> one{paragraph({run("a")})};
  EXPECT_FLOAT_EQ(prepare(*store_, one, sources).paragraphs[0].line_spacing_reduction, 0.2f);
  own.autofit = model::TextAutofitShape{};
  EXPECT_EQ(prepare(*store_, one, sources).paragraphs[0].line_spacing_reduction, 0);
  own.autofit = model::TextAutofitNormal{std::nullopt, 1.5};
  EXPECT_FLOAT_EQ(prepare(*store_, one, sources).paragraphs[0].line_spacing_reduction, 0.9f);
  layout.spaceFirstLastPara = true;
  EXPECT_TRUE(prepare(*store_, one, sources).space_first_last);
}

TEST(ClassifyVerticalText, ComparesExactly) {
  const std::pair<std::optional<std::string>, VerticalTextKind> cases[] = {
      {"vert", VerticalTextKind::Vertical},
      {"eaVert", VerticalTextKind::Vertical},
      {"vert270", VerticalTextKind::Vertical270},
      {"mongolianVert", VerticalTextKind::MongolianVertical},
      {"wordArtVert", VerticalTextKind::WordArtVertical},
      {"wordArtVertRtl", VerticalTextKind::WordArtVertical},
      {"Vert", VerticalTextKind::Horizontal},
      {"horz", VerticalTextKind::Horizontal},
      {std::nullopt, VerticalTextKind::Horizontal},
  };
  for (const auto& [value, kind] : cases) EXPECT_EQ(classify_vertical_text(value), kind) << value.value_or("none");
}

}  // namespace
}  // namespace velmora::render

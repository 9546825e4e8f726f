// Theme parts in the package JSON: member order, omission of empty members,
// defaults on reading, the refusals and round trips.
#include "color_harness.hpp"
#include "pptx/model/theme.hpp"

using namespace velmora::pptx::model;
using colour_test::text_read;
namespace json = velmora::json;

namespace {

ThemeColorScheme sample_scheme() {
  return ThemeColorScheme{"000000", "FFFFFF", "44546A", "E7E6E6", "4472C4", "ED7D31",
                          "A5A5A5", "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"};
}

constexpr const char* scheme_text =
    R"({"dk1":"000000","lt1":"FFFFFF","dk2":"44546A","lt2":"E7E6E6","accent1":"4472C4","accent2":"ED7D31",)"
    R"("accent3":"A5A5A5","accent4":"FFC000","accent5":"5B9BD5","accent6":"70AD47","hlink":"0563C1","folHlink":"954F72"})";

ThemePart minimal_part() {
  ThemePart p;
  p.partPath = "ppt/theme/theme1.xml";
  p.theme.name = "Office Theme";
  p.theme.colorScheme = sample_scheme();
  p.theme.fontScheme.majorFont.latin = "Calibri Light";
  p.theme.fontScheme.minorFont.latin = "Calibri";
  return p;
}

std::string minimal_text() {
  return std::string(R"({"partPath":"ppt/theme/theme1.xml","theme":{"name":"Office Theme","colorScheme":)") +
         scheme_text +
         R"(,"fontScheme":{"majorFont":{"latin":"Calibri Light","ea":"","cs":"","fonts":{}},)"
         R"("minorFont":{"latin":"Calibri","ea":"","cs":"","fonts":{}}}}})";
}

// The theme part text with `theme` replaced by a theme object holding `extra`
// members appended (or the whole part given).
std::string read_part(const std::string& text) { return text_read<ThemePart>(text); }

}  // namespace

TEST(ThemePartJson, MinimalPartWritesTwoMembersAndRoundTrips) {
  ThemePart p = minimal_part();
  std::string text;
  json::write_json(text, p);
  EXPECT_EQ(text, minimal_text());
  auto back = json::parse_json<ThemePart>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_TRUE(*back == p);
  EXPECT_TRUE(back->formatScheme.empty());
  EXPECT_TRUE(back->backgroundPictures.empty());
}

TEST(ThemePartJson, FullPartRoundTripsByteForByte) {
  ThemePart p = minimal_part();
  p.theme.colorMap.set("bg1", "lt1");
  p.theme.colorMap.set("tx1", "dk1");
  p.theme.fontScheme.minorFont.ea = "MS Gothic";
  p.theme.fontScheme.minorFont.fonts.set("Jpan", "\xe6\xb8\xb8\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf");
  p.theme.fontScheme.minorFont.fonts.set("Arab", "Arial");
  ColorValue ph;
  ph.themeColor = "phClr";
  p.formatScheme.fills = {ShapeFill{"solid", ph, {}}, std::nullopt,
                          ShapeFill{"gradient", {}, GradientFill{"linear", 90.0, {{0, ph}, {100000, ph}}}}};
  ShapeOutline line;
  line.width = 6350;
  line.color = ph;
  line.join = "miter";
  p.formatScheme.lines = {line, std::nullopt};
  p.formatScheme.backgroundFills = {std::nullopt, ShapeFill{"picture", {}, {}}};
  PictureFill picture;
  picture.relationshipId = "rId1";
  picture.mediaPartPath = "ppt/media/image1.png";
  p.backgroundPictures = {std::nullopt, picture};

  std::string text;
  json::write_json(text, p);
  EXPECT_NE(text.find(R"("colorMap":{"bg1":"lt1","tx1":"dk1"}})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("fonts":{"Jpan":)"), std::string::npos);
  EXPECT_NE(text.find(R"("formatScheme":{"fills":[{"type":"solid","color":{"themeColor":"phClr"}},null,)"),
            std::string::npos);
  EXPECT_NE(
      text.find(R"("lines":[{"width":6350.0,"color":{"themeColor":"phClr"},"join":"miter"},null],)"
                R"("backgroundFills":[null,{"type":"picture"}]},)"
                R"("backgroundPictures":[null,{"relationshipId":"rId1","mediaPartPath":"ppt/media/image1.png"}]})"),
      std::string::npos)
      << text;
  auto back = json::parse_json<ThemePart>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_TRUE(*back == p);
  std::string again;
  json::write_json(again, *back);
  EXPECT_EQ(again, text);
}

TEST(ThemePartJson, FormatSchemeWithOnlyLines) {
  ThemeFormatScheme f;
  f.lines = {ShapeOutline{}};
  EXPECT_EQ(json::to_json(f), R"({"lines":[{}]})");
  ThemePart p = minimal_part();
  p.formatScheme = f;
  std::string text;
  json::write_json(text, p);
  EXPECT_TRUE(text.ends_with(R"(}},"formatScheme":{"lines":[{}]}})")) << text;
}

TEST(ThemePartJson, ArrayFormsAndDefaults) {
  std::string theme_object = minimal_text().substr(minimal_text().find(R"({"name")"));
  theme_object.pop_back();  // the part's closing brace
  const std::string path = R"("ppt/theme/theme1.xml")";
  EXPECT_EQ(read_part("[" + path + "," + theme_object + "]"), minimal_text());
  EXPECT_EQ(read_part("[" + path + "," + theme_object + ",{},[]]"), minimal_text());
  EXPECT_EQ(read_part("[" + path + "]"), "error: invalid length 1, expected struct ThemePart with 4 elements");
  EXPECT_EQ(read_part("[" + path + "," + theme_object + ",{},[],1]"), "error: trailing characters");
  EXPECT_EQ(read_part(R"({"partPath":"a","theme":)" + theme_object + R"(,"formatScheme":{}})"),
            R"({"partPath":"a","theme":)" + theme_object + "}");

  const std::string fonts = R"({"majorFont":["A","","",{}],"minorFont":["B","","",{}]})";
  EXPECT_EQ(text_read<Theme>(R"(["T",)" + std::string(scheme_text) + "," + fonts + "]"),
            R"({"name":"T","colorScheme":)" + std::string(scheme_text) +
                R"(,"fontScheme":{"majorFont":{"latin":"A","ea":"","cs":"","fonts":{}},)"
                R"("minorFont":{"latin":"B","ea":"","cs":"","fonts":{}}}})");
  EXPECT_EQ(text_read<Theme>(R"(["T",)" + std::string(scheme_text) + "]"),
            "error: invalid length 2, expected struct Theme with 4 elements");
  EXPECT_EQ(text_read<ThemeColorScheme>(R"(["1","2","3","4","5","6","7","8","9","10","11"])"),
            "error: invalid length 11, expected struct ThemeColorScheme with 12 elements");
  EXPECT_EQ(text_read<ThemeFontScheme>(R"([["A","","",{}]])"),
            "error: invalid length 1, expected struct ThemeFontScheme with 2 elements");
  EXPECT_EQ(text_read<ThemeFont>(R"(["A","",""])"),
            "error: invalid length 3, expected struct ThemeFont with 4 elements");
  EXPECT_EQ(text_read<ThemeFormatScheme>("[]"), "{}");
  EXPECT_EQ(text_read<ThemeFormatScheme>("[[null],[],[null,null]]"),
            R"({"fills":[null],"backgroundFills":[null,null]})");
}

TEST(ThemePartJson, RefusesMissingNullAndWrongKinds) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case schemes[] = {
      {R"({"dk1":"0","lt1":"1","dk2":"2","lt2":"3","accent1":"4","accent2":"5","accent3":"6","accent4":"7",)"
       R"("accent5":"8","accent6":"9","folHlink":"b"})",
       "error: missing field `hlink`"},
      {R"({"dk1":"0","lt1":"1","dk2":"2","accent1":"4","accent2":"5","accent3":"6","accent4":"7",)"
       R"("accent5":"8","accent6":"9","hlink":"a"})",
       "error: missing field `lt2`"},
      {R"({"dk1":"0","dk1":"0"})", "error: duplicate field `dk1`"},
      {R"({"dk1":null})", "error: invalid type: null, expected a string"},
      {"null", "error: invalid type: null, expected struct ThemeColorScheme"},
  };
  for (const auto& c : schemes) EXPECT_EQ(text_read<ThemeColorScheme>(c.input), c.expected) << c.input;

  const Case fonts[] = {
      {R"({"latin":"A","ea":"","cs":""})", "error: missing field `fonts`"},
      {R"({"latin":"A","ea":"","cs":"","fonts":null})", "error: invalid type: null, expected a map"},
      {R"({"latin":"A","ea":"","cs":"","fonts":{"Hans":"X","Arab":"Y","Hans":"Z"}})",
       R"({"latin":"A","ea":"","cs":"","fonts":{"Hans":"Z","Arab":"Y"}})"},
      {R"({"latin":"A","ea":"","cs":"","fonts":{"Hans":1}})", "error: invalid type: integer `1`, expected a string"},
      {R"({"latin":"A","x":{"y":[{},[]]},"ea":"","cs":"","fonts":{}})", R"({"latin":"A","ea":"","cs":"","fonts":{}})"},
  };
  for (const auto& c : fonts) EXPECT_EQ(text_read<ThemeFont>(c.input), c.expected) << c.input;

  const std::string part = minimal_text();
  const std::string head = part.substr(0, part.size() - 1);
  EXPECT_EQ(read_part(head + R"(,"formatScheme":null})"),
            "error: invalid type: null, expected struct ThemeFormatScheme");
  EXPECT_EQ(read_part(head + R"(,"backgroundPictures":null})"), "error: invalid type: null, expected a sequence");
  EXPECT_EQ(read_part(head + R"(,"formatScheme":{"fills":{}}})"), "error: invalid type: map, expected a sequence");
  EXPECT_EQ(read_part(R"({"partPath":"p"})"), "error: missing field `theme`");
  EXPECT_EQ(read_part(R"({"theme":null})"), "error: invalid type: null, expected struct Theme");
  EXPECT_EQ(read_part("\"theme\""), R"(error: invalid type: string "theme", expected struct ThemePart)");
  EXPECT_EQ(read_part(""), "error: EOF while parsing a value");

  std::string theme_object = part.substr(part.find(R"({"name")"));
  theme_object.resize(theme_object.size() - 2);  // the theme's and the part's closing braces
  EXPECT_EQ(text_read<Theme>(theme_object + R"(,"colorMap":null})"), "error: invalid type: null, expected a map");
  EXPECT_EQ(text_read<Theme>(theme_object + R"(,"colorMap":{"tx1":"dk2","tx1":"lt1","bg1":"dk1"}})"),
            theme_object + R"(,"colorMap":{"tx1":"lt1","bg1":"dk1"}})");
}

TEST(ThemePartJson, ThemesListReader) {
  const std::string list = "[" + minimal_text() + "," + minimal_text() + "]";
  json::Reader r(list);
  std::vector<ThemePart> themes;
  ASSERT_TRUE(json::read_value(r, themes));
  EXPECT_EQ(themes.size(), 2u);

  json::Reader object(R"({"a":1})");
  EXPECT_FALSE(json::read_value(object, themes));
  EXPECT_EQ(object.error().message, "invalid type: map, expected a sequence");
  json::Reader with_null("[null]");
  EXPECT_FALSE(json::read_value(with_null, themes));
  EXPECT_EQ(with_null.error().message, "invalid type: null, expected struct ThemePart");
}

// Themes and table styles inside the whole stored package text.
#include "pptx/model/package_json.hpp"

TEST(ThemePartJson, ThemesAndTableStylesRoundTripThroughThePackageText) {
  PptxPackage package;
  package.presentation.partPath = "ppt/presentation.xml";
  ThemePart theme = minimal_part();
  theme.formatScheme.lines = {std::nullopt, ShapeOutline{}};
  package.themes = {theme};
  TableStyle style;
  style.styleId = "{A}";
  style.wholeTable = TableStylePart{};
  style.wholeTable->cell.borders.top = TableCellBorder(ShapeOutline{});
  package.tableStyles.styles = {style};

  std::string text;
  write_package_json(package, text);
  EXPECT_NE(text.find(R"("themes":[)" + minimal_text().substr(0, minimal_text().size() - 1) +
                      R"(,"formatScheme":{"lines":[null,{}]}}])"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("tableStyles":{"styles":[{"styleId":"{A}","wholeTable":{"text":{},"cell":{"borders":)"
                      R"({"top":{"type":"line"}}}}}]})"),
            std::string::npos)
      << text;
  auto back = parse_package_json(text);
  ASSERT_TRUE(back) << back.error().display();
  ASSERT_EQ(back->themes.size(), 1u);
  EXPECT_TRUE(back->themes[0] == theme);
  EXPECT_TRUE(back->tableStyles == package.tableStyles);
  std::string again;
  write_package_json(*back, again);
  EXPECT_EQ(again, text);

  PptxPackage plain;
  plain.presentation.partPath = "ppt/presentation.xml";
  std::string plain_text;
  write_package_json(plain, plain_text);
  EXPECT_EQ(plain_text.find("tableStyles"), std::string::npos);
  auto plain_back = parse_package_json(plain_text);
  ASSERT_TRUE(plain_back) << plain_back.error().display();
  EXPECT_TRUE(plain_back->tableStyles.empty());
}

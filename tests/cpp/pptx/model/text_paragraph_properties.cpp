#include "pptx/model/text_paragraph_properties.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::nan;

using text_test::empty_properties;

ParagraphProperties full_properties() {
  ParagraphProperties p;
  p.alignment = "just";
  p.level = 2;
  p.marginLeft = -342900;
  p.marginRight = 0;
  p.indent = -228600;
  p.bullet = BulletAutoNumber{"arabicParenR", 3, true};
  p.lineSpacing = LineSpacingPercent{0.9};
  p.spaceBefore = LineSpacingPoints{6};
  p.spaceAfter = LineSpacingPoints{0};
  p.bulletFont = BulletFontTypeface{"Wingdings"};
  ColorValue c;
  c.rgb = "1F4E79";
  c.alpha = 0.5;
  p.bulletColor = BulletColorValue{c};
  p.bulletSize = BulletSizePercent{1.1};
  p.defaultTabSize = 914400;
  p.tabStops = std::vector<std::int64_t>{300, 100, 100, -5};
  p.rtl = false;
  p.defaultRun = RunProperties{};
  p.defaultRun->fontSizePt = 24;
  p.defaultRun->caps = TextCaps::all;
  return p;
}

std::string properties_text(const ParagraphProperties& p) {
  std::string out;
  json::write_json(out, p);
  return out;
}

TEST(ParagraphPropertiesJson, EmptyRecordWritesSixMembers) {
  EXPECT_EQ(properties_text(ParagraphProperties{}), empty_properties);
  ParagraphProperties centred;
  centred.alignment = "ctr";
  EXPECT_EQ(properties_text(centred),
            R"({"alignment":"ctr","level":0,"marginLeft":null,"indent":null,"bullet":null,"defaultRun":null})");
  expect_round_trip_every_flavour(ParagraphProperties{});
  expect_round_trip_every_flavour(centred);
}

TEST(ParagraphPropertiesJson, FullRecordRoundTripsInEveryFlavour) {
  const ParagraphProperties p = full_properties();
  EXPECT_EQ(properties_text(p),
            R"({"alignment":"just","level":2,"marginLeft":-342900,"marginRight":0,"indent":-228600,)"
            R"("bullet":{"type":"autoNumber","scheme":"arabicParenR","startAt":3,"restart":true},)"
            R"("lineSpacing":{"type":"percent","value":0.9},"spaceBefore":{"type":"points","value":6.0},)"
            R"("spaceAfter":{"type":"points","value":0.0},"bulletFont":{"type":"typeface","value":"Wingdings"},)"
            R"("bulletColor":{"type":"color","value":{"rgb":"1F4E79","alpha":0.5}},)"
            R"("bulletSize":{"type":"percent","value":1.1},"defaultTabSize":914400,"tabStops":[300,100,100,-5],)"
            R"("rtl":false,"defaultRun":{"fontSizePt":24.0,"bold":null,"italic":null,"underline":null,"caps":"all",)"
            R"("fontFamily":null,"color":null,"language":null,"hyperlinkRelationshipId":null}})");
  expect_round_trip_every_flavour(p);
  std::string snapshot;
  json::write_snapshot_json(snapshot, p);
  EXPECT_EQ(snapshot, properties_text(p));
  // The value tree: alignment first, tabStops last.
  const std::string value = json::to_json_value(p).to_json();
  EXPECT_EQ(value.substr(0, 20), R"({"alignment":"just",)");
  EXPECT_TRUE(value.ends_with(R"(,"tabStops":[300,100,100,-5]})")) << value;
}

TEST(ParagraphPropertiesJson, AbsentDiffersFromEmptyFalseAndZero) {
  ParagraphProperties empty_tabs;
  empty_tabs.tabStops = std::vector<std::int64_t>{};
  EXPECT_EQ(
      properties_text(empty_tabs),
      R"({"alignment":null,"level":0,"marginLeft":null,"indent":null,"bullet":null,"tabStops":[],"defaultRun":null})");
  expect_round_trip_every_flavour(empty_tabs);
  EXPECT_FALSE(empty_tabs == ParagraphProperties{});

  ParagraphProperties not_rtl;
  not_rtl.rtl = false;
  EXPECT_NE(properties_text(not_rtl).find(R"("rtl":false)"), std::string::npos);
  EXPECT_FALSE(not_rtl == ParagraphProperties{});

  ParagraphProperties zero_margin;
  zero_margin.marginLeft = 0;
  EXPECT_FALSE(zero_margin == ParagraphProperties{});

  // marginRight given as null and marginLeft left out both read as absent.
  for (Flavour f : all_flavours) {
    auto r = read_as<ParagraphProperties>(f, R"({"level":0,"marginRight":null})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(*r == ParagraphProperties{});
  }
}

TEST(ParagraphPropertiesJson, ReadingFailures) {
  const struct {
    const char* input;
    const char* message;
  } cases[] = {
      {R"({"alignment":"l"})", "missing field `level`"},
      {R"({"level":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"level":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"level":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"level":null})", "invalid type: null, expected u32"},
      {R"({"level":0,"level":0})", "duplicate field `level`"},
      {R"({"level":0,"indent":1,"indent":null})", "duplicate field `indent`"},
      {R"({"level":0,"marginLeft":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"level":0,"tabStops":[1,2.5]})", "invalid type: floating point `2.5`, expected i64"},
      {R"({"level":0,"tabStops":{}})", "invalid type: map, expected a sequence"},
      {R"({"level":0,"rtl":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"level":0,"bullet":"none"})", R"(invalid type: string "none", expected internally tagged enum Bullet)"},
      {R"({"level":0,"bulletFont":{"type":"typeface"}})", "missing field `value`"},
      {R"({"level":0,"defaultRun":[]})", "invalid length 0, expected struct RunProperties with 12 elements"},
      {R"("x")", R"(invalid type: string "x", expected struct ParagraphProperties)"},
      {R"(7)", "invalid type: integer `7`, expected struct ParagraphProperties"},
      {R"(null)", "invalid type: null, expected struct ParagraphProperties"},
      {R"([null,0,null])", "invalid length 4, expected struct ParagraphProperties with 16 elements"},
      {R"([null,0,null,null])", "invalid length 4, expected struct ParagraphProperties with 16 elements"},
      {R"([null,0,null,null,null,null])", "invalid length 15, expected struct ParagraphProperties with 16 elements"},
      {R"([null,0,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 15, expected struct ParagraphProperties with 16 elements"},
      {R"([])", "invalid length 0, expected struct ParagraphProperties with 16 elements"},
      {R"([null])", "invalid length 1, expected struct ParagraphProperties with 16 elements"},
  };
  for (const auto& c : cases) {
    for (Flavour f : all_flavours) {
      EXPECT_EQ(failure_of(read_as<ParagraphProperties>(f, c.input)), c.message) << flavour_name(f) << " " << c.input;
    }
  }
  const char* seventeen = R"([null,0,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])";
  EXPECT_EQ(failure_of(read_as<ParagraphProperties>(Flavour::text, seventeen)), "trailing characters");
  EXPECT_EQ(failure_of(read_as<ParagraphProperties>(Flavour::owned, seventeen)),
            "invalid length 17, expected 16 elements in sequence");
}

TEST(ParagraphPropertiesJson, ArrayFormAndUnknownMembers) {
  ParagraphProperties want;
  want.level = 1;
  want.indent = 5;
  want.rtl = true;
  for (Flavour f : all_flavours) {
    auto arr = read_as<ParagraphProperties>(
        f, R"([null,1,null,null,5,null,null,null,null,null,null,null,null,null,true,null])");
    ASSERT_TRUE(arr.has_value()) << arr.error().display();
    EXPECT_TRUE(*arr == want);
    auto obj = read_as<ParagraphProperties>(
        f, R"({"unknown":{"deep":[{"level":"x"},[null]]},"rtl":true,"Level":"x","indent":5,"level":1})");
    ASSERT_TRUE(obj.has_value()) << obj.error().display();
    EXPECT_TRUE(*obj == want);
  }
}

TEST(ParagraphPropertiesJson, TextReaderPositionAndTagRules) {
  json::Reader reader(R"({"level":-1})");
  ParagraphProperties p;
  ASSERT_FALSE(json::read_value(reader, p));
  EXPECT_EQ(reader.error().display(), "invalid value: integer `-1`, expected u32 at line 1 column 11");

  // A line-spacing tag given as its index: parsed values (shape and cell
  // text) take it; the text reader (masters, presentation) does not.
  const char* indexed = R"({"level":0,"lineSpacing":{"type":1,"value":12}})";
  auto owned = json::parse_content(indexed);
  ASSERT_TRUE(owned.has_value());
  for (auto r : {json::from_content<ParagraphProperties>(std::as_const(*owned)),
                 json::from_content<ParagraphProperties>(std::move(*owned))}) {
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_TRUE(r->lineSpacing == LineSpacing{LineSpacingPoints{12}});
  }
  json::Reader text(indexed);
  ASSERT_FALSE(json::read_value(text, p));
  EXPECT_EQ(text.error().message, "invalid type: integer `1`, expected variant identifier");

  // A failure inside a nested tagged value takes the position at which it
  // leaves the enclosing object.
  json::Reader nested(R"({"level":0,"bullet":{"type":"character"}})");
  ASSERT_FALSE(json::read_value(nested, p));
  EXPECT_EQ(nested.error().display(), "missing field `value` at line 1 column 40");
}

TEST(ParagraphPropertiesJson, MeasurerChargesExactlyTheText) {
  const ParagraphProperties p = full_properties();
  const auto size = static_cast<std::int64_t>(properties_text(p).size());
  json::Budget exact{size};
  ASSERT_TRUE(json::measure_json(exact, p).has_value());
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_by_one{size - 1};
  auto r = json::measure_json(short_by_one, p);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "over budget");
}

TEST(ParagraphPropertiesJson, EntryWriters) {
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("title");
  json::write_value(w, ParagraphPropertiesList{});
  w.key("body");
  json::write_value(w, ParagraphPropertiesList(2));
  w.key("none");
  json::write_value(w, std::optional<ParagraphProperties>());
  w.key("one");
  json::write_value(w, std::optional<ParagraphProperties>(ParagraphProperties{}));
  w.end_object();
  EXPECT_EQ(out, std::string(R"({"title":[],"body":[)") + empty_properties + "," + empty_properties +
                     R"(],"none":null,"one":)" + empty_properties + "}");

  json::Reader list_reader(R"([{"level":0},{"level":1},{"level":2}])");
  ParagraphPropertiesList list;
  ASSERT_TRUE(json::read_value(list_reader, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].level, 2u);
  json::Reader not_list("null");
  EXPECT_FALSE(json::read_value(not_list, list));
  EXPECT_EQ(not_list.error().message, "invalid type: null, expected a sequence");

  std::optional<ParagraphProperties> def;
  json::Reader null_default(" null");
  ASSERT_TRUE(json::read_value(null_default, def));
  EXPECT_FALSE(def.has_value());
  json::Reader object_default(R"({"level":0,"alignment":"r"})");
  ASSERT_TRUE(json::read_value(object_default, def));
  ASSERT_TRUE(def.has_value());
  EXPECT_EQ(def->alignment, "r");
}

TEST(ParagraphPropertiesEquality, NumbersCompareAsDoubles) {
  ParagraphProperties a, b;
  a.lineSpacing = LineSpacingPercent{nan};
  b.lineSpacing = LineSpacingPercent{nan};
  EXPECT_FALSE(a == b);
  a.lineSpacing = LineSpacingPercent{0.0};
  b.lineSpacing = LineSpacingPercent{-0.0};
  EXPECT_TRUE(a == b);
  a = full_properties();
  b = full_properties();
  EXPECT_TRUE(a == b);
  b.tabStops->back() = 5;
  EXPECT_FALSE(a == b);
  b = full_properties();
  b.defaultRun->bold = true;
  EXPECT_FALSE(a == b);
}

}  // namespace

// Colours, fills, gradients, outlines and line ends: their one JSON form in
// every writing and reading flavour, the deck-text readers and equality.
#include <cmath>
#include <limits>

#include "color_harness.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

using namespace velmora::pptx::model;
using colour_test::expect_all_flavours;
using colour_test::expect_reads;
namespace json = velmora::json;

namespace {
using colour_test::nan_value;
constexpr double inf_value = std::numeric_limits<double>::infinity();

using colour_test::rgb;
}  // namespace

// ---------------------------------------------------------------- colours

TEST(ColorValueJson, WritesPresentMembersInDeclarationOrderInEveryFlavour) {
  ColorValue all;
  all.rgb = "FF0000";
  all.themeColor = "accent1";
  all.themeTint = "80";
  all.themeShade = "0A";
  all.autoColor = false;
  all.luminanceModulation = 0.75;
  all.luminanceOffset = 0.25;
  all.saturationModulation = 1.0;
  all.alpha = 0.5;
  expect_all_flavours(all,
                      R"({"rgb":"FF0000","themeColor":"accent1","themeTint":"80","themeShade":"0A","auto":false,)"
                      R"("luminanceModulation":0.75,"luminanceOffset":0.25,"saturationModulation":1.0,"alpha":0.5})");
  expect_all_flavours(ColorValue{}, "{}");
  ColorValue phc;
  phc.themeColor = "phClr";
  phc.alpha = 0.0;
  expect_all_flavours(phc, R"({"themeColor":"phClr","alpha":0.0})");
  expect_all_flavours(rgb("A\"\\\x1f\xc3\xa9/"), "{\"rgb\":\"A\\\"\\\\\\u001f\xc3\xa9/\"}");
}

TEST(ColorValueJson, ValueTreeListsKeysInByteOrder) {
  ColorValue c;
  c.rgb = "000000";
  c.themeColor = "tx1";
  c.alpha = 0.5;
  c.autoColor = true;
  EXPECT_EQ(json::to_json_value(c).to_json(), R"({"alpha":0.5,"auto":true,"rgb":"000000","themeColor":"tx1"})");
}

TEST(ColorValueJson, ReadsObjectAndArrayForms) {
  expect_reads<ColorValue>({
      {"{}", "{}"},
      {R"({"alpha":0.5,"rgb":"000000"})", R"({"rgb":"000000","alpha":0.5})"},
      {R"({"rgb":"FF0000","x":{"a":[1,{"b":[]}]}})", R"({"rgb":"FF0000"})"},
      {R"({"rgb":null})", "{}"},
      {R"({"alpha":1})", R"({"alpha":1.0})"},
      {R"({"RGB":"FF0000"})", "{}"},
      {R"(["FF0000",null,null,null,null])", R"({"rgb":"FF0000"})"},
      {R"([null,"accent2",null,null,true,0.5,null,null,0.25])",
       R"({"themeColor":"accent2","auto":true,"luminanceModulation":0.5,"alpha":0.25})"},
      {R"({"rgb":"FF0000","rgb":"00FF00"})", "error: duplicate field `rgb`"},
      {R"({"rgb":null,"rgb":null})", "error: duplicate field `rgb`"},
      {R"({"auto":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
      {R"({"themeTint":64})", "error: invalid type: integer `64`, expected a string"},
      {R"({"alpha":"0.5"})", R"(error: invalid type: string "0.5", expected f64)"},
      {R"(["FF0000"])", "error: invalid length 1, expected struct ColorValue with 9 elements"},
      {"[]", "error: invalid length 0, expected struct ColorValue with 9 elements"},
      {R"([null,null,null,null])", "error: invalid length 4, expected struct ColorValue with 9 elements"},
      {R"([null,null,null,null,null,1,2,3,4,5])", "error: trailing characters",
       "error: invalid length 10, expected 9 elements in sequence"},
      {R"("FF0000")", R"(error: invalid type: string "FF0000", expected struct ColorValue)"},
      {"null", "error: invalid type: null, expected struct ColorValue"},
  });
}

TEST(ColorValueJson, TextErrorsCarryThePosition) {
  auto r = json::parse_json<ColorValue>("[null,null,null,null,null,1,2,3,4,5]");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().display().starts_with("trailing characters at line 1 column "));
  auto dup = json::parse_json<ColorValue>("{\n\"rgb\":\"A\",\n\"rgb\":\"B\"}");
  ASSERT_FALSE(dup);
  EXPECT_TRUE(dup.error().display().starts_with("duplicate field `rgb` at line 3 column "));
  // A content failure has no position of its own.
  auto c = json::parse_content(R"(["FF0000"])");
  auto bare = json::from_content<ColorValue>(std::move(*c));
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().display(), "invalid length 1, expected struct ColorValue with 9 elements");
}

TEST(ColorValueJson, OptionalColourReadersTakeNullAsAbsent) {
  json::Reader r("null");
  std::optional<ColorValue> out = rgb("FF0000");
  ASSERT_TRUE(json::read_value(r, out));
  EXPECT_FALSE(out.has_value());

  auto absent = json::from_content<std::optional<ColorValue>>(json::Content());
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());

  ColorValue required;
  json::Reader s("null");
  EXPECT_FALSE(json::read_value(s, required));
  EXPECT_EQ(s.error().message, "invalid type: null, expected struct ColorValue");
}

TEST(ColorValueJson, EntriesWriteNullForAnAbsentColourAndMeasureAlike) {
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("fontColor");
  json::write_value(w, std::optional<ColorValue>());
  w.key("value");
  json::write_value(w, rgb("00FF00"));
  w.end_object();
  EXPECT_EQ(out, R"({"fontColor":null,"value":{"rgb":"00FF00"}})");

  for (std::int64_t budget : {std::int64_t(out.size()), std::int64_t(out.size()) - 1}) {
    json::Budget b{budget};
    json::Measurer m(b);
    m.begin_object();
    m.key("fontColor");
    json::write_value(m, std::optional<ColorValue>());
    auto first = m.result();
    m.key("value");
    json::write_value(m, rgb("00FF00"));
    m.end_object();
    EXPECT_TRUE(first.has_value());
    EXPECT_EQ(m.ok(), budget == std::int64_t(out.size()));
  }
}

TEST(ColorValueJson, MeasuresSixteenBytesForAnRgbColour) {
  json::Budget exact{16};
  EXPECT_TRUE(json::measure_json(exact, rgb("FF0000")));
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_budget{15};
  auto over = json::measure_json(short_budget, rgb("FF0000"));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "over budget");
  json::Budget empty{2};
  EXPECT_TRUE(json::measure_json(empty, ColorValue{}));
}

TEST(ColorValueJson, NonFiniteNumbersAreWrittenAsNullAndReadBackAbsent) {
  ColorValue c;
  c.alpha = nan_value;
  c.luminanceOffset = -inf_value;
  std::string text = json::to_json(c);
  EXPECT_EQ(text, R"({"luminanceOffset":null,"alpha":null})");
  auto back = json::parse_json<ColorValue>(text);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->alpha || back->luminanceOffset);
  EXPECT_FALSE(all_numbers_finite(c));
  // Numbers too large for a double never enter a record.
  EXPECT_FALSE(json::parse_json<ColorValue>(R"({"alpha":1e400})"));
}

TEST(ColorValueEquality, ComparesMemberByMember) {
  ColorValue a = rgb("FF0000");
  ColorValue copy = a;
  EXPECT_TRUE(a == copy);
  ColorValue with_alpha = a;
  with_alpha.alpha = 1.0;
  EXPECT_FALSE(a == with_alpha);
  ColorValue zero, negative_zero;
  zero.luminanceOffset = 0.0;
  negative_zero.luminanceOffset = -0.0;
  EXPECT_TRUE(zero == negative_zero);
  ColorValue n;
  n.alpha = nan_value;
  EXPECT_FALSE(n == n);
  EXPECT_FALSE(rgb("ff0000") == rgb("FF0000"));
}

TEST(ColorValueJson, StringReadersOfBufferedContent) {
  EXPECT_EQ(*json::from_content<std::string>(json::Content(std::string("x"))), "x");
  const json::Content five(std::uint64_t{5}), null_value{}, yes(true);
  EXPECT_EQ(json::from_content<std::string>(five).error().message, "invalid type: integer `5`, expected a string");
  EXPECT_FALSE(json::from_content<std::optional<std::string>>(null_value)->has_value());
  EXPECT_EQ(json::from_content<std::optional<std::string>>(yes).error().message,
            "invalid type: boolean `true`, expected a string");
}

// ---------------------------------------------------------------- fills

TEST(ShapeFillJson, WritesEveryKindInEveryFlavour) {
  expect_all_flavours(shape_fill_of_type("none"), R"({"type":"none"})");
  expect_all_flavours(ShapeFill{"solid", {}, {}}, R"({"type":"solid"})");
  expect_all_flavours(ShapeFill{"solid", rgb("FF0000"), {}}, R"({"type":"solid","color":{"rgb":"FF0000"}})");
  GradientFill g{"linear", 90.0, {{0.0, rgb("000000")}, {50000.0, ColorValue{}}, {100000.0, rgb("FFFFFF")}}};
  expect_all_flavours(ShapeFill{"gradient", {}, g},
                      R"({"type":"gradient","gradient":{"type":"linear","angle":90.0,"stops":[)"
                      R"({"position":0.0,"color":{"rgb":"000000"}},{"position":50000.0,"color":{}},)"
                      R"({"position":100000.0,"color":{"rgb":"FFFFFF"}}]}})");
  expect_all_flavours(GradientFill{"radial", {}, {}}, R"({"type":"radial","stops":[]})");
  expect_all_flavours(GradientFill{"path", -45.5, {}}, R"({"type":"path","angle":-45.5,"stops":[]})");
}

TEST(ShapeFillJson, ValueTreeKeysAreSorted) {
  GradientFill g{"linear", 0.0, {{1.0, rgb("000000")}}};
  json::Value obj = json::Value::object();
  obj.set("fill", json::to_json_value(std::optional<ShapeFill>(ShapeFill{"gradient", rgb("111111"), g})));
  obj.set("background", json::to_json_value(std::optional<ShapeFill>()));
  EXPECT_EQ(obj.to_json(), R"({"background":null,"fill":{"color":{"rgb":"111111"},"gradient":{"angle":0.0,"stops":[)"
                           R"({"color":{"rgb":"000000"},"position":1.0}],"type":"linear"},"type":"gradient"}})");
}

TEST(ShapeFillJson, ReadsAndRefusesLikeTheStoredForm) {
  expect_reads<ShapeFill>({
      {R"({"type":"none"})", R"({"type":"none"})"},
      {R"({"type":"solid","color":null,"extra":[1,{"a":2}],"extra":3})", R"({"type":"solid"})"},
      {R"({"gradient":null,"type":"gradient"})", R"({"type":"gradient"})"},
      {R"(["solid",null,null])", R"({"type":"solid"})"},
      {R"(["solid",{"rgb":"0000FF"},["linear",null,[[1,[null,"dk1",null,null,null]]]]])",
       R"({"type":"solid","color":{"rgb":"0000FF"},"gradient":{"type":"linear","stops":[{"position":1.0,"color":{"themeColor":"dk1"}}]}})"},
      {"{}", "error: missing field `type`"},
      {R"({"type":"solid","type":"none"})", "error: duplicate field `type`"},
      {R"({"type":"solid","color":null,"color":{}})", "error: duplicate field `color`"},
      {R"(["solid",null])", "error: invalid length 2, expected struct ShapeFill with 3 elements"},
      {R"(["solid",null,null,null])", "error: trailing characters",
       "error: invalid length 4, expected 3 elements in sequence"},
      {R"({"type":null})", "error: invalid type: null, expected a string"},
      {"true", "error: invalid type: boolean `true`, expected struct ShapeFill"},
  });
  expect_reads<GradientFill>({
      {R"({"type":"linear","stops":[],"angle":-30})", R"({"type":"linear","angle":-30.0,"stops":[]})"},
      {R"({"type":"linear"})", "error: missing field `stops`"},
      {R"({"type":"linear","stops":{}})", "error: invalid type: map, expected a sequence"},
      {R"({"type":"linear","stops":null})", "error: invalid type: null, expected a sequence"},
      {R"({"type":"linear","stops":[{"position":1}]})", "error: missing field `color`"},
      {R"({"type":"linear","stops":[{"position":1,"color":null}]})",
       "error: invalid type: null, expected struct ColorValue"},
      {R"({"type":"linear","stops":[{"position":null,"color":{}}]})", "error: invalid type: null, expected f64"},
      {R"(["linear",null,[[5]]])", "error: invalid length 1, expected struct GradientStop with 2 elements"},
      {R"(["linear",null,[[5,{},6]]])", "error: trailing characters",
       "error: invalid length 3, expected 2 elements in sequence"},
  });
}

TEST(ShapeFillJson, NonFiniteNumbersWrittenAsNull) {
  GradientFill g{"linear", inf_value, {{50000, rgb("000000")}}};
  EXPECT_EQ(json::to_json(g),
            R"({"type":"linear","angle":null,"stops":[{"position":50000.0,"color":{"rgb":"000000"}}]})");
  auto back = json::parse_json<GradientFill>(json::to_json(g));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->angle.has_value());
  GradientStop bad{nan_value, rgb("000000")};
  auto refused = json::parse_json<GradientStop>(json::to_json(bad));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid type: null, expected f64");
  EXPECT_FALSE(all_numbers_finite(ShapeFill{"gradient", {}, g}));
  EXPECT_TRUE(all_numbers_finite(ShapeFill{"solid", rgb("000000"), {}}));
}

TEST(ShapeFillJson, OptionalFillListKeepsAbsentEntriesInPlace) {
  std::vector<std::optional<ShapeFill>> fills{std::nullopt, ShapeFill{"solid", rgb("FF0000"), {}}};
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("fills");
  json::write_value(w, fills);
  w.end_object();
  EXPECT_EQ(out, R"({"fills":[null,{"type":"solid","color":{"rgb":"FF0000"}}]})");
  json::Reader r(R"([null,{"type":"solid","color":{"rgb":"FF0000"}}])");
  std::vector<std::optional<ShapeFill>> back;
  ASSERT_TRUE(json::read_value(r, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_FALSE(back[0]);
  EXPECT_TRUE(back[1] == fills[1]);
}

TEST(ShapeFillJson, DeckTextReader) {
  auto ok = json::parse_json<ShapeFill>(" \t{\"type\":\"none\"}\r\n");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->type, "none");
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"null", "invalid type: null, expected struct ShapeFill at line 1 column 4"},
      {R"({"type":"none"} x)", "trailing characters at line 1 column 17"},
      {R"({"type":"solid","type":"none"})", "duplicate field `type` at line 1 column 23"},
  };
  for (const auto& c : cases) {
    auto r = json::parse_json<ShapeFill>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().display(), c.display);
  }
}

TEST(ShapeFillJson, MeasuresEntriesAsTheWriterWrites) {
  const std::optional<ShapeFill> fill = ShapeFill{"solid", rgb("FF0000"), {}};
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("fill");
  json::write_value(w, fill);
  w.key("gradient");
  json::write_value(w, std::optional<GradientFill>());
  w.end_object();
  EXPECT_EQ(out, R"({"fill":{"type":"solid","color":{"rgb":"FF0000"}},"gradient":null})");
  for (std::int64_t extra : {0, -1}) {
    json::Budget b{std::int64_t(out.size()) + extra};
    json::Measurer m(b);
    m.begin_object();
    m.key("fill");
    json::write_value(m, fill);
    m.key("gradient");
    json::write_value(m, std::optional<GradientFill>());
    m.end_object();
    EXPECT_EQ(m.ok(), extra == 0);
    if (extra == 0) {
      EXPECT_EQ(b.remaining, 0);
    }
  }
}

TEST(ShapeFillEquality, FollowsTypeColourGradientAndStopOrder) {
  GradientFill g{"linear", {}, {{0, rgb("000000")}, {100000, rgb("FFFFFF")}}};
  GradientFill reversed{"linear", {}, {{100000, rgb("FFFFFF")}, {0, rgb("000000")}}};
  EXPECT_TRUE(g == g);
  EXPECT_FALSE(g == reversed);
  GradientStop nan_stop{nan_value, rgb("000000")};
  EXPECT_FALSE(nan_stop == nan_stop);
  auto integral = json::parse_json<GradientStop>(R"({"position":50000,"color":{}})");
  ASSERT_TRUE(integral);
  EXPECT_TRUE((*integral == GradientStop{50000.0, {}}));
  EXPECT_FALSE((ShapeFill{"solid", {}, {}} == ShapeFill{"solid", ColorValue{}, {}}));
  EXPECT_FALSE(std::optional<ShapeFill>() == std::optional<ShapeFill>(shape_fill_of_type("none")));
}

// ---------------------------------------------------------------- outlines

TEST(ShapeOutlineJson, WritesMembersInOrderLeavingAbsentOnesOut) {
  ShapeOutline full;
  full.width = 12700;
  full.color = rgb("000000");
  full.gradient = GradientFill{"linear", {}, {}};
  full.style = "dash";
  full.cap = "rnd";
  full.join = "miter";
  full.headEnd = LineEnd{"triangle", "sm", "lg"};
  full.tailEnd = LineEnd{"none", {}, {}};
  expect_all_flavours(full, R"({"width":12700.0,"color":{"rgb":"000000"},"gradient":{"type":"linear","stops":[]},)"
                            R"("style":"dash","cap":"rnd","join":"miter","headEnd":{"type":"triangle","width":"sm",)"
                            R"("length":"lg"},"tailEnd":{"type":"none","width":null,"length":null}})");
  expect_all_flavours(ShapeOutline{}, "{}");
  ShapeOutline tail_only;
  tail_only.tailEnd = LineEnd{"none", {}, {}};
  expect_all_flavours(tail_only, R"({"tailEnd":{"type":"none","width":null,"length":null}})");
  ShapeOutline negative_zero;
  negative_zero.width = -0.0;
  expect_all_flavours(negative_zero, R"({"width":-0.0})");
}

TEST(ShapeOutlineJson, WidthOnlyOutlineMeasuresSeventeenBytes) {
  ShapeOutline o;
  o.width = 12700;
  json::Budget exact{17};
  EXPECT_TRUE(json::measure_json(exact, o));
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_budget{16};
  EXPECT_EQ(json::measure_json(short_budget, o).error().message, "over budget");
  json::Budget absent{16};  // "outline":null is 14 bytes
  json::Measurer m(absent);
  m.key("outline");
  json::write_value(m, std::optional<ShapeOutline>());
  EXPECT_TRUE(m.result());
  EXPECT_EQ(absent.remaining, 2);
}

TEST(ShapeOutlineJson, ValueTreeSortsKeysAndWritesNonFiniteWidthAsNull) {
  ShapeOutline o;
  o.width = nan_value;
  o.join = "round";
  o.headEnd = LineEnd{"arrow", {}, "med"};
  json::Value obj = json::Value::object();
  obj.set("outline", json::to_json_value(std::optional<ShapeOutline>(o)));
  obj.set("left", json::to_json_value(std::optional<ShapeOutline>()));
  EXPECT_EQ(
      obj.to_json(),
      R"({"left":null,"outline":{"headEnd":{"length":"med","type":"arrow","width":null},"join":"round","width":null}})");
}

TEST(ShapeOutlineJson, ReadsAndRefusesLikeTheStoredForm) {
  expect_reads<ShapeOutline>({
      {"{}", "{}"},
      {R"({"width":12700})", R"({"width":12700.0})"},
      {R"({"Width":5,"x":{"y":[1]},"cap":"flat"})", R"({"cap":"flat"})"},
      {R"({"width":null,"headEnd":null,"gradient":null})", "{}"},
      {"[null,null,null,null,null,null,null,null]", "{}"},
      {R"([1,null])", "error: invalid length 3, expected struct ShapeOutline with 8 elements"},
      {R"([1])", "error: invalid length 1, expected struct ShapeOutline with 8 elements"},
      {"[null,null,null,null,null,null,null,null,null]", "error: trailing characters",
       "error: invalid length 9, expected 8 elements in sequence"},
      {"[null,null,null,null,null,null,null,null,]", "error: trailing comma", "syntax: trailing comma"},
      {R"({"width":1,"width":2})", "error: duplicate field `width`"},
      {R"({"width":"12700"})", R"(error: invalid type: string "12700", expected f64)"},
      {R"({"style":1.5})", "error: invalid type: floating point `1.5`, expected a string"},
      {"null", "error: invalid type: null, expected struct ShapeOutline"},
      {R"({"tailEnd":{"type":"none"}})", R"({"tailEnd":{"type":"none","width":null,"length":null}})"},
      {R"({"tailEnd":["oval","sm"]})", "error: invalid length 2, expected struct LineEnd with 3 elements"},
      {R"({"tailEnd":["oval","sm","sm",null]})", "error: trailing characters",
       "error: invalid length 4, expected 3 elements in sequence"},
      {R"({"headEnd":{"width":"sm"}})", "error: missing field `type`"},
      {R"({"headEnd":{"type":null}})", "error: invalid type: null, expected a string"},
  });
}

TEST(ShapeOutlineJson, DeckTextReaderAndLists) {
  auto ok = json::parse_json<ShapeOutline>(R"( {"width":9525,"join":"bevel"} )");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok->width, 9525.0);
  auto null_text = json::parse_json<ShapeOutline>("null");
  ASSERT_FALSE(null_text);
  EXPECT_EQ(null_text.error().message, "invalid type: null, expected struct ShapeOutline");
  EXPECT_EQ(json::parse_json<ShapeOutline>("{}{}").error().message, "trailing characters");

  json::Reader r(R"([{"width":1},null,{}])");
  std::vector<std::optional<ShapeOutline>> lines;
  ASSERT_TRUE(json::read_value(r, lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0] && !lines[1] && lines[2]);

  auto content = json::parse_content("[\"x\",null,null]");
  auto end = json::from_content<LineEnd>(*content);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->type, "x");
  EXPECT_FALSE(json::from_content<std::optional<LineEnd>>(json::Content())->has_value());
}

TEST(ShapeOutlineEquality, ComparesEveryMember) {
  ShapeOutline nan_width;
  nan_width.width = nan_value;
  EXPECT_FALSE(nan_width == nan_width);
  ShapeOutline zero, negative_zero;
  zero.width = 0.0;
  negative_zero.width = -0.0;
  EXPECT_TRUE(zero == negative_zero);
  EXPECT_NE(json::to_json(zero), json::to_json(negative_zero));
  ShapeOutline a, b;
  a.tailEnd = LineEnd{"none", {}, {}};
  b.tailEnd = LineEnd{"none", "sm", {}};
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(*json::parse_json<ShapeOutline>("{}") == ShapeOutline{});
  EXPECT_FALSE(std::optional<ShapeOutline>(ShapeOutline{}) == std::optional<ShapeOutline>());
}

TEST(SnapshotEntries, WriteNullForAbsentRecordsAndThePackageTextOtherwise) {
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("fill");
  json::write_value(w, std::optional<ShapeFill>());
  w.key("outline");
  json::write_value(w, std::optional<ShapeOutline>(ShapeOutline{2.0, {}, {}, {}, {}, {}, {}, {}}));
  w.key("headEnd");
  json::write_value(w, std::optional<LineEnd>(LineEnd{"oval", {}, {}}));
  w.key("gradient");
  json::write_value(w, std::optional<GradientFill>(GradientFill{"linear", {}, {}}));
  w.key("color");
  json::write_value(w, std::optional<ColorValue>(ColorValue{}));
  w.end_object();
  EXPECT_EQ(out, R"({"fill":null,"outline":{"width":2.0},"headEnd":{"type":"oval","width":null,"length":null},)"
                 R"("gradient":{"type":"linear","stops":[]},"color":{}})");
}

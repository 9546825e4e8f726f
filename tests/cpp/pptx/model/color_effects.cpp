// Shadows, shape styles, style references and picture effects: their JSON
// forms in every flavour, defaults and omissions, messages and equality.
#include <cmath>
#include <limits>

#include "color_harness.hpp"
#include "pptx/model/effects.hpp"
#include "pptx/model/picture_effects.hpp"
#include "pptx/model/style.hpp"

using namespace velmora::pptx::model;
using colour_test::expect_all_flavours;
using colour_test::expect_reads;
namespace json = velmora::json;

namespace {
using colour_test::nan_value;

using colour_test::rgb;
}  // namespace

// ---------------------------------------------------------------- shadows

TEST(ShapeEffectsJson, ShadowMembersAtTheirDefaultsAreLeftOut) {
  expect_all_flavours(ShapeEffects{OuterShadow{}}, R"({"outerShadow":{}})");
  expect_all_flavours(ShapeEffects{}, "{}");
  OuterShadow s;
  s.color = rgb("000000");
  s.blurRadius = 38100;
  s.distance = -25400;
  s.direction = 5400000;
  s.rotateWithShape = false;
  s.scaleX = 0.5;
  s.scaleY = -1.0;
  s.alignment = "tl";
  expect_all_flavours(ShapeEffects{s},
                      R"({"outerShadow":{"color":{"rgb":"000000"},"blurRadius":38100,"distance":-25400,)"
                      R"("direction":5400000,"rotateWithShape":false,"scaleX":0.5,"scaleY":-1.0,"alignment":"tl"}})");
  OuterShadow upper;
  upper.alignment = "B";
  expect_all_flavours(upper, R"({"alignment":"B"})");
  OuterShadow empty_alignment;
  empty_alignment.alignment = "";
  expect_all_flavours(empty_alignment, R"({"alignment":""})");
}

TEST(ShapeEffectsJson, ValueTreeKeysAreSorted) {
  OuterShadow s;
  s.scaleY = 2;
  s.alignment = "ctr";
  s.blurRadius = -5;
  json::Value obj = json::Value::object();
  obj.set("shapeEffects", json::to_json_value(std::optional<ShapeEffects>(ShapeEffects{s})));
  obj.set("effects", json::to_json_value(std::optional<ShapeEffects>()));
  EXPECT_EQ(obj.to_json(),
            R"({"effects":null,"shapeEffects":{"outerShadow":{"alignment":"ctr","blurRadius":-5,"scaleY":2.0}}})");
}

TEST(ShapeEffectsJson, ReadsDefaultsAndRefusesWrongKinds) {
  expect_reads<ShapeEffects>({
      {R"({"outerShadow":{}})", R"({"outerShadow":{}})"},
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"outerShadow":null})", "{}"},
      {R"([{"scaleX":1}])", R"({"outerShadow":{}})"},
      {R"([{},{}])", "error: trailing characters", "error: invalid length 2, expected 1 element in sequence"},
      {R"({"outerShadow":{},"outerShadow":{}})", "error: duplicate field `outerShadow`"},
      {R"("shadow")", R"(error: invalid type: string "shadow", expected struct ShapeEffects)"},
      {R"({"outerShadow":{"blurRadius":38100,"distance":25400,"direction":5400000,"alignment":"tl","rotateWithShape":false}})",
       R"({"outerShadow":{"blurRadius":38100,"distance":25400,"direction":5400000,"rotateWithShape":false,"alignment":"tl"}})"},
  });
  expect_reads<OuterShadow>({
      {R"({"blurRadius":1.5})", "error: invalid type: floating point `1.5`, expected i64"},
      {R"({"blurRadius":9223372036854775808})", "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"direction":-9223372036854775808})", R"({"direction":-9223372036854775808})"},
      {R"({"alignment":null})", "error: invalid type: null, expected a string"},
      {R"({"rotateWithShape":null})", "error: invalid type: null, expected a boolean"},
      {R"({"scaleX":null})", "error: invalid type: null, expected f64"},
      {R"({"distance":1,"distance":2})", "error: duplicate field `distance`"},
      {R"([null,1,2,3,false,1,1,"b"])", R"({"blurRadius":1,"distance":2,"direction":3,"rotateWithShape":false})"},
      {R"([null,0,0,0,true,1,1,"b",0])", "error: trailing characters",
       "error: invalid length 9, expected 8 elements in sequence"},
      {"true", "error: invalid type: boolean `true`, expected struct OuterShadow"},
  });
  auto shadow = json::parse_json<OuterShadow>("{}");
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->alignment, default_shadow_alignment());
  EXPECT_TRUE(shadow->rotateWithShape);
  EXPECT_EQ(shadow->scaleX, 1.0);
}

TEST(ShapeEffectsJson, EntryWritesNullForAbsentAndMeasuresAlike) {
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("effects");
  json::write_value(w, std::optional<ShapeEffects>());
  w.key("shapeEffects");
  json::write_value(w, std::optional<ShapeEffects>(ShapeEffects{OuterShadow{}}));
  w.end_object();
  EXPECT_EQ(out, R"({"effects":null,"shapeEffects":{"outerShadow":{}}})");
  json::Budget b{std::int64_t(out.size())};
  json::Measurer m(b);
  m.begin_object();
  m.key("effects");
  json::write_value(m, std::optional<ShapeEffects>());
  m.key("shapeEffects");
  json::write_value(m, std::optional<ShapeEffects>(ShapeEffects{OuterShadow{}}));
  EXPECT_TRUE(m.result());
  m.end_object();
  EXPECT_TRUE(m.ok());
  EXPECT_EQ(b.remaining, 0);
}

TEST(ShapeEffectsJson, NanScaleIsWrittenAsNullAndNeverEqual) {
  OuterShadow s;
  s.scaleX = nan_value;
  EXPECT_EQ(json::to_json(s), R"({"scaleX":null})");
  EXPECT_FALSE(s == s);
  EXPECT_FALSE(all_numbers_finite(ShapeEffects{s}));
  EXPECT_TRUE(all_numbers_finite(ShapeEffects{OuterShadow{}}));
}

TEST(ShapeEffectsEquality, ComparesShadowsMemberByMember) {
  EXPECT_TRUE(ShapeEffects{} == ShapeEffects{});
  EXPECT_FALSE(ShapeEffects{} == ShapeEffects{OuterShadow{}});
  OuterShadow a, b;
  b.color = ColorValue{};
  EXPECT_FALSE(a == b);
  OuterShadow c;
  c.scaleY = -0.0;
  OuterShadow d;
  d.scaleY = 0.0;
  EXPECT_TRUE(c == d);
  EXPECT_FALSE(std::optional<ShapeEffects>() == std::optional<ShapeEffects>(ShapeEffects{}));
  EXPECT_TRUE(std::optional<ShapeEffects>() == std::optional<ShapeEffects>());
}

// ---------------------------------------------------------------- styles

TEST(ShapeStyleJson, WritesOnlyWhatIsSet) {
  expect_all_flavours(StyleReference{2, {}}, R"({"index":2})");
  expect_all_flavours(StyleReference{4294967295u, rgb("FF0000")}, R"({"index":4294967295,"color":{"rgb":"FF0000"}})");
  expect_all_flavours(ShapeStyle{}, "{}");
  ColorValue scheme;
  scheme.themeColor = "lt1";
  ShapeStyle full{scheme, StyleReference{1, {}}, StyleReference{2, rgb("000000")}, true, true};
  expect_all_flavours(full, R"({"fontColor":{"themeColor":"lt1"},"fill":{"index":1},)"
                            R"("line":{"index":2,"color":{"rgb":"000000"}},"fillDisabled":true,"lineDisabled":true})");
  ShapeStyle line_off;
  line_off.lineDisabled = true;
  expect_all_flavours(line_off, R"({"lineDisabled":true})");
}

TEST(ShapeStyleJson, ValueTreeKeysAreSorted) {
  ShapeStyle s{rgb("111111"), StyleReference{3, {}}, StyleReference{1, {}}, true, false};
  json::Value obj = json::Value::object();
  obj.set("style", json::to_json_value(std::optional<ShapeStyle>(s)));
  EXPECT_EQ(obj.to_json(),
            R"({"style":{"fill":{"index":3},"fillDisabled":true,"fontColor":{"rgb":"111111"},"line":{"index":1}}})");
}

TEST(ShapeStyleJson, ReadsStyleReferences) {
  expect_reads<StyleReference>({
      {R"({"index":0})", R"({"index":0})"},
      {R"({"index":1000})", R"({"index":1000})"},
      {R"({"color":null,"index":7})", R"({"index":7})"},
      {R"({"index":3,"shade":1})", R"({"index":3})"},
      {R"({"index":4294967295})", R"({"index":4294967295})"},
      {R"({"index":7,"color":null,"color":null})", "error: duplicate field `color`"},
      {R"({"index":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"index":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"index":2.0})", "error: invalid type: floating point `2.0`, expected u32"},
      {R"({"color":{}})", "error: missing field `index`"},
      {R"([4,null])", R"({"index":4})"},
      {R"([4])", "error: invalid length 1, expected struct StyleReference with 2 elements"},
      {R"([4,null,0])", "error: trailing characters", "error: invalid length 3, expected 2 elements in sequence"},
      {"7", "error: invalid type: integer `7`, expected struct StyleReference"},
  });
  json::Reader r("null");
  std::optional<StyleReference> ref = StyleReference{};
  ASSERT_TRUE(json::read_value(r, ref));
  EXPECT_FALSE(ref);
}

TEST(ShapeStyleJson, ReadsStylesFromBufferedContent) {
  struct Case {
    const char* input;
    const char* result;
  } cases[] = {
      {"{}", "{}"},
      {R"({"fillDisabled":false})", "{}"},
      {R"({"line":{"index":1},"fontColor":{"rgb":"00FF00"},"lineDisabled":true,"fill":null})",
       R"({"fontColor":{"rgb":"00FF00"},"line":{"index":1},"lineDisabled":true})"},
      {"[null,null,null]", "{}"},
      {"[null,null,null,true]", R"({"fillDisabled":true})"},
      {"[null,[5,null],null,false,true]", R"({"fill":{"index":5},"lineDisabled":true})"},
      {"[]", "error: invalid length 1, expected struct ShapeStyle with 5 elements"},
      {"[null]", "error: invalid length 1, expected struct ShapeStyle with 5 elements"},
      {"[null,null]", "error: invalid length 2, expected struct ShapeStyle with 5 elements"},
      {"[null,null,null,false,false,1]", "error: invalid length 6, expected 5 elements in sequence"},
      {"[null,[4,null,0],null]", "error: invalid length 3, expected 2 elements in sequence"},
      {R"({"fillDisabled":null})", "error: invalid type: null, expected a boolean"},
      {R"({"lineDisabled":1})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"fill":{"index":1},"fill":{"index":1}})", "error: duplicate field `fill`"},
      {R"("style")", R"(error: invalid type: string "style", expected struct ShapeStyle)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto content = json::parse_content(c.input);
    ASSERT_TRUE(content);
    auto r = json::from_content<ShapeStyle>(std::move(*content));
    EXPECT_EQ(r ? json::to_json(*r) : "error: " + r.error().message, c.result);
  }
  auto none = json::from_content<std::optional<ShapeStyle>>(json::Content());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(ShapeStyleJson, EntriesAndMeasurers) {
  const std::optional<ShapeStyle> style = ShapeStyle{{}, StyleReference{2, {}}, {}, false, true};
  std::string out;
  json::TextWriter w(out);
  w.begin_object();
  w.key("backgroundReference");
  json::write_value(w, std::optional<StyleReference>(StyleReference{1001, rgb("FFFFFF")}));
  w.key("style");
  json::write_value(w, style);
  w.end_object();
  EXPECT_EQ(
      out,
      R"({"backgroundReference":{"index":1001,"color":{"rgb":"FFFFFF"}},"style":{"fill":{"index":2},"lineDisabled":true}})");
  for (std::int64_t extra : {0, -1}) {
    json::Budget b{std::int64_t(out.size()) + extra};
    json::Measurer m(b);
    m.begin_object();
    m.key("backgroundReference");
    json::write_value(m, std::optional<StyleReference>(StyleReference{1001, rgb("FFFFFF")}));
    m.key("style");
    json::write_value(m, style);
    m.end_object();
    EXPECT_EQ(m.ok(), extra == 0);
  }
}

TEST(ShapeStyleEquality, ComparesReferencesColoursAndFlags) {
  ShapeStyle a{{}, StyleReference{1, {}}, {}, false, false};
  ShapeStyle b = a;
  EXPECT_TRUE(a == b);
  b.fill->color = ColorValue{};
  EXPECT_FALSE(a == b);
  ShapeStyle c = a;
  c.fillDisabled = true;
  EXPECT_FALSE(a == c);
  EXPECT_FALSE((StyleReference{0, {}} == StyleReference{1000, {}}));
}

// ---------------------------------------------------------------- picture effects

TEST(BlipEffectJson, WritesTypeFirstThenTheVariantMembers) {
  ColorValue dark = rgb("000000");
  std::vector<BlipEffect> effects{
      BlipBiLevel{0.5},
      BlipGrayscale{},
      BlipAlpha{0.25},
      BlipLuminance{0.1, -0.2},
      BlipDuotone{dark, {}},
      BlipColorChange{{}, {}, true},
      BlipColorChange{rgb("FFFFFF"), dark, false},
  };
  const char* text = R"([{"type":"biLevel","threshold":0.5},{"type":"grayscale"},{"type":"alpha","amount":0.25},)"
                     R"({"type":"luminance","brightness":0.1,"contrast":-0.2},)"
                     R"({"type":"duotone","shadow":{"rgb":"000000"},"highlight":null},)"
                     R"({"type":"colorChange","from":null,"to":null},)"
                     R"({"type":"colorChange","from":{"rgb":"FFFFFF"},"to":{"rgb":"000000"},"useAlpha":false}])";
  EXPECT_EQ(json::to_json(effects), text);
  EXPECT_EQ(json::to_json(std::vector<BlipEffect>{}), "[]");

  json::Budget exact{std::int64_t(std::string_view(text).size())};
  EXPECT_TRUE(json::measure_json(exact, effects));
  EXPECT_EQ(exact.remaining, 0);
  json::Budget one_short{std::int64_t(std::string_view(text).size()) - 1};
  EXPECT_EQ(json::measure_json(one_short, effects).error().message, "over budget");
  json::Budget single{30};
  EXPECT_TRUE(json::measure_json(single, BlipEffect{BlipAlpha{0.25}}));  // {"type":"alpha","amount":0.25}
  EXPECT_EQ(single.remaining, 0);

  auto back = json::parse_json<std::vector<BlipEffect>>(text);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_TRUE(*back == effects);
  auto content = json::parse_content(text);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    auto one = json::from_content<BlipEffect>(json::Content(content->as_array()[i]));
    ASSERT_TRUE(one);
    EXPECT_TRUE(*one == effects[i]);
  }

  json::Value obj = json::Value::object();
  obj.set("effects", json::to_json_value(std::vector<BlipEffect>{BlipColorChange{{}, {}, false}, BlipLuminance{1, 2}}));
  EXPECT_EQ(obj.to_json(), R"({"effects":[{"from":null,"to":null,"type":"colorChange","useAlpha":false},)"
                           R"({"brightness":1.0,"contrast":2.0,"type":"luminance"}]})");
}

TEST(BlipEffectJson, ReadsObjectAndArrayFormsWithTheirMessages) {
  struct Case {
    const char* input;
    const char* from_text;     // the whole text as a list
    const char* from_content;  // one element read from buffered content
  } cases[] = {
      {R"([{"type":"grayscale"}])", R"([{"type":"grayscale"}])", nullptr},
      {R"([{"amount":1,"type":"alpha"}])", R"([{"type":"alpha","amount":1.0}])", nullptr},
      {R"([["luminance",0.25,-0.5]])", R"([{"type":"luminance","brightness":0.25,"contrast":-0.5}])", nullptr},
      {R"([["luminance",0.25]])", "invalid length 1, expected struct variant BlipEffect::Luminance with 2 elements",
       nullptr},
      {R"([["grayscale",1]])", "invalid length 1, expected 0 elements in sequence", nullptr},
      {R"([{"type":"grayscale","x":1,"threshold":2}])", R"([{"type":"grayscale"}])", nullptr},
      {R"([{"type":"colorChange"}])", R"([{"type":"colorChange","from":null,"to":null}])", nullptr},
      {R"([["colorChange",null,null]])", R"([{"type":"colorChange","from":null,"to":null}])", nullptr},
      {R"([["colorChange",null]])", "invalid length 1, expected struct variant BlipEffect::ColorChange with 3 elements",
       nullptr},
      {R"([["biLevel",0.5,0.5]])", "invalid length 2, expected 1 element in sequence", nullptr},
      {R"([["duotone",null,null,null]])", "invalid length 3, expected 2 elements in sequence", nullptr},
      {R"([{"type":"Grayscale"}])",
       "unknown variant `Grayscale`, expected one of `biLevel`, `grayscale`, `alpha`, `luminance`, `duotone`, "
       "`colorChange`",
       nullptr},
      {R"([{"type":2}])", "invalid type: integer `2`, expected variant identifier", "missing field `amount`"},
      {R"([{"type":6}])", "invalid type: integer `6`, expected variant identifier",
       "invalid value: integer `6`, expected variant index 0 <= i < 6"},
      {R"([[3,0.5,0.25]])", "invalid type: integer `3`, expected variant identifier",
       R"({"type":"luminance","brightness":0.5,"contrast":0.25})"},
      {R"([{"type":"biLevel"}])", "missing field `threshold`", nullptr},
      {R"([{"type":"biLevel","threshold":"0.5"}])", R"(invalid type: string "0.5", expected f64)", nullptr},
      {R"([{"type":"colorChange","useAlpha":0}])", "invalid type: integer `0`, expected a boolean", nullptr},
      {R"([{"type":"duotone","shadow":"x"}])", R"(invalid type: string "x", expected struct ColorValue)", nullptr},
      {R"([{"type":"alpha","amount":1,"amount":2}])", "duplicate field `amount`", nullptr},
      {R"([{"type":"alpha","type":"alpha","amount":1}])", "duplicate field `type`", nullptr},
      {R"([{"amount":1}])", "missing field `type`", nullptr},
      {"[[]]", "missing field `type`", nullptr},
      {R"(["alpha"])", R"(invalid type: string "alpha", expected internally tagged enum BlipEffect)", nullptr},
      {R"([null])", "invalid type: null, expected internally tagged enum BlipEffect", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto list = json::parse_json<std::vector<BlipEffect>>(c.input);
    std::string got = list ? json::to_json(*list) : list.error().message;
    EXPECT_EQ(got, c.from_text);
    auto content = json::parse_content(c.input);
    ASSERT_TRUE(content);
    auto one = json::from_content<BlipEffect>(std::move(content->as_array()[0]));
    std::string got_content = one ? json::to_json(*one) : one.error().message;
    std::string expected = c.from_content ? c.from_content : c.from_text;
    if (!c.from_content && list) expected = json::to_json((*list)[0]);
    EXPECT_EQ(got_content, expected);
  }
}

TEST(BlipEffectJson, WholeTextRulesAndPositions) {
  using Effects = std::vector<BlipEffect>;
  EXPECT_TRUE(json::parse_json<Effects>(" [] \n")->empty());
  EXPECT_EQ(json::parse_json<Effects>("").error().display(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(json::parse_json<Effects>(R"({"type":"grayscale"})").error().message,
            "invalid type: map, expected a sequence");
  EXPECT_EQ(json::parse_json<Effects>("[] []").error().message, "trailing characters");
  // A failure inside a buffered effect takes the position just after that effect.
  auto bad = json::parse_json<Effects>("[{\"type\":\"grayscale\"},\n{\"type\":\"biLevel\"}]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "missing field `threshold` at line 2 column 18");
}

TEST(BlipEffectJson, MatchesVariantNamesExactly) {
  EXPECT_EQ(*match_blip_effect_variant("colorChange"), 5u);
  EXPECT_EQ(*match_blip_effect_variant("biLevel"), 0u);
  EXPECT_EQ(match_blip_effect_variant("blur").error().message,
            "unknown variant `blur`, expected one of `biLevel`, `grayscale`, `alpha`, `luminance`, `duotone`, "
            "`colorChange`");
  EXPECT_EQ(match_blip_effect_variant("a\xff").error().message.substr(0, 22), "unknown variant `a\xef\xbf\xbd`");
}

TEST(BlipEffectEquality, ComparesVariantMembersAndOrder) {
  std::vector<BlipEffect> a{BlipGrayscale{}, BlipAlpha{0.5}};
  std::vector<BlipEffect> b{BlipAlpha{0.5}, BlipGrayscale{}};
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == b);
  std::vector<BlipEffect> n{BlipBiLevel{nan_value}};
  EXPECT_FALSE(n == n);
  EXPECT_FALSE((BlipEffect{BlipColorChange{{}, {}, true}} == BlipEffect{BlipColorChange{{}, {}, false}}));
  EXPECT_FALSE((BlipEffect{BlipDuotone{rgb("000000"), {}}} == BlipEffect{BlipDuotone{{}, {}}}));
  EXPECT_TRUE((BlipEffect{BlipLuminance{0.0, 1}} == BlipEffect{BlipLuminance{-0.0, 1}}));
  EXPECT_FALSE(all_numbers_finite(BlipEffect{BlipAlpha{nan_value}}));
}

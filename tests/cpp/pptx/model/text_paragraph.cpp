#include "pptx/model/text_paragraph.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::empty_properties;

TextParagraph sample_paragraph() {
  TextParagraph p;
  p.properties.alignment = "ctr";
  p.properties.bullet = BulletCharacter{"\xE2\x80\xA2"};
  RunProperties bold;
  bold.bold = true;
  p.runs.push_back(TextRun{"Total: ", bold, std::nullopt, std::nullopt, false});
  p.runs.push_back(TextRun{"\n", RunProperties{}, std::nullopt, std::nullopt, true});
  p.runs.push_back(TextRun{"7", RunProperties{}, "{0D1A}", "slidenum", false});
  p.endProperties = RunProperties{};
  p.endProperties->language = "de-DE";
  return p;
}

TEST(TextParagraphJson, EmptyParagraphWritesAllThreeKeys) {
  std::string out;
  json::write_json(out, TextParagraph{});
  EXPECT_EQ(out, std::string(R"({"properties":)") + empty_properties + R"(,"runs":[],"endProperties":null})");
  std::string snapshot;
  json::write_snapshot_json(snapshot, TextParagraph{});
  EXPECT_EQ(snapshot, out);
  expect_round_trip_every_flavour(TextParagraph{});
  expect_round_trip_every_flavour(sample_paragraph());

  json::Budget budget{static_cast<std::int64_t>(out.size()) - 1};
  auto over = json::measure_json(budget, TextParagraph{});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "over budget");
}

TEST(TextParagraphJson, ValueFormListsKeysInByteOrder) {
  json::Value body = json::Value::object();
  std::vector<TextParagraph> paragraphs{sample_paragraph()};
  body.set("paragraphs", json::to_json_value(paragraphs));
  const std::string text = body.to_json();
  EXPECT_EQ(text.substr(0, 33), R"({"paragraphs":[{"endProperties":{)");
  EXPECT_NE(text.find(R"(},"properties":{"alignment":"ctr","bullet":{"type":"character")"), std::string::npos);
  EXPECT_NE(text.find(R"({"fieldId":"{0D1A}","fieldType":"slidenum","lineBreak":false,"properties":{)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("underline":null},"text":"7"})"), std::string::npos);
}

TEST(TextParagraphJson, ReadingRules) {
  using Paragraphs = std::vector<TextParagraph>;
  const std::string props = empty_properties;
  const struct {
    std::string input;
    const char* message;  // "" reads
  } cases[] = {
      {R"([{"properties":{"level":0},"runs":[]}])", ""},
      {R"([{"properties":{"level":0},"runs":[],"endProperties":null}])", ""},
      {R"([{"runs":[],"x":{"properties":1},"properties":{"level":0}}])", ""},
      {R"([[{"level":0},[],null]])", ""},
      {R"([{"runs":[]}])", "missing field `properties`"},
      {R"([{"properties":{"level":0}}])", "missing field `runs`"},
      {R"([{}])", "missing field `properties`"},
      {R"([{"properties":{"level":0},"runs":[],"runs":[]}])", "duplicate field `runs`"},
      {R"([{"properties":{"level":0},"runs":null}])", "invalid type: null, expected a sequence"},
      {R"([{"properties":null,"runs":[]}])", "invalid type: null, expected struct ParagraphProperties"},
      {R"([[{"level":0},[]]])", "invalid length 2, expected struct TextParagraph with 3 elements"},
      {R"([[]])", "invalid length 0, expected struct TextParagraph with 3 elements"},
      {R"([[{"level":0},[],null,1]])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["x"])", R"(invalid type: string "x", expected struct TextParagraph)"},
      {R"({"properties":{"level":0},"runs":[]})", "invalid type: map, expected a sequence"},
      {R"(null)", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse_content(c.input);
    ASSERT_TRUE(parsed.has_value()) << c.input;
    EXPECT_EQ(failure_of(json::from_content<Paragraphs>(json::Content(*parsed))), c.message) << c.input;
    EXPECT_EQ(failure_of(json::from_content<Paragraphs>(std::as_const(*parsed))), c.message) << c.input;
  }
  // Missing and null end properties read alike and are written back as null.
  auto parsed = json::parse_content(R"([{"properties":{"level":0},"runs":[]},[{"level":0},[],null]])");
  auto r = json::from_content<Paragraphs>(std::move(*parsed));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_TRUE((*r)[0] == TextParagraph{});
  EXPECT_TRUE((*r)[1] == TextParagraph{});
}

TEST(TextStyleSetJson, WritesThreeListsAndReadsOnlyComplete) {
  TextStyleSet styles;
  styles.body = ParagraphPropertiesList(3);
  styles.body[1].level = 1;
  EXPECT_EQ(json::to_json(TextStyleSet{}), R"({"title":[],"body":[],"other":[]})");
  expect_round_trip_every_flavour(styles);

  const struct {
    const char* input;
    const char* message;  // "" reads
  } cases[] = {
      {R"({"title":[],"body":[],"other":[]})", ""},
      {R"({"other":[],"extra":{"a":[1,2]},"body":[],"title":[{"level":4}]})", ""},
      {R"([[],[{"level":0}],[]])", ""},
      {R"({"body":[],"other":[]})", "missing field `title`"},
      {R"({"title":[],"other":[]})", "missing field `body`"},
      {R"({"title":[],"body":[]})", "missing field `other`"},
      {R"({})", "missing field `title`"},
      {R"({"title":null,"body":[],"other":[]})", "invalid type: null, expected a sequence"},
      {R"({"title":[],"title":[],"body":[],"other":[]})", "duplicate field `title`"},
      {R"([[],[]])", "invalid length 2, expected struct TextStyleSet with 3 elements"},
      {R"([[],[],[],[]])", "trailing characters"},
      {R"([[],[],[],])", "trailing comma"},
      {R"(null)", "invalid type: null, expected struct TextStyleSet"},
  };
  for (const auto& c : cases) {
    json::Reader reader(c.input);
    TextStyleSet out;
    const bool ok = json::read_value(reader, out);
    EXPECT_EQ(ok ? std::string() : reader.error().message, c.message) << c.input;
  }
  json::Reader positioned(R"({"title":[],
"body":[{"level":-2}],"other":[]})");
  TextStyleSet out;
  ASSERT_FALSE(json::read_value(positioned, out));
  EXPECT_EQ(positioned.error().display(), "invalid value: integer `-2`, expected u32 at line 2 column 19");
}

TEST(TextParagraphEquality, SliceComparesPairwise) {
  std::vector<TextParagraph> a{sample_paragraph(), TextParagraph{}};
  std::vector<TextParagraph> b = a;
  EXPECT_TRUE(text_paragraph_slice_eq(a, b));
  EXPECT_TRUE(text_paragraph_slice_eq({}, {}));
  b[1].runs.push_back(TextRun{});
  EXPECT_FALSE(text_paragraph_slice_eq(a, b));
  b = a;
  b[0].runs[2].fieldId.reset();
  EXPECT_FALSE(text_paragraph_slice_eq(a, b));
  b = a;
  b[0].endProperties.reset();
  EXPECT_FALSE(text_paragraph_slice_eq(a, b));
}

}  // namespace

// The content records: their measure against their written text, the
// fixed sizes hosts budget with, key order, and the reader's refusals.
#include "edit/export/records.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "edit/export/export.hpp"

namespace {

using namespace velmora::edit::structured;
using velmora::edit::requests::TextRange;

// Draws of 32 bits, the width of the records' counters, so that a draw
// initialises them without narrowing.
struct Random {
  std::mt19937 engine;
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine()); }
};

// The compact text of the value form (keys sorted), which is what hosts see.
template <class T>
std::string written(const T& record) {
  return velmora::json::to_json_value(record).to_json();
}

TEST(ExportRecords, EmptyAnchorsMeasureTheirFixedSizes) {
  const std::vector<std::pair<PptxAnchor, std::uint64_t>> cases = {
      {SlideAnchor{}, 29}, {ShapeAnchor{}, 42},   {TextRange{}, 73},
      {NotesAnchor{}, 57}, {CommentAnchor{}, 74}, {SourcePartAnchor{}, 57},
  };
  for (const auto& [anchor, size] : cases) {
    EXPECT_EQ(measured_size(anchor), size) << written(anchor);
    EXPECT_EQ(written(anchor).size(), size);
  }
}

TEST(ExportRecords, RecordSizesGrowWithTheirAnchor) {
  const PptxAnchor anchor = TextRange{"a", "b", "c", 1, 22};
  const std::uint64_t n = measured_size(anchor);
  EXPECT_EQ(measured_size(ExportStory{"s", anchor, {}}), 36 + n);
  EXPECT_EQ(measured_size(ExportParagraph{"p", anchor, "q", 0, {}, {}, {}, {}}), 105 + n);
  EXPECT_EQ(measured_size(ExportParagraph{"p", anchor, "q", 12, {}, {}, {}, {}}), 106 + n);
  EXPECT_EQ(measured_size(ExportComment{"c", anchor, "d", {}, {}, {}, false, "t"}), 106 + n);
  EXPECT_EQ(measured_size(ExportComment{"c", anchor, "d", {}, {}, {}, true, "t"}), 105 + n);
  EXPECT_EQ(measured_size(ExportComment{"c", anchor, "d", "Alice", {}, {}, false, "t"}), 109 + n);
  EXPECT_EQ(measured_size(ExportList{NumberList{"arabicPeriod", 1, 3, "3."}}), 77u);
  EXPECT_EQ(measured_size(ExportList{BulletList{"\u2022", {}}}), 47u);
  EXPECT_EQ(measured_size(truncation_diagnostic()), 143u);
  EXPECT_EQ(measured_size(ExportTableRow{}), 12u);
}

TEST(ExportRecords, KeysComeOutSortedWithNullsKept) {
  EXPECT_EQ(written(PptxStructuredContent{}),
            R"({"anchorScope":"session","diagnostics":[],"included":{"comments":false,"formatting":true,)"
            R"("hiddenShapes":false,"hiddenSlides":false,"notes":false},"readingOrder":"shapeTree",)"
            R"("schemaVersion":1,"slides":[],"truncated":false})");
  EXPECT_EQ(written(PptxAnchor(NotesAnchor{"s", {0, 4}})),
            R"({"kind":"notes","range":{"end":4,"start":0},"slideId":"s"})");
  ExportRun run =
      TextRun{{SlideAnchor{"x"}, std::vector<ExportMark>{UnderlineMark{"sng"}}, ExportLink{"h", false}}, "t"};
  EXPECT_EQ(written(run),
            R"({"anchor":{"kind":"slide","slideId":"x"},"kind":"text","link":{"external":false,"href":"h"},)"
            R"("marks":[{"kind":"underline","style":"sng"}],"text":"t"})");
  EXPECT_EQ(measured_size(PptxStructuredContent{}), 221u);
  EXPECT_EQ(measured_size(PptxStructuredContent{.anchorScope = AnchorScope::snapshot}), 222u);
}

// Random records with texts that need escapes: the measure is the length,
// and the answer writer gives the value tree's text without the tree.
std::string random_text(Random& rng) {
  static const std::vector<std::string> pieces = {
      "a", "\"", "\\", "\t", "\n", "\x01", "\x7f", "/", "\xc3\xa9", "\xf0\x9f\x98\x80", "", "xyz"};
  std::string s;
  const int n = static_cast<int>(rng() % 5);
  for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  return s;
}

PptxAnchor random_anchor(Random& rng) {
  switch (rng() % 6) {
    case 0:
      return SlideAnchor{random_text(rng)};
    case 1:
      return ShapeAnchor{random_text(rng), random_text(rng)};
    case 2:
      return TextRange{random_text(rng), random_text(rng), random_text(rng), rng(), rng() % 10};
    case 3:
      return NotesAnchor{random_text(rng), {rng() % 100, rng()}};
    case 4:
      return CommentAnchor{random_text(rng), random_text(rng), {0, rng()}};
    default:
      return SourcePartAnchor{random_text(rng), std::string(64, 'f'), {rng() % 10, rng(), 0}};
  }
}

template <class T>
std::optional<T> maybe(Random& rng, T value) {
  return rng() % 2 ? std::optional<T>(std::move(value)) : std::nullopt;
}

ExportParagraph random_paragraph(Random& rng) {
  ExportParagraph p{random_text(rng),
                    random_anchor(rng),
                    random_text(rng),
                    rng(),
                    maybe(rng, random_text(rng)),
                    maybe(rng, random_text(rng)),
                    std::nullopt,
                    {}};
  if (rng() % 2)
    p.list = rng() % 2 ? ExportList{BulletList{random_text(rng), maybe(rng, random_text(rng))}}
                       : ExportList{NumberList{random_text(rng), rng(), rng(), maybe(rng, random_text(rng))}};
  for (int i = static_cast<int>(rng() % 4); i > 0; --i) {
    RunCommon common{random_anchor(rng), std::nullopt, maybe(rng, ExportLink{random_text(rng), rng() % 2 == 0})};
    if (rng() % 2) common.marks = std::vector<ExportMark>{BoldMark{}, UnderlineMark{random_text(rng)}, AllCapsMark{}};
    switch (rng() % 4) {
      case 0:
        p.runs.emplace_back(TextRun{common, random_text(rng)});
        break;
      case 1:
        p.runs.emplace_back(LineBreakRun{common});
        break;
      case 2:
        p.runs.emplace_back(FieldRun{common, maybe(rng, random_text(rng)), random_text(rng)});
        break;
      default:
        p.runs.emplace_back(UnsupportedRun{common, random_text(rng)});
    }
  }
  return p;
}

ExportShape random_shape(Random& rng, int depth) {
  ExportShape s{
      random_text(rng),
      random_anchor(rng),
      static_cast<ExportShapeKind>(rng() % 5),
      random_text(rng),
      maybe(rng, random_text(rng)),
      maybe(rng, random_text(rng)),
      rng() % 2 == 0,
      maybe(rng, ExportPlaceholder{maybe(rng, random_text(rng)), maybe(rng, static_cast<std::uint32_t>(rng()))}),
      maybe(rng, SourceProvenance{random_text(rng), std::string(64, '0'), {1, 2}, maybe(rng, 7u), {}}),
      {},
      {},
      {},
      {}};
  if (rng() % 2) s.stories.push_back({random_text(rng), random_anchor(rng), {random_paragraph(rng)}});
  if (rng() % 2) {
    ExportTable table{rng(), {}};
    ExportTableCell cell{random_text(rng),
                         random_anchor(rng),
                         rng(),
                         rng(),
                         1,
                         rng(),
                         rng() % 2 == 0,
                         maybe(rng, CellPosition{rng(), 0}),
                         std::nullopt};
    if (rng() % 2) cell.story = ExportStory{random_text(rng), random_anchor(rng), {random_paragraph(rng)}};
    table.rows.push_back({{cell, cell}});
    table.rows.emplace_back();
    s.table = table;
  }
  if (rng() % 2)
    s.object = ExportObject{random_text(rng),       static_cast<ExportObjectKind>(rng() % 7),
                            random_text(rng),       maybe(rng, random_text(rng)),
                            {random_text(rng)},     {},
                            {random_text(rng), "x"}};
  if (depth < 2)
    for (int i = static_cast<int>(rng() % 3); i > 0; --i) s.children.push_back(random_shape(rng, depth + 1));
  return s;
}

TEST(ExportRecords, MeasureEqualsWrittenLengthAndTextReadsBack) {
  Random rng{std::mt19937(7)};
  for (int round = 0; round < 200; ++round) {
    PptxStructuredContent content;
    content.anchorScope = rng() % 2 ? AnchorScope::session : AnchorScope::snapshot;
    content.included.notes = rng() % 2 == 0;
    content.truncated = rng() % 2 == 0;
    ExportSlide slide{random_text(rng),
                      rng(),
                      random_anchor(rng),
                      maybe(rng, random_text(rng)),
                      maybe(rng, rng() % 2 == 0),
                      std::nullopt,
                      {},
                      std::nullopt,
                      {}};
    for (int i = static_cast<int>(rng() % 3); i > 0; --i) slide.shapes.push_back(random_shape(rng, 0));
    if (rng() % 2) slide.notes = ExportNotes{random_text(rng), random_anchor(rng), random_text(rng), std::nullopt};
    slide.comments.push_back({random_text(rng), random_anchor(rng), random_text(rng), maybe(rng, random_text(rng)),
                              maybe(rng, random_text(rng)), std::nullopt, rng() % 2 == 0, random_text(rng)});
    content.slides.push_back(slide);
    content.diagnostics.push_back({static_cast<DiagnosticCode>(rng() % 14), static_cast<DiagnosticSeverity>(rng() % 3),
                                   maybe(rng, random_anchor(rng)), random_text(rng)});
    const std::string text = written(content);
    ASSERT_EQ(velmora::json::to_answer_json(content), text);
    ASSERT_EQ(measured_size(content), text.size()) << text;
    ASSERT_EQ(measured_size(slide), written(slide).size());
    auto back = deserialize_structured_content(text);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, content);
  }
}

std::string content_with_slide(const std::string& slide_json) {
  return R"({"schemaVersion":1,"anchorScope":"session","readingOrder":"shapeTree","included":{"hiddenSlides":false,)"
         R"("hiddenShapes":false,"notes":false,"comments":false,"formatting":true},"diagnostics":[],"truncated":false,)"
         R"("slides":[)" +
         slide_json + "]}";
}

TEST(ExportRecords, ReaderRefusesWithTheFirstFault) {
  const std::string slide_anchor = R"({"kind":"slide","slideId":"a"})";
  const auto slide_with_anchor = [](const std::string& anchor) {
    return content_with_slide(R"({"id":"s0","index":0,"anchor":)" + anchor + R"(,"shapes":[],"comments":[]})");
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"schemaVersion":2})", "structured content schema version 2 is not supported; expected 1"},
      {R"({"schemaVersion":256})", "invalid value: integer `256`, expected u8"},
      {R"({"schemaVersion":1.0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"content":{},"ok":true})", "missing field `schemaVersion`"},
      {slide_with_anchor(R"({"kind":"range","slideId":"a","shapeId":"b","storyId":"c","start":0,"end":1,"x":1})"),
       "unknown field `x`, expected one of `slideId`, `shapeId`, `storyId`, `start`, `end`"},
      {slide_with_anchor(R"({"kind":"Slide","slideId":"a"})"),
       "unknown variant `Slide`, expected one of `slide`, `shape`, `range`, `notes`, `comment`, `sourcePart`"},
      {slide_with_anchor("null"), "invalid type: null, expected internally tagged enum PptxAnchor"},
      {slide_with_anchor(R"({"kind":"range","slideId":"a","shapeId":"b","storyId":"c","start":4294967296,"end":1})"),
       "invalid value: integer `4294967296`, expected u32"},
      {slide_with_anchor(R"(["slide","a","b"])"), "invalid length 2, expected 1 element in sequence"},
      {slide_with_anchor("[]"), "missing field `kind`"},
      {content_with_slide(R"({"id":"s0","index":0,"anchor":)" + slide_anchor + R"(,"shapes":[]})"),
       "missing field `comments`"},
      {content_with_slide(R"({"id":"s0","index":0,"anchor":)" + slide_anchor +
                          R"(,"name":null,"name":null,"shapes":[],"comments":[]})"),
       "duplicate field `name`"},
      {content_with_slide(R"(["s0",0])"), "invalid length 2, expected struct ExportSlide with 9 elements"},
  };
  for (const auto& [text, message] : cases) {
    auto read = deserialize_structured_content(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message, message) << text;
    EXPECT_TRUE(read.error().has_position()) << text;
  }
}

TEST(ExportRecords, MarkAndAnchorTagsInsideARunAreNamesOnly) {
  // A run is buffered before its own tag is known, so its members are read
  // from buffered content; a mark's or an anchor's tag is still a variant
  // name only.
  const std::string range = R"({"kind":"range","slideId":"a","shapeId":"h","storyId":"t","start":0,"end":1})";
  const auto content_with_run = [&](const std::string& run) {
    return content_with_slide(
        R"({"id":"s0","index":0,"anchor":{"kind":"slide","slideId":"a"},"comments":[],"shapes":[{"anchor":)"
        R"({"kind":"shape","shapeId":"h","slideId":"a"},"children":[],"description":null,"hidden":false,)"
        R"("id":"s0.h0","kind":"shape","name":"T","object":null,"placeholder":null,"provenance":null,"table":null,)"
        R"("title":null,"stories":[{"anchor":)" +
        range + R"(,"id":"t","paragraphs":[{"alignment":null,"anchor":)" + range +
        R"(,"bulletJson":null,"id":"p","level":0,"list":null,"paragraphId":"pp","runs":[)" + run + "]}]}]}]}");
  };
  const auto run_with = [&](const std::string& anchor, const std::string& marks, const std::string& kind) {
    return R"({"anchor":)" + anchor + R"(,"marks":)" + marks + R"(,"link":null,"kind":)" + kind + R"(,"text":"x"})";
  };
  struct Case {
    std::string run;
    const char* message;  // null: the content reads
  };
  const Case cases[] = {
      {run_with(range, R"([{"kind":"bold"},["italic"]])", R"("text")"), nullptr},
      {run_with(range, R"([{"kind":1}])", R"("text")"), "invalid type: integer `1`, expected variant identifier"},
      {run_with(range, "[[1]]", R"("text")"), "invalid type: integer `1`, expected variant identifier"},
      {run_with(range, R"([{"kind":9}])", R"("text")"), "invalid type: integer `9`, expected variant identifier"},
      {run_with(R"({"kind":2,"slideId":"a","shapeId":"h","storyId":"t","start":0,"end":1})", "[]", R"("text")"),
       "invalid type: integer `2`, expected variant identifier"},
      {run_with(R"([2,"a","h","t",0,1])", "[]", R"("text")"), "invalid type: integer `2`, expected variant identifier"},
  };
  for (const Case& c : cases) {
    auto read = deserialize_structured_content(content_with_run(c.run));
    if (c.message == nullptr) {
      EXPECT_TRUE(read) << c.run << ": " << read.error().display();
      continue;
    }
    ASSERT_FALSE(read) << c.run;
    EXPECT_EQ(read.error().message, c.message) << c.run;
  }
}

TEST(ExportRecords, ReaderAcceptsEquivalentForms) {
  const std::string object = R"({"kind":"slide","slideId":"a","extra":[1]})";
  const std::string last = R"({"slideId":"a","kind":"slide"})";
  const std::string array = R"(["slide","a"])";
  for (const std::string& anchor : {object, last, array}) {
    auto read = deserialize_structured_content(content_with_slide(R"({"id":"s0","index":0,"anchor":)" + anchor +
                                                                  R"(,"hidden":null,"shapes":[],"comments":[]})"));
    ASSERT_TRUE(read) << anchor << ": " << read.error().display();
    EXPECT_EQ(read->slides[0].anchor, PptxAnchor(SlideAnchor{"a"}));
    EXPECT_FALSE(read->slides[0].hidden.has_value());
  }
}

}  // namespace

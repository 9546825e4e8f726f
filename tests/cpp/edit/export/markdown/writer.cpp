// The Markdown document of small decks exported in code: its exact text, the
// placements that keep readers from seeing code blocks or raw HTML, the byte
// limit, and the checks that refuse content its anchors cannot support.
#include <gtest/gtest.h>

#include <functional>

#include "../../deck_fixture.hpp"
#include "../../requests/fixture_decks.hpp"
#include "edit/export/export.hpp"
#include "edit/export/markdown/markdown.hpp"

namespace {

using namespace velmora::edit::structured;
namespace model = velmora::pptx::model;
using velmora::edit::requests::TextRange;

model::TextParagraph markdown_paragraph(std::string text, std::uint32_t level = 0,
                                        std::optional<model::Bullet> bullet = std::nullopt) {
  model::TextParagraph p;
  p.properties.level = level;
  p.properties.bullet = std::move(bullet);
  model::TextRun run;
  run.text = std::move(text);
  p.runs.push_back(run);
  return p;
}

model::ShapeNode markdown_shape_with(std::uint32_t id, std::vector<model::TextParagraph> paragraphs,
                                     std::optional<std::string> placeholder = std::nullopt) {
  model::ShapeNode node = deck_test::text_shape(id, "");
  auto& shape = std::get<model::Shape>(node);
  shape.text->paragraphs = std::move(paragraphs);
  if (placeholder) shape.common.placeholder = model::Placeholder{placeholder, std::nullopt, {}, {}};
  return node;
}

PptxStructuredContent content_of(const std::vector<model::ShapeNode>& shapes, std::string_view options = "{}") {
  auto session = request_test::open_fixture(deck_test::one_slide_package(shapes));
  auto answer = export_session_content(*session, *deserialize_export_options(options));
  return std::get<PptxStructuredContent>(answer.value().outcome);
}

MarkdownOutput markdown_of(const PptxStructuredContent& content, std::optional<std::uint32_t> max_bytes = {}) {
  auto out = write_markdown(content, max_bytes);
  if (!out) throw std::runtime_error(out.error().message);
  return *out;
}

const model::Bullet kDot = model::BulletCharacter{"\u2022"};
const model::Bullet kArabic = model::BulletAutoNumber{"arabicPeriod", 1, false};

TEST(MarkdownWriter, WritesHeadingsParagraphsListsAndMarkers) {
  const auto content =
      content_of({markdown_shape_with(2, {markdown_paragraph("Plan #")}, "title"),
                  markdown_shape_with(3, {markdown_paragraph("Intro *now*!"), markdown_paragraph("one", 0, kArabic),
                                          markdown_paragraph("two", 0, kArabic), markdown_paragraph("dot", 1, kDot),
                                          markdown_paragraph("After")})});
  const MarkdownOutput out = markdown_of(content);
  EXPECT_EQ(out.markdown,
            "<!-- pptx-export:0 -->\n## Slide 1\n\n"
            "<!-- pptx-export:1 -->\n### Plan \\#\n\n"
            "<!-- pptx-export:2 -->\nIntro \\*now\\*\\!\n\n"
            "<!-- pptx-export:3 -->\n1. one\n"
            "<!-- pptx-export:4 -->\n2. two\n"
            "    <!-- pptx-export:5 -->\n    - dot\n"
            "\n<!-- pptx-export:6 -->\nAfter\n");
  ASSERT_EQ(out.anchors.size(), 7u);
  EXPECT_EQ(out.anchors[3].marker, "pptx-export:3");
  EXPECT_EQ(out.anchors[3].anchor, content.slides[0].shapes[1].stories[0].paragraphs[1].anchor);
  EXPECT_FALSE(out.truncated);
}

// Four spaces after a paragraph would open a code block: a list item is
// indented at most one level deeper than the list item just before it.
TEST(MarkdownWriter, ListItemsNeverIndentPastTheItemBefore) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> levels;  // a plain paragraph first, then items at these levels
    std::vector<std::size_t> indents;
  };
  for (const Case& c : std::vector<Case>{
           {"level 1 after a paragraph", {1}, {0}},
           {"jump of two levels", {0, 2}, {0, 4}},
           {"lone item at level 12", {12}, {0}},
           {"deep list capped at 8", {0, 1, 2, 3, 4, 5, 6, 7, 8, 12}, {0, 4, 8, 12, 16, 20, 24, 28, 32, 32}}}) {
    std::vector<model::TextParagraph> paragraphs = {markdown_paragraph("Lead")};
    for (std::uint32_t level : c.levels) paragraphs.push_back(markdown_paragraph("item", level, kDot));
    const std::string md = markdown_of(content_of({markdown_shape_with(2, paragraphs)})).markdown;
    std::vector<std::size_t> indents;
    for (std::size_t at = md.find("- item"); at != std::string::npos; at = md.find("- item", at + 1)) {
      const std::size_t line = md.rfind('\n', at) + 1;
      indents.push_back(at - line);
    }
    EXPECT_EQ(indents, c.indents) << c.name << "\n" << md;
  }
}

// A line that begins "<!--" opens an HTML block and shows the rest raw.
TEST(MarkdownWriter, UnsupportedElementsNeverBeginALine) {
  auto content = content_of({markdown_shape_with(2, {markdown_paragraph("Hi")})});
  ExportParagraph& p = content.slides[0].shapes[0].stories[0].paragraphs[0];
  const auto& range = std::get<TextRange>(p.anchor);
  const auto at = [&](std::uint32_t offset) {
    TextRange r = range;
    r.start = r.end = offset;
    return PptxAnchor(r);
  };
  p.runs.insert(p.runs.begin(), UnsupportedRun{{at(0), std::vector<ExportMark>{}, std::nullopt}, "a:x"});
  p.runs.push_back(UnsupportedRun{{at(2), std::vector<ExportMark>{}, std::nullopt}, "a:y"});
  EXPECT_EQ(markdown_of(content).markdown,
            "<!-- pptx-export:0 -->\n## Slide 1\n\n"
            "<!-- pptx-export:1 --><!-- pptx-unsupported: a:x -->\nHi<!-- pptx-unsupported: a:y -->\n");
}

TEST(MarkdownWriter, RepliesIndentOnlyUnderAnotherComment) {
  auto content = content_of({});
  ExportSlide& slide = content.slides[0];
  const auto comment = [&](std::string id, std::optional<std::string> parent) {
    return ExportComment{"s0.c" + id,
                         CommentAnchor{std::get<SlideAnchor>(slide.anchor).slideId, id, {0, 2}},
                         id,
                         "Ann",
                         "2024",
                         parent,
                         parent.has_value(),
                         "ok"};
  };
  slide.comments = {comment("1", "0"), comment("2", std::nullopt), comment("3", "2")};
  EXPECT_EQ(markdown_of(content).markdown,
            "<!-- pptx-export:0 -->\n## Slide 1\n\n**Comments**\n\n"
            "<!-- pptx-export:1 -->\n- **Ann** (2024, resolved): ok\n"
            "<!-- pptx-export:2 -->\n- **Ann** (2024): ok\n"
            "    <!-- pptx-export:3 -->\n    - **Ann** (2024, resolved): ok\n");
}

TEST(MarkdownWriter, ByteLimitKeepsWholeBlocksAndDenseMarkers) {
  // Limits at and around the end of a 1,024-byte document.
  std::string long_text(1024 - 64, 'x');
  const auto big = content_of({markdown_shape_with(2, {markdown_paragraph(long_text), markdown_paragraph("tail")})});
  const std::string whole = markdown_of(big).markdown;
  const std::size_t tail_block = whole.rfind("\n<!-- pptx-export:2") + 1;
  const auto at_limit = [&](std::size_t limit) { return markdown_of(big, static_cast<std::uint32_t>(limit)); };
  const MarkdownOutput exact = at_limit(whole.size() + 1);  // the kept text plus its final blank line
  EXPECT_FALSE(exact.truncated);
  EXPECT_EQ(exact.markdown, whole);
  const MarkdownOutput cut = at_limit(whole.size());  // the last block is one byte over
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.markdown, whole.substr(0, tail_block - 1));
  EXPECT_EQ(cut.anchors.back().marker, "pptx-export:1");
  EXPECT_EQ(cut.diagnostics.back().code, DiagnosticCode::truncated);
}

TEST(MarkdownWriter, PendingLineFeedAtTheExactLimitTruncates) {
  auto content = content_of({markdown_shape_with(2, {markdown_paragraph(std::string(1000, 'x'), 0, kDot)})});
  const std::string whole = markdown_of(content).markdown;  // the list item ends the document
  const MarkdownOutput out = markdown_of(content, static_cast<std::uint32_t>(whole.size()));
  EXPECT_EQ(out.markdown, whole);
  EXPECT_TRUE(out.truncated) << "the line feed pending after the item had no room";
}

TEST(MarkdownWriter, ChecksRefuseContentItsAnchorsCannotSupport) {
  const auto base = content_of({markdown_shape_with(2, {markdown_paragraph("Hi")})});
  using Edit = std::function<void(PptxStructuredContent&)>;
  const std::vector<std::tuple<std::string, Edit, ExportFailureCode, std::string>> cases = {
      {"schema", [](auto& c) { c.schemaVersion = 2; }, ExportFailureCode::invalid_content,
       "structured content schema version 2 is not supported; expected 1"},
      {"repeated id", [](auto& c) { c.slides[0].shapes[0].id = "s0"; }, ExportFailureCode::invalid_content,
       "id s0 occurs more than once"},
      {"range backwards",
       [](auto& c) {
         c.diagnostics.push_back({DiagnosticCode::unsupported_content, DiagnosticSeverity::info,
                                  PptxAnchor(TextRange{"a", "b", "c", 5, 3}), "x"});
       },
       ExportFailureCode::invalid_content, "anchor range 5..3 ends before it starts"},
      {"paragraph short", [](auto& c) { std::get<TextRange>(c.slides[0].shapes[0].stories[0].anchor).end = 9; },
       ExportFailureCode::invalid_content, "the paragraphs of story s0.h0.t0 do not cover its text"},
      {"twice bold",
       [](auto& c) {
         c.slides[0].shapes[0].stories[0].paragraphs[0].runs[0].common().marks =
             std::vector<ExportMark>{BoldMark{}, BoldMark{}};
       },
       ExportFailureCode::invalid_content, "a run of paragraph s0.h0.t0.p0 carries a formatting mark more than once"},
      {"grid wraps in 32 bits",
       [](auto& c) {
         ExportTable table{2,
                           {ExportTableRow{{ExportTableCell{"cell", c.slides[0].shapes[0].anchor, 0, 1, 4294967295u, 1,
                                                            false, std::nullopt, std::nullopt}}}}};
         c.slides[0].shapes[0].table = table;
       },
       ExportFailureCode::invalid_content, "table cell cell does not fit its table's grid"},
  };
  for (const auto& [name, edit, code, message] : cases) {
    auto content = base;
    edit(content);
    auto out = write_markdown(content, std::nullopt);
    ASSERT_FALSE(out) << name;
    EXPECT_EQ(out.error().code, code) << name;
    EXPECT_EQ(out.error().message, message) << name;
  }
  for (const auto& [limit, code] : std::vector<std::pair<std::uint32_t, ExportFailureCode>>{
           {1023, ExportFailureCode::invalid_options}, {67108865, ExportFailureCode::limit_exceeded}})
    EXPECT_EQ(write_markdown(base, limit).error().code, code);
  EXPECT_TRUE(write_markdown(base, 1024));
  EXPECT_TRUE(write_markdown(base, 67108864));
}

TEST(MarkdownWriter, LossySentencesOnceEachSorted) {
  auto content = content_of({markdown_shape_with(2, {markdown_paragraph("a"), markdown_paragraph("b")})});
  for (ExportParagraph& p : content.slides[0].shapes[0].stories[0].paragraphs) {
    RunCommon& common = p.runs[0].common();
    common.marks = std::vector<ExportMark>{SmallCapsMark{}};
    common.link = ExportLink{"ftp://x/", true};
  }
  const MarkdownOutput out = markdown_of(content);
  std::vector<std::string> lossy;
  for (const ExportDiagnostic& d : out.diagnostics)
    if (d.code == DiagnosticCode::markdown_lossy) lossy.push_back(d.message);
  EXPECT_EQ(lossy,
            (std::vector<std::string>{"Capitalization is rendered as authored.",
                                      "Link targets whose scheme is not http, https or mailto are not linked."}));
}

}  // namespace

// The structured walk over small decks built in code: option checks, slide
// and shape visibility, list numbering, pictures, tables, links across
// edits, budgets and records listed again and again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../deck_fixture.hpp"
#include "../requests/fixture_decks.hpp"
#include "edit/export/export.hpp"
#include "edit/schema.hpp"
#include "edit/text_edits.hpp"

namespace {

using namespace velmora::edit::structured;
namespace edit = velmora::edit;
namespace model = velmora::pptx::model;
namespace crdt = velmora::crdt;
using velmora::edit::requests::TextRange;

using deck_test::kSlide;

PptxExportOptions options(std::string_view text) {
  auto read = deserialize_export_options(text);
  if (!read) throw std::runtime_error(read.error().display());
  return *read;
}

PptxStructuredContent export_content(const edit::DeckSession& session, std::string_view text = "{}") {
  auto result = export_session_content(session, options(text));
  if (!result) throw std::runtime_error(result.error().display());
  return std::get<PptxStructuredContent>(std::move(result->outcome));
}

std::vector<std::string> diagnostic_messages(const PptxStructuredContent& content, DiagnosticCode code) {
  std::vector<std::string> out;
  for (const ExportDiagnostic& d : content.diagnostics)
    if (d.code == code) out.push_back(d.message);
  return out;
}

model::TextParagraph walk_paragraph(std::string text, std::uint32_t level = 0) {
  model::TextParagraph p;
  p.properties.level = level;
  model::TextRun run;
  run.text = std::move(text);
  p.runs.push_back(run);
  return p;
}

model::ShapeNode shape_with(std::uint32_t id, std::vector<model::TextParagraph> paragraphs) {
  model::ShapeNode node = deck_test::text_shape(id, "");
  std::get<model::Shape>(node).text->paragraphs = std::move(paragraphs);
  return node;
}

TEST(ExportOptions, UnreadableTextIsAnErrorAndBoundsAreARefusal) {
  for (const char* text : {R"({"x":1})", R"({"maxBlocks":-1})", R"({"maxBlocks":4294967296})",
                           R"({"maxBytes":1,"maxBytes":2})", R"("text")", R"({} x)"})
    EXPECT_FALSE(deserialize_export_options(text)) << text;
  auto defaults = validate_export_options(options(R"({"maxBlocks":null})"));
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->maxBlocks, 10000u);
  EXPECT_EQ(defaults->maxBytes, 8388608u);
  EXPECT_TRUE(defaults->includeFormatting);

  const std::vector<std::tuple<std::string, ExportFailureCode, std::string>> refusals = {
      {R"({"maxBlocks":0,"maxBytes":10})", ExportFailureCode::invalid_options, "maxBlocks must be at least 1"},
      {R"({"maxBlocks":1000001})", ExportFailureCode::limit_exceeded, "maxBlocks may be at most 1000000"},
      {R"({"maxBytes":1023})", ExportFailureCode::invalid_options, "maxBytes must be at least 1024"},
      {R"({"maxBytes":67108865})", ExportFailureCode::limit_exceeded, "maxBytes may be at most 67108864"},
  };
  auto session = request_test::open_fixture();
  const std::vector<std::uint8_t> not_a_zip = {'n', 'o'};
  for (const auto& [text, code, message] : refusals) {
    auto answer = export_session_content(*session, options(text));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->version, edit::version_token(*session));
    const auto& failure = std::get<ExportFailure>(answer->outcome);
    EXPECT_EQ(failure.code, code);
    EXPECT_EQ(failure.message, message);
    auto bytes = export_package_bytes(not_a_zip, options(text));
    ASSERT_TRUE(bytes) << "options are checked before the bytes are read";
    EXPECT_EQ(std::get<ExportFailure>(*bytes).message, message);
  }
  auto unreadable = export_package_bytes(not_a_zip, options("{}"));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, edit::DeckErrorKind::Parse);
  EXPECT_TRUE(unreadable.error().display().starts_with("could not parse PPTX: "));
}

TEST(ExportWalk, HiddenSlidesAndShapesKeepTheirNumbers) {
  model::PptxPackage package = deck_test::one_slide_package();
  for (std::uint32_t i = 2; i <= 3; ++i) {
    package.presentation.slides.push_back(
        {255 + i, "rId" + std::to_string(i + 1), "ppt/slides/slide" + std::to_string(i) + ".xml"});
    model::Slide slide;
    slide.partPath = package.presentation.slides.back().partPath;
    package.slides.push_back(slide);
  }
  package.slides[1].hidden = true;
  model::ShapeNode hidden = deck_test::text_shape(3, "b");
  std::get<model::Shape>(hidden).common.hidden = true;
  package.slides[0].shapes = {deck_test::text_shape(2, "a"), hidden, deck_test::text_shape(4, "c")};
  auto session = request_test::open_fixture(package);

  const auto content = export_content(*session);
  ASSERT_EQ(content.slides.size(), 2u);
  EXPECT_EQ(content.slides[0].id, "s0");
  EXPECT_EQ(content.slides[1].id, "s2");
  EXPECT_EQ(content.slides[1].index, 2u);
  EXPECT_EQ(content.diagnostics.front().message,
            "1 hidden slide(s) were not exported; set includeHiddenSlides to export them.");
  ASSERT_EQ(content.slides[0].shapes.size(), 2u);
  EXPECT_EQ(content.slides[0].shapes[1].id, "s0.h2");
  EXPECT_EQ(diagnostic_messages(content, DiagnosticCode::hidden_content_excluded).back(),
            "1 hidden shape(s) on this slide were not exported; set includeHiddenShapes to export them.");

  const auto all = export_content(*session, R"({"includeHiddenSlides":true,"includeHiddenShapes":true})");
  ASSERT_EQ(all.slides.size(), 3u);
  EXPECT_EQ(all.slides[1].hidden, std::optional<bool>(true));
  EXPECT_TRUE(all.slides[0].shapes[1].hidden);
}

TEST(ExportWalk, NumberedParagraphsCountPerLevel) {
  model::BulletAutoNumber arabic{"arabicPeriod", 1, false};
  std::vector<model::TextParagraph> paragraphs = {walk_paragraph("one"), walk_paragraph("sub", 1), walk_paragraph(""),
                                                  walk_paragraph("two"), walk_paragraph("three")};
  for (auto& p : paragraphs) p.properties.bullet = arabic;
  auto session = request_test::open_fixture(deck_test::one_slide_package({shape_with(2, paragraphs)}));
  const auto content = export_content(*session);
  const auto& exported = content.slides[0].shapes[0].stories[0].paragraphs;
  ASSERT_EQ(exported.size(), 5u);
  std::vector<std::optional<std::string>> markers;
  for (const auto& p : exported)
    markers.push_back(p.list ? std::get<NumberList>(*p.list).marker : std::optional<std::string>());
  EXPECT_EQ(markers, (std::vector<std::optional<std::string>>{"1.", "1.", std::nullopt, "2.", "3."}));
  EXPECT_EQ(exported[0].paragraphId, "para:story:" + kSlide + ":shape:0:0:0");
  EXPECT_EQ(exported[1].anchor,
            PptxAnchor(TextRange{kSlide, kSlide + ":shape:0", "story:" + kSlide + ":shape:0:0", 4, 7}));
}

TEST(ExportWalk, PictureDiagnosticsAreCappedPerCode) {
  std::vector<model::ShapeNode> pictures;
  for (std::uint32_t i = 0; i < 150; ++i) {
    model::Picture picture;
    picture.common.id = 10 + i;
    picture.common.name = "Picture";
    pictures.emplace_back(picture);
  }
  auto session = request_test::open_fixture(deck_test::one_slide_package(pictures));
  const auto content = export_content(*session);
  EXPECT_EQ(content.slides[0].shapes.size(), 150u);
  EXPECT_EQ(content.slides[0].shapes[0].object->kind, ExportObjectKind::picture);
  const auto messages = diagnostic_messages(content, DiagnosticCode::image_data_omitted);
  ASSERT_EQ(messages.size(), 101u);
  EXPECT_EQ(messages[99], "Image data is not exported; the picture keeps its alternative text.");
  EXPECT_EQ(messages[100], "Further diagnostics with this code were omitted.");
}

TEST(ExportWalk, TableSpansAreClampedAndMergesFindTheirOrigin) {
  model::Table table;
  table.grid = {10, 10, 10};
  for (int r = 0; r < 4; ++r) {
    model::TableRow row;
    for (int c = 0; c < 3; ++c) {
      model::TableCell cell;
      cell.text.paragraphs.push_back(walk_paragraph("r" + std::to_string(r) + "c" + std::to_string(c)));
      row.cells.push_back(cell);
    }
    table.rows.push_back(row);
  }
  table.rows[0].cells[1].gridSpan = 4294967295u;  // reaches past the grid
  table.rows[0].cells[2].merged = true;
  table.rows[2].cells[0].rowSpan = 3;  // second-to-last row
  table.rows[3].cells[0].merged = true;
  model::GraphicFrame frame;
  frame.common.id = 7;
  frame.common.name = "Table";
  frame.data = table;
  auto session = request_test::open_fixture(deck_test::one_slide_package({model::ShapeNode(frame)}));
  const auto content = export_content(*session);
  const ExportTable& out = *content.slides[0].shapes[0].table;
  EXPECT_EQ(out.columns, 3u);
  ASSERT_EQ(out.rows.size(), 4u);
  EXPECT_EQ(out.rows[0].cells[1].gridSpan, 2u);
  EXPECT_EQ(out.rows[0].cells[2].mergeOrigin, (CellPosition{0, 1}));
  EXPECT_EQ(out.rows[2].cells[0].rowSpan, 2u);
  EXPECT_EQ(out.rows[3].cells[0].mergeOrigin, (CellPosition{2, 0}));
  EXPECT_EQ(out.rows[1].cells[2].id, "s0.h0.r1c2");
  const ExportStory& story = *out.rows[1].cells[2].story;
  EXPECT_EQ(story.id, "s0.h0.r1c2.t0");
  EXPECT_EQ(std::get<TextRun>(story.paragraphs[0].runs[0].as_variant()).text, "r1c2");
  EXPECT_EQ(out.rows[1].cells[2].anchor, story.anchor);
}

TEST(ExportWalk, LinksFollowEditsAroundThem) {
  model::TextParagraph linked = walk_paragraph("Hello ");
  model::TextRun link;
  link.text = "world";
  link.properties.hyperlinkRelationshipId = "rId9";
  linked.runs.push_back(link);
  model::PptxPackage package = deck_test::one_slide_package({shape_with(2, {linked})});
  package.relationships["ppt/slides/slide1.xml"].push_back(
      {"rId9", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "https://x/",
       model::TargetMode::external, std::nullopt});
  const std::string story = "story:" + kSlide + ":shape:0:0";
  struct Case {
    const char* name;
    std::uint32_t at;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> link;
  };
  for (const Case& c : std::vector<Case>{{"unedited", 99, {{6, 11}}},
                                         {"before", 0, {{8, 13}}},
                                         {"after", 11, {{6, 11}}},
                                         {"across", 8, std::nullopt}}) {
    auto session = request_test::open_fixture(package);
    if (c.at != 99) {
      ASSERT_TRUE(edit::edit_insert_text(*session, edit::EditOrigin::local, story, c.at, "ab", {}));
    }
    const auto content = export_content(*session);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> found;
    for (const ExportRun& run : content.slides[0].shapes[0].stories[0].paragraphs[0].runs) {
      if (!run.common().link) continue;
      EXPECT_EQ(*run.common().link, (ExportLink{"https://x/", true}));
      const auto& range = std::get<TextRange>(run.common().anchor);
      found = {range.start, range.end};
    }
    EXPECT_EQ(found, c.link) << c.name;
    const auto lost = diagnostic_messages(content, DiagnosticCode::provenance_unavailable);
    EXPECT_EQ(std::count(lost.begin(), lost.end(),
                         "Links in this paragraph could not be located after edits; their text is exported without "
                         "them."),
              c.link ? 0 : 1)
        << c.name;
  }
}

TEST(ExportWalk, NotesAndCommentsAreAnchoredToTheirWholeText) {
  model::PptxPackage package = deck_test::one_slide_package();
  package.presentation.slides.push_back({257, "rId3", "ppt/slides/slide2.xml"});
  model::Slide second;
  second.partPath = "ppt/slides/slide2.xml";
  package.slides.push_back(second);
  package.slides[0].notes = "ab\U0001F600";
  package.slides[1].notes = "more";
  package.commentAuthors = {{"0", "", "", 1, 0, {}, {}}, {"1", "Bo", "B", 1, 1, {}, {}}};
  package.comments = {{"1", "0", "ppt/slides/slide1.xml", "x\U0001F600", "2024-01-02", 0, 0, {}, {}, {}},
                      {"2", "1", "ppt/slides/slide1.xml", "reply", "2024-01-03", 0, 0, "1", "resolved", {}}};
  auto session = request_test::open_fixture(package);

  const auto left_out = export_content(*session);
  EXPECT_EQ(diagnostic_messages(left_out, DiagnosticCode::stories_omitted),
            (std::vector<std::string>{"Speaker notes are not included; set includeNotes to export them.",
                                      "Comments are not included; set includeComments to export them."}));
  EXPECT_FALSE(left_out.slides[0].notes);

  const auto content = export_content(*session, R"({"includeNotes":true,"includeComments":true})");
  const ExportSlide& slide = content.slides[0];
  ASSERT_TRUE(slide.notes);
  EXPECT_EQ(slide.notes->id, "s0.notes");
  EXPECT_EQ(slide.notes->anchor, PptxAnchor(NotesAnchor{kSlide, {0, 4}}));
  EXPECT_TRUE(content.slides[1].notes);
  EXPECT_EQ(diagnostic_messages(content, DiagnosticCode::notes_structure_omitted).size(), 1u);
  ASSERT_EQ(slide.comments.size(), 2u);
  EXPECT_EQ(slide.comments[0].id, "s0.c0");
  EXPECT_EQ(slide.comments[0].author, std::nullopt);
  EXPECT_EQ(slide.comments[0].date, std::optional<std::string>("2024-01-02"));
  const auto& anchor = std::get<CommentAnchor>(slide.comments[0].anchor);
  EXPECT_EQ(anchor.range, (TextSpan{0, 3}));
  EXPECT_EQ(slide.comments[1].author, std::optional<std::string>("Bo"));
  EXPECT_TRUE(slide.comments[1].resolved);
  EXPECT_EQ(slide.comments[1].parentId, std::optional<std::string>(slide.comments[0].commentId));
}

// A package walked where it stands gives what the deck it opens as gives,
// whatever the options and wherever the budgets stop the walk: hidden slides
// and shapes, groups, lists, links, pictures, charts, a table whose stored
// data outweighs the read bound of the smaller budgets, notes and reply
// chains.
TEST(ExportWalk, PackagesWalkAsTheDeckTheyOpenAs) {
  model::TextParagraph linked = walk_paragraph("Hello ");
  model::TextRun link;
  link.text = "world";
  link.properties.hyperlinkRelationshipId = "rId9";
  linked.runs.push_back(link);
  std::vector<model::TextParagraph> numbered = {linked, walk_paragraph("sub", 1), walk_paragraph("two")};
  for (auto& p : numbered) p.properties.bullet = model::BulletAutoNumber{"arabicPeriod", 1, false};
  model::ShapeNode hidden = deck_test::text_shape(3, "hidden");
  std::get<model::Shape>(hidden).common.hidden = true;
  model::GroupShape group;
  group.common.id = 4;
  group.children = {deck_test::text_shape(5, "in a group"), deck_test::text_shape(6, "")};
  model::Picture picture;
  picture.common.id = 7;
  picture.relationshipId = "rId9";
  model::Table table;
  table.grid = {10, 10, 10};
  for (int r = 0; r < 6; ++r) {
    model::TableRow row;
    for (int c = 0; c < 3; ++c) {
      model::TableCell cell;
      cell.text.paragraphs.push_back(walk_paragraph(std::string(2000, static_cast<char>('a' + r + c))));
      row.cells.push_back(cell);
    }
    table.rows.push_back(row);
  }
  table.rows[0].cells[1].gridSpan = 4294967295u;
  table.rows[0].cells[2].merged = true;
  table.rows[4].cells[0].rowSpan = 3;
  table.rows[5].cells[0].merged = true;
  model::GraphicFrame frame;
  frame.common.id = 8;
  frame.data = table;
  model::GraphicFrame chart;
  chart.common.id = 9;
  chart.data = model::GraphicChart{"rId9", std::nullopt};
  model::PptxPackage package =
      deck_test::one_slide_package({model::ShapeNode(frame), shape_with(2, numbered), hidden, model::ShapeNode(group),
                                    model::ShapeNode(picture), model::ShapeNode(chart)});
  package.relationships["ppt/slides/slide1.xml"].push_back(
      {"rId9", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink", "https://x/",
       model::TargetMode::external, std::nullopt});
  for (std::uint32_t i = 2; i <= 3; ++i) {
    package.presentation.slides.push_back(
        {255 + i, "rId" + std::to_string(i + 1), "ppt/slides/slide" + std::to_string(i) + ".xml"});
    model::Slide slide;
    slide.partPath = package.presentation.slides.back().partPath;
    slide.notes = "notes \U0001F600 " + std::to_string(i);
    slide.shapes = {deck_test::text_shape(2, "slide " + std::to_string(i))};
    package.slides.push_back(slide);
  }
  package.slides[1].hidden = true;
  package.commentAuthors = {{"0", "Al", "A", 1, 0, {}, {}}, {"1", "Bo", "B", 1, 1, {}, {}}};
  package.comments = {{"1", "0", "ppt/slides/slide1.xml", "first", "2024-01-02", 0, 0, {}, {}, {}},
                      {"2", "1", "ppt/slides/slide1.xml", "reply", "2024-01-03", 0, 0, "1", "resolved", {}},
                      {"3", "0", "ppt/slides/slide1.xml", "reply to a reply", std::nullopt, 0, 0, "2", {}, {}},
                      {"4", "1", "ppt/slides/slide3.xml", "later", "2024-01-01", 0, 0, {}, {}, {}},
                      {"5", "1", "ppt/slides/slide9.xml", "on no slide", "2024-01-01", 0, 0, {}, {}, {}}};
  auto session = request_test::open_fixture(package);

  std::vector<std::string> texts = {"{}", R"({"includeFormatting":false})"};
  const std::string all_on =
      R"("includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true)";
  for (int max_bytes : {300, 400, 600, 900, 1300, 2000, 3000, 5000, 8000, 65536})
    for (int max_blocks : {1, 4, 10000})
      texts.push_back("{" + all_on + R"(,"maxBytes":)" + std::to_string(max_bytes) + R"(,"maxBlocks":)" +
                      std::to_string(max_blocks) + "}");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const CheckedExportOptions checked = *validate_export_options(options(text));
    auto walked = walk_package_snapshot(package, checked);
    ASSERT_TRUE(walked) << walked.error().display();
    auto opened = walk_structured_export(*session, checked, AnchorScope::snapshot);
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ(velmora::json::to_json_value(*walked).to_json(), velmora::json::to_json_value(*opened).to_json());
  }
}

// A value the plain snapshot refuses (here a position beyond what a deck
// stores) fails a package walk only where the walk reads it, as it fails the
// walk of a deck holding it.
TEST(ExportWalk, AValueBeyondTheDeckRangeFailsOnlyWhereItIsRead) {
  model::ShapeNode far = deck_test::text_shape(3, "far");
  std::get<model::Shape>(far).common.transform.x = 2000000000000000;
  model::GroupShape hidden_group;
  hidden_group.common.id = 4;
  hidden_group.common.hidden = true;
  hidden_group.children = {far};
  const auto with = [](std::vector<model::ShapeNode> shapes) {
    return deck_test::one_slide_package({deck_test::text_shape(2, "a"), std::move(shapes.front())});
  };
  model::PptxPackage wide = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  wide.presentation.widthEmu = 2000000000000000;
  model::PptxPackage hidden_slide = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  hidden_slide.presentation.slides.push_back({257, "rId3", "ppt/slides/slide2.xml"});
  hidden_slide.slides.push_back(hidden_slide.slides[0]);
  hidden_slide.slides[1].partPath = "ppt/slides/slide2.xml";
  hidden_slide.slides[1].hidden = true;
  hidden_slide.slides[1].shapes = {far};
  struct Case {
    const char* name;
    model::PptxPackage package;
    const char* options;
    bool fails;
  };
  const Case cases[] = {
      {"slide size, never read", wide, "{}", false},
      {"shape read", with({far}), "{}", true},
      {"shape past the block limit", with({far}), R"({"maxBlocks":1})", false},
      {"member of a group left out", with({model::ShapeNode(hidden_group)}), "{}", false},
      {"member of a group read", with({model::ShapeNode(hidden_group)}), R"({"includeHiddenShapes":true})", true},
      {"shape of a slide left out", hidden_slide, "{}", false},
      {"shape of a slide read", hidden_slide, R"({"includeHiddenSlides":true})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto walked = walk_package_snapshot(c.package, *validate_export_options(options(c.options)));
    ASSERT_EQ(walked.has_value(), !c.fails) << (walked ? "" : walked.error().display());
    if (c.fails) {
      EXPECT_EQ(walked.error().display(), "invalid deck state: invalid integer x");
    }
  }
}

// Every content stays within its limits; a truncated one ends with the one
// truncation diagnostic. The text is written without the value tree (the same
// bytes): a tree of a content near the 64 MiB limit costs most of a test.
void expect_within(const PptxStructuredContent& content, std::uint64_t max_bytes, std::uint64_t max_blocks) {
  const std::string text = velmora::json::to_answer_json(content);
  EXPECT_LE(text.size(), max_bytes);
  std::uint64_t blocks = 0;
  std::function<void(const std::vector<ExportShape>&)> count = [&](const std::vector<ExportShape>& shapes) {
    for (const ExportShape& shape : shapes) {
      ++blocks;
      for (const ExportStory& story : shape.stories) blocks += story.paragraphs.size();
      if (shape.table)
        for (const auto& row : shape.table->rows)
          for (const auto& cell : row.cells)
            if (cell.story) blocks += cell.story->paragraphs.size();
      count(shape.children);
    }
  };
  for (const ExportSlide& slide : content.slides) {
    blocks += 1 + slide.comments.size() + (slide.notes ? 1 : 0);
    count(slide.shapes);
  }
  EXPECT_LE(blocks, max_blocks);
  std::size_t truncations = 0;
  for (const ExportDiagnostic& d : content.diagnostics) truncations += d.code == DiagnosticCode::truncated ? 1 : 0;
  EXPECT_EQ(truncations, content.truncated ? 1u : 0u);
  if (content.truncated) {
    EXPECT_EQ(content.diagnostics.back(), truncation_diagnostic());
  }
}

TEST(ExportWalk, RecordsListedManyTimesStayWithinTheBounds) {
  auto session = request_test::open_fixture(deck_test::one_slide_package({deck_test::text_shape(2, "leaf")}));
  deck_test::edit(session->document, [](crdt::WriteTransaction& txn) {
    using crdt::AnyValue;
    deck_test::root(txn, edit::kStoriesRoot).insert_new_text(txn, "empty");
    auto shapes = deck_test::root(txn, edit::kShapesRoot);
    auto leaf = deck_test::record(txn, edit::kShapesRoot, kSlide + ":shape:0");
    leaf.insert(txn, "textStories", AnyValue::array({AnyValue::string("empty")}));
    auto group = *shapes.insert_new_map(txn, "g");
    group.insert_number(txn, "sourceId", 0);
    group.insert_str(txn, "kind", "group");
    group.insert_str(txn, "name", "");
    for (const char* key : {"x", "y", "width", "height"}) group.insert_number(txn, key, 1);
    group.insert_str(txn, "geometry", "group");
    group.insert(txn, "children", AnyValue::array(AnyValue::Array(200000, AnyValue::string(kSlide + ":shape:0"))));
    auto order = *deck_test::record(txn, edit::kSlidesRoot, kSlide).insert_new_array(txn, "shapes");
    order.push_back_str(txn, "g");
  });
  for (const char* text : {R"({"maxBytes":65536})", R"({"maxBlocks":1000000,"maxBytes":67108864})"}) {
    const auto content = export_content(*session, text);
    expect_within(content, options(text).maxBytes.value(), options(text).maxBlocks.value_or(10000));
    EXPECT_EQ(diagnostic_messages(content, DiagnosticCode::unsupported_content).size(), 101u);
  }
}

TEST(ExportWalk, SmallBudgetsTruncateCleanly) {
  std::vector<model::ShapeNode> shapes;
  for (std::uint32_t i = 0; i < 40; ++i)
    shapes.push_back(shape_with(2 + i, {walk_paragraph("first paragraph"), walk_paragraph("second \"quoted\"\ttext")}));
  auto session = request_test::open_fixture(deck_test::one_slide_package(shapes));
  for (std::uint64_t max_bytes : {1024u, 1500u, 4096u, 65536u})
    for (std::uint64_t max_blocks : {1u, 2u, 30u, 10000u}) {
      const std::string text =
          R"({"maxBytes":)" + std::to_string(max_bytes) + R"(,"maxBlocks":)" + std::to_string(max_blocks) + "}";
      const auto content = export_content(*session, text);
      expect_within(content, max_bytes, max_blocks);
      if (max_blocks == 1) {
        ASSERT_EQ(content.slides.size(), 1u);
        EXPECT_TRUE(content.slides[0].shapes.empty());
      }
    }
}

}  // namespace

// Story and notes edits: the style checks, ranges and paragraph marks, what
// each edit writes, and that a refused edit leaves the deck as it was.
#include "edit/text_edits.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "deck_fixture.hpp"
#include "edit/deck_reads.hpp"
#include "edit/paragraph_edits.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

const std::string kStory = "story:slide:0:256:shape:0:0";
using deck_test::kSlide;

// One shape whose story holds "Ab" (A bold) and "cd": A b ¶ c d ¶.
struct TextDeck {
  std::uint64_t now = 1000;
  SessionPtr session;

  TextDeck() {
    model::ShapeNode node = deck_test::text_shape(2, "A");
    auto& body = *std::get<model::Shape>(node.as_variant()).text;
    body.paragraphs[0].runs[0].properties.bold = true;
    model::TextRun b;
    b.text = "b";
    body.paragraphs[0].runs.push_back(b);
    model::TextParagraph second;
    model::TextRun cd;
    cd.text = "cd";
    second.runs.push_back(cd);
    body.paragraphs.push_back(second);
    session = *open_deck_session(deck_test::one_slide_package({node}), std::string(64, 'a'), 7, [this] { return now; });
  }
  DeckSession& s() { return *session; }
  StorySnapshot story(const std::string& id = kStory) { return *read_story_by_id(*session, id); }
  DeckSnapshot deck() { return *read_deck_snapshot(session->document, *session->package); }
  std::string error_of(const DeckResult<TextEdit>& r) { return r ? "ok" : r.error().display(); }
  crdt::SharedText text() {
    auto txn = session->document.transact();
    return *get_story_text(txn->store(), kStory);
  }
};

std::string texts(const ParagraphSnapshot& p) {
  std::string out;
  for (const RunSnapshot& r : p.runs) out += r.text + "|";
  return out;
}

}  // namespace

TEST(TextEdits, StyleChecks) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<std::string> family, underline, color;
    std::optional<double> size, spacing, baseline;
    std::string expected;
  };
  const std::string ok = "ok";
  for (const Case& c : std::vector<Case>{
           {{}, {}, {}, 1.0, {}, {}, ok},
           {{}, {}, {}, 4000.0, {}, {}, ok},
           {{}, {}, {}, 0.5, {}, {}, "invalid text: font size 0.5pt is outside the 1-4000pt range"},
           {{}, {}, {}, 4000.5, {}, {}, "invalid text: font size 4000.5pt is outside the 1-4000pt range"},
           {{}, {}, {}, inf, {}, {}, "invalid text: font size infpt is outside the 1-4000pt range"},
           {{}, {}, {}, {}, -4000.0, {}, ok},
           {{}, {}, {}, {}, -4000.5, {}, "invalid text: letter spacing -4000.5pt is outside the -4000-4000pt range"},
           {{}, {}, {}, {}, {}, -100.0, ok},
           {{}, {}, {}, {}, {}, 3000000.0, "invalid text: baseline exceeds the signed percentage range"},
           {{}, "sng", {}, {}, {}, {}, ok},
           {{}, "Sng", {}, {}, {}, {}, "invalid text: unrecognized underline type Sng"},
           {{}, {}, "#12345", {}, {}, {}, "invalid text: color #12345 must be a six-digit hex value"},
           {{}, {}, "##1a2b3c", {}, {}, {}, "invalid text: color ##1a2b3c must be a six-digit hex value"},
           {{}, {}, "1a2B3c", {}, {}, {}, ok},
           {"", {}, {}, {}, {}, {}, ok},
           {"A\x0B", {}, {}, {}, {}, {}, "invalid text: character U+000B cannot be stored in a PPTX file"},
           // The first failing check wins: family before underline before colour.
           {"A\x0B", "x", "y", 0.0, {}, {}, "invalid text: character U+000B cannot be stored in a PPTX file"},
           {{}, "x", "y", 0.0, {}, {}, "invalid text: unrecognized underline type x"},
       }) {
    auto r = validate_text_style_patch(c.family, c.underline, c.color, c.size, c.spacing, c.baseline);
    EXPECT_EQ(r ? ok : r.error().display(), c.expected);
  }
}

TEST(TextEdits, FormatStoresValuesAsGivenAndSkipsMarks) {
  TextDeck d;
  TextStylePatch patch;
  patch.color = "1a2b3c";
  patch.italic = true;
  auto edit = edit_format_text(d.s(), EditOrigin::local, kStory, 1, 4, patch);
  ASSERT_TRUE(edit) << edit.error().display();
  EXPECT_EQ(*edit, (TextEdit{kStory, "bc", 1, 4}));
  const StorySnapshot story = d.story();
  ASSERT_EQ(story.paragraphs.size(), 2u);
  EXPECT_EQ(texts(story.paragraphs[0]), "A|b|");
  EXPECT_EQ(story.paragraphs[0].runs[1].style.color, "1a2b3c");
  EXPECT_EQ(story.paragraphs[0].runs[0].style.italic, std::nullopt);
  EXPECT_EQ(texts(story.paragraphs[1]), "c|d|");
  EXPECT_EQ(story.paragraphs[1].runs[0].style.italic, true);
  EXPECT_EQ(story.length, 6u);
  // The mark between the two parts takes nothing: the text round trip still
  // reads two paragraphs, and a later format of the whole story is clean.
  patch = {};
  patch.color = "#ABCDEF";
  ASSERT_TRUE(edit_format_text(d.s(), EditOrigin::local, kStory, 0, 6, patch));
  EXPECT_EQ(d.story().paragraphs[1].runs[0].style.color, "#ABCDEF");
}

TEST(TextEdits, RangeErrorsAndEmptyEdits) {
  TextDeck d;
  const DeckSnapshot before = d.deck();
  TextStylePatch bold;
  bold.bold = true;
  struct Case {
    std::function<DeckResult<TextEdit>()> run;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {[&] { return edit_format_text(d.s(), EditOrigin::local, kStory, 3, 2, bold); },
            "index 3 is outside length 6"},
           {[&] { return edit_format_text(d.s(), EditOrigin::local, kStory, 0, 7, bold); },
            "index 7 is outside length 6"},
           {[&] { return edit_delete_text(d.s(), EditOrigin::local, kStory, 1, 3); },
            "text range 1..3 crosses a paragraph boundary"},
           {[&] { return edit_delete_text(d.s(), EditOrigin::local, kStory, 5, 6); },
            "text range 5..6 crosses a paragraph boundary"},
           {[&] { return edit_insert_text(d.s(), EditOrigin::local, kStory, 6, "x", {}); },
            "index 6 is outside length 5"},
           {[&] { return edit_insert_text(d.s(), EditOrigin::local, kStory, 0, "\x0B", {}); },
            "invalid text: character U+000B cannot be stored in a PPTX file"},
           {[&] { return edit_insert_text(d.s(), EditOrigin::local, "story:none", 0, "x", {}); },
            "story \"story:none\" was not found"},
           {[&] { return edit_set_paragraph_alignment(d.s(), EditOrigin::local, kStory, 0, 0, "left"); },
            "invalid text: unrecognized paragraph alignment left"},
           {[&] { return edit_set_paragraph_alignment(d.s(), EditOrigin::local, kStory, 0, 0, "L"); },
            "invalid text: unrecognized paragraph alignment L"},
           // Empty ranges and empty patches change nothing.
           {[&] { return edit_delete_text(d.s(), EditOrigin::local, kStory, 2, 2); }, "ok"},
           {[&] { return edit_format_text(d.s(), EditOrigin::local, kStory, 0, 0, bold); }, "ok"},
           {[&] { return edit_format_text(d.s(), EditOrigin::local, kStory, 0, 5, {}); }, "ok"},
           {[&] { return edit_insert_text(d.s(), EditOrigin::local, kStory, 0, "", {}); }, "ok"},
       }) {
    EXPECT_EQ(d.error_of(c.run()), c.expected);
    EXPECT_EQ(d.deck(), before);
  }
}

TEST(TextEdits, InsertGoesInWithExactlyItsStyle) {
  TextDeck d;
  TextStyle italic;
  italic.italic = true;
  auto edit = edit_insert_text(d.s(), EditOrigin::local, kStory, 1, "a\nb", italic);
  ASSERT_TRUE(edit);
  EXPECT_EQ(*edit, (TextEdit{kStory, "a\nb", 1, 4}));
  ASSERT_TRUE(edit_insert_text(d.s(), EditOrigin::local, kStory, 8, "e", {}));
  const StorySnapshot story = d.story();
  ASSERT_EQ(story.paragraphs.size(), 2u);
  EXPECT_EQ(story.length, 10u);
  EXPECT_EQ(texts(story.paragraphs[0]), "A|a\nb|b|");
  EXPECT_EQ(story.paragraphs[0].runs[1].style, italic);
  EXPECT_EQ(texts(story.paragraphs[1]), "cde|");
}

TEST(TextEdits, StoryWithoutMarksRefusesInserts) {
  TextDeck d;
  deck_test::edit(d.s().document, [](crdt::WriteTransaction& txn) {
    deck_test::root(txn, kStoriesRoot).insert_new_text(txn, "story:empty");
  });
  const DeckSnapshot before = d.deck();
  EXPECT_EQ(d.error_of(edit_insert_text(d.s(), EditOrigin::local, "story:empty", 0, "x", {})),
            "invalid deck state: story story:empty has no final pilcrow");
  EXPECT_EQ(d.story("story:empty").length, 0u);
  EXPECT_EQ(d.deck(), before);
}

TEST(TextEdits, StoryLengthStaysWithin32Bits) {
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  EXPECT_TRUE(check_story_room(max - 5, 5, 0));
  auto r = check_story_room(max - 5, 6, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, DeckErrorKind::IndexOutOfRange);
  EXPECT_EQ(r.error().display(), "index 9 is outside length 4294967295");
  EXPECT_EQ(utf16_units("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 5u);
}

TEST(TextEdits, DeleteAndRangeText) {
  TextDeck d;
  auto edit = edit_delete_text(d.s(), EditOrigin::local, kStory, 1, 2);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text, "b");
  EXPECT_EQ(texts(d.story().paragraphs[0]), "A|");
  // A range that cuts a character above U+FFFF reads the cut half as U+FFFD.
  ASSERT_TRUE(edit_insert_text(d.s(), EditOrigin::local, kStory, 1, "x\xF0\x9F\x98\x80y", {}));
  const crdt::SharedText text = d.text();
  EXPECT_EQ(read_range_text(text, 0, 3), "Ax\xEF\xBF\xBD");
  EXPECT_EQ(read_range_text(text, 3, 5), "\xEF\xBF\xBDy");
  EXPECT_EQ(read_range_text(text, 0, text.len()), "Ax\xF0\x9F\x98\x80ycd");
}

// Every story edit refuses an offset between the two units of a character
// above U+FFFF, naming the offset and the story, before it changes anything.
TEST(TextEdits, OffsetsInsideASurrogatePairAreRefused) {
  TextDeck d;  // A x U+1F600 b ¶ c d ¶ once x and the emoji go in: the pair is units 2 and 3
  ASSERT_TRUE(edit_insert_text(d.s(), EditOrigin::local, kStory, 1, "x\xF0\x9F\x98\x80", {}));
  const DeckSnapshot before = d.deck();
  const std::string refused = "index 3 splits a surrogate pair in story \"" + kStory + "\"";
  const auto local = EditOrigin::local;
  const std::vector<std::pair<std::string, DeckResult<TextEdit>>> cases{
      {"insert", edit_insert_text(d.s(), local, kStory, 3, "-", {})},
      {"paragraph break", edit_insert_paragraph_break(d.s(), local, kStory, 3)},
      {"delete from", edit_delete_text(d.s(), local, kStory, 3, 4)},
      {"delete to", edit_delete_text(d.s(), local, kStory, 1, 3)},
      {"format from", edit_format_text(d.s(), local, kStory, 3, 5, {{.bold = true}})},
      {"format to", edit_format_text(d.s(), local, kStory, 0, 3, {{.bold = true}})},
      {"alignment", edit_set_paragraph_alignment(d.s(), local, kStory, 3, 3, "ctr")},
  };
  for (const auto& [what, result] : cases) {
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error().kind, DeckErrorKind::IndexOutOfRange) << what;
    EXPECT_EQ(result.error().display(), refused) << what;
  }
  EXPECT_EQ(d.deck(), before);
  // The pair's own edges are whole characters.
  auto whole = edit_delete_text(d.s(), local, kStory, 2, 4);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->text, "\xF0\x9F\x98\x80");
  EXPECT_EQ(read_range_text(d.text(), 0, d.text().len()), "Axbcd");
}

TEST(TextEdits, ParagraphSpansAndMarks) {
  TextDeck d;  // A b ¶ c d ¶ : marks at 2 and 5
  const crdt::SharedText text = d.text();
  using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(paragraph_spans_in_range(text, 1, 4), (Spans{{1, 2}, {3, 4}}));
  EXPECT_EQ(paragraph_spans_in_range(text, 2, 3), Spans{});
  struct Case {
    std::uint32_t start, end;
    std::size_t marks;
    std::optional<std::string> first_para;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 1, "0"},
                                         {2, 2, 1, "0"},
                                         {3, 3, 1, "1"},
                                         {6, 6, 1, "1"},
                                         {0, 6, 2, "0"},
                                         {2, 3, 1, "0"},
                                         {2, 4, 2, "0"},
                                         {3, 6, 1, "1"}}) {
    const auto marks = paragraph_marks_in_range(text, c.start, c.end);
    ASSERT_EQ(marks.size(), c.marks) << c.start << ".." << c.end;
    EXPECT_EQ(get_mark_string(marks[0], "paraId"), "para:" + kStory + ":" + *c.first_para);
  }
}

TEST(TextEdits, AlignmentSetsAndRemoves) {
  TextDeck d;
  ASSERT_TRUE(edit_set_paragraph_alignment(d.s(), EditOrigin::local, kStory, 0, 0, "ctr"));
  EXPECT_EQ(d.story().paragraphs[0].alignment, "ctr");
  EXPECT_EQ(d.story().paragraphs[1].alignment, std::nullopt);
  ASSERT_TRUE(edit_set_paragraph_alignment(d.s(), EditOrigin::local, kStory, 0, 6, "l"));
  EXPECT_EQ(d.story().paragraphs[1].alignment, "l");
  ASSERT_TRUE(edit_set_paragraph_alignment(d.s(), EditOrigin::local, kStory, 0, 6, std::nullopt));
  for (const auto& p : d.story().paragraphs) EXPECT_EQ(p.alignment, std::nullopt);
}

TEST(TextEdits, FinalMarkOffsetChecksTheStory) {
  TextDeck d;
  EXPECT_EQ(final_mark_offset(d.text()), 5u);
  deck_test::edit(d.s().document, [](crdt::WriteTransaction& txn) {
    auto text = *deck_test::root(txn, kStoriesRoot).insert_new_text(txn, "story:bare", "ab");
    (void)text;
  });
  auto txn = d.s().document.transact();
  auto r = final_mark_offset(*get_story_text(txn->store(), "story:bare"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid deck state: story requested has no final pilcrow");
}

TEST(TextEdits, NotesAreAlwaysAnUndoStepOfTheirOwn) {
  TextDeck d;
  ASSERT_TRUE(edit_insert_text(d.s(), EditOrigin::local, kStory, 0, "x", {}));
  ASSERT_TRUE(edit_set_slide_notes(d.s(), EditOrigin::local, kSlide, "first"));
  d.now += 50;
  ASSERT_TRUE(edit_set_slide_notes(d.s(), EditOrigin::local, kSlide, ""));
  EXPECT_EQ(d.deck().slides[0].notes, "");
  const auto notes_record = [&] {
    auto txn = d.s().document.transact();
    return get_map_string(*get_slide_map(txn->store(), kSlide), "notes");
  };
  EXPECT_EQ(notes_record(), "");
  ASSERT_TRUE(undo_step(d.s()));
  EXPECT_EQ(d.deck().slides[0].notes, "first");
  ASSERT_TRUE(undo_step(d.s()));
  EXPECT_EQ(notes_record(), std::nullopt);
  EXPECT_EQ(d.story().length, 7u);
  EXPECT_EQ(edit_set_slide_notes(d.s(), EditOrigin::local, "slide:none", "x").error().display(),
            "slide \"slide:none\" was not found");
}

TEST(TextEdits, StyleAtStoryOffset) {
  TextStyle a, b;
  a.bold = true;
  b.italic = true;
  const std::vector<ParagraphSnapshot> paragraphs = {
      {"p0", {}, 0, {}, {{"xy", a}, {"z", b}}},  // 0..3, mark 3
      {"p1", {}, 0, {}, {}},                     // mark 4
      {"p2", {}, 0, {}, {{"w", a}}},             // 5, mark 6
  };
  struct Case {
    std::uint32_t offset;
    TextStyle expected;
  };
  for (const Case& c : std::vector<Case>{{0, a}, {1, a}, {2, b}, {3, b}, {4, b}, {5, a}, {6, a}, {9, a}}) {
    EXPECT_EQ(style_at_story_offset(paragraphs, c.offset), c.expected) << c.offset;
  }
  EXPECT_EQ(style_at_story_offset({{"p", {}, 0, {}, {}}}, 0), TextStyle{});
}

// Paragraph breaks: where the new mark goes, which paragraph keeps the old
// mark, and the range check.
#include "edit/paragraph_edits.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/deck_reads.hpp"

using namespace velmora::edit;

TEST(ParagraphEdits, BreakSplitsBeforeTheIndex) {
  SessionPtr session =
      *open_deck_session(deck_test::one_slide_package({deck_test::text_shape(2, "hello")}), std::string(64, 'a'), 3);
  const std::string story = "story:slide:0:256:shape:0:0";
  const std::string old_id = read_story_by_id(*session, story)->paragraphs[0].id;
  auto edit = edit_insert_paragraph_break(*session, EditOrigin::local, story, 2);
  ASSERT_TRUE(edit);
  EXPECT_EQ(*edit, (TextEdit{story, "\n", 2, 3}));
  auto read = *read_story_by_id(*session, story);
  ASSERT_EQ(read.paragraphs.size(), 2u);
  EXPECT_EQ(read.paragraphs[0].id, "para:3:0");
  EXPECT_EQ(read.paragraphs[0].runs[0].text, "he");
  EXPECT_EQ(read.paragraphs[1].id, old_id);
  EXPECT_EQ(read.paragraphs[1].runs[0].text, "llo");

  ASSERT_TRUE(edit_insert_paragraph_break(*session, EditOrigin::local, story, 6));
  read = *read_story_by_id(*session, story);
  ASSERT_EQ(read.paragraphs.size(), 3u);
  EXPECT_TRUE(read.paragraphs[2].runs.empty());
  EXPECT_EQ(read.paragraphs[2].id, old_id);

  auto past = edit_insert_paragraph_break(*session, EditOrigin::local, story, 8);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().display(), "index 8 is outside length 7");
  EXPECT_EQ(edit_insert_paragraph_break(*session, EditOrigin::local, "story:none", 0).error().display(),
            "story \"story:none\" was not found");
}

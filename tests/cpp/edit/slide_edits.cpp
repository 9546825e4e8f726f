// Slide edits: where slides land, their records, the ids they draw and the
// refusals that leave the deck as it was.
#include "edit/slide_edits.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/deck_reads.hpp"
#include "edit/reader.hpp"

using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

// Three slides whose source ids are 256, 0 and 258: the second reads as
// "slide:1:0", the id a client 1 session would draw first.
model::PptxPackage three_slides() {
  model::PptxPackage p = deck_test::one_slide_package();
  for (std::uint32_t id : {0U, 258U}) {
    const std::string path = "ppt/slides/slide" + std::to_string(p.slides.size() + 1) + ".xml";
    p.presentation.slides.push_back({id, "rId" + std::to_string(id), path});
    model::Slide slide;
    slide.partPath = path;
    p.slides.push_back(slide);
  }
  model::SlideLayout layout;
  layout.partPath = "ppt/slideLayouts/slideLayout1.xml";
  p.layouts.push_back(layout);
  return p;
}

struct SlideDeck {
  SessionPtr session = *open_deck_session(three_slides(), std::string(64, 'a'), 1);
  std::vector<std::string> ids() { return *read_slide_list(*session); }
};

std::string outcome(const DeckResult<SlideEdit>& r) { return r ? "ok" : r.error().display(); }

}  // namespace

TEST(SlideEdits, InsertPassesOverTakenIdsAndNamesByCount) {
  SlideDeck d;
  ASSERT_EQ(d.ids(), (std::vector<std::string>{"slide:0:256", "slide:1:0", "slide:2:258"}));
  auto first = edit_insert_slide(*d.session, EditOrigin::local, 0, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (SlideEdit{"slide:1:1", std::nullopt, 0}));
  auto layout = edit_insert_slide(*d.session, EditOrigin::local, 4, "ppt/slideLayouts/slideLayout1.xml");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->slideId, "slide:1:2");
  const DeckSnapshot deck = *read_deck_snapshot(d.session->document, *d.session->package);
  ASSERT_EQ(deck.slides.size(), 5u);
  EXPECT_EQ(deck.slides[0].name, "Slide 4");
  EXPECT_EQ(deck.slides[2].sourcePartPath, "ppt/slides/slide2.xml");
  EXPECT_EQ(deck.slides[4].name, "Slide 5");
  EXPECT_EQ(deck.slides[4].layoutPartPath, "ppt/slideLayouts/slideLayout1.xml");
  EXPECT_FALSE(deck.slides[4].sourcePartPath);
}

TEST(SlideEdits, RefusalsChangeNothing) {
  SlideDeck d;
  const auto before = change_count(*d.session);
  EXPECT_EQ(outcome(edit_insert_slide(*d.session, EditOrigin::local, 4, std::nullopt)), "index 4 is outside length 3");
  EXPECT_EQ(outcome(edit_insert_slide(*d.session, EditOrigin::local, 0, "ppt/x.xml")),
            "invalid deck state: unknown slide layout ppt/x.xml");
  EXPECT_EQ(outcome(edit_move_slide(*d.session, EditOrigin::local, "slide:9:9", 3)), "index 3 is outside length 3");
  EXPECT_EQ(outcome(edit_move_slide(*d.session, EditOrigin::local, "slide:9:9", 1)),
            "slide \"slide:9:9\" was not found");
  EXPECT_EQ(outcome(edit_delete_slide(*d.session, EditOrigin::local, "slide:9:9")),
            "slide \"slide:9:9\" was not found");
  EXPECT_EQ(change_count(*d.session), before);
  EXPECT_EQ(d.ids().size(), 3u);
}

TEST(SlideEdits, MoveAndDeleteReportPositions) {
  SlideDeck d;
  EXPECT_EQ(*edit_move_slide(*d.session, EditOrigin::local, "slide:0:256", 2), (SlideEdit{"slide:0:256", 0, 2}));
  EXPECT_EQ(d.ids(), (std::vector<std::string>{"slide:1:0", "slide:2:258", "slide:0:256"}));
  const auto before = change_count(*d.session);
  EXPECT_EQ(*edit_move_slide(*d.session, EditOrigin::local, "slide:1:0", 0), (SlideEdit{"slide:1:0", 0, 0}));
  EXPECT_EQ(change_count(*d.session), before);
  EXPECT_EQ(*edit_delete_slide(*d.session, EditOrigin::local, "slide:2:258"),
            (SlideEdit{"slide:2:258", 1, std::nullopt}));
  EXPECT_EQ(d.ids(), (std::vector<std::string>{"slide:1:0", "slide:0:256"}));
}

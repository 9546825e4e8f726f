// Slide edits: where slides land, their records, the ids they draw and the
// refusals that leave the deck as it was.
#include "edit/slide_edits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "deck_fixture.hpp"
#include "edit/deck_reads.hpp"
#include "edit/reader.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"

using namespace velmora::edit;
namespace model = velmora::pptx::model;
namespace crdt = velmora::crdt;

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
  DeckSnapshot deck() { return *read_deck_snapshot(session->document, *session->package); }
};

std::string slide_outcome(const DeckResult<SlideEdit>& r) { return r ? "ok" : r.error().display(); }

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
  EXPECT_EQ(slide_outcome(edit_insert_slide(*d.session, EditOrigin::local, 4, std::nullopt)),
            "index 4 is outside length 3");
  EXPECT_EQ(slide_outcome(edit_insert_slide(*d.session, EditOrigin::local, 0, "ppt/x.xml")),
            "invalid deck state: unknown slide layout ppt/x.xml");
  EXPECT_EQ(slide_outcome(edit_move_slide(*d.session, EditOrigin::local, "slide:9:9", 3)),
            "index 3 is outside length 3");
  EXPECT_EQ(slide_outcome(edit_move_slide(*d.session, EditOrigin::local, "slide:9:9", 1)),
            "slide \"slide:9:9\" was not found");
  EXPECT_EQ(slide_outcome(edit_delete_slide(*d.session, EditOrigin::local, "slide:9:9")),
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

// Merged concurrent moves and deletes can leave the slide order listing a
// slide that is gone, or one slide twice. Edits count indices in the slides
// the deck reads, and a move or delete takes every listing of its slide.
TEST(SlideEdits, IndicesCountTheSlidesTheDeckReads) {
  const std::string gone = "slide:9:9";
  const std::string s0 = "slide:0:256", s1 = "slide:1:0", s2 = "slide:2:258";
  struct Case {
    std::string name;
    std::function<DeckResult<SlideEdit>(DeckSession&)> edit;
    std::string outcome;
    std::vector<std::string> ids;
  };
  const auto insert = [](std::uint32_t index) {
    return [index](DeckSession& s) { return edit_insert_slide(s, EditOrigin::local, index, std::nullopt); };
  };
  const auto move = [](std::string id, std::uint32_t index) {
    return [id, index](DeckSession& s) { return edit_move_slide(s, EditOrigin::local, id, index); };
  };
  const std::vector<Case> cases = {
      {"insert inside", insert(1), "ok", {s0, "slide:1:1", s1, s2}},
      {"insert at the end", insert(3), "ok", {s0, s1, s2, "slide:1:1"}},
      {"insert past the end", insert(4), "index 4 is outside length 3", {s0, s1, s2}},
      {"move to the front", move(s2, 0), "ok", {s2, s0, s1}},
      {"move a repeated slide", move(s0, 2), "ok", {s1, s2, s0}},
      {"move a repeated slide to its place", move(s0, 0), "ok", {s0, s1, s2}},
      {"move past the end", move(s0, 3), "index 3 is outside length 3", {s0, s1, s2}},
      {"move a gone slide", move(gone, 1), "slide \"slide:9:9\" was not found", {s0, s1, s2}},
      {"delete a repeated slide",
       [&](DeckSession& s) { return edit_delete_slide(s, EditOrigin::local, s0); },
       "ok",
       {s1, s2}},
      {"delete a gone slide",
       [&](DeckSession& s) { return edit_delete_slide(s, EditOrigin::local, gone); },
       "slide \"slide:9:9\" was not found",
       {s0, s1, s2}},
  };
  for (const Case& c : cases) {
    SlideDeck d;
    deck_test::edit(d.session->document, [&](crdt::WriteTransaction& txn) {
      auto order = crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot));
      order.insert_str(txn, 0, gone);  // gone, s0, s1, s2
      order.insert_str(txn, 3, s0);    // gone, s0, s1, s0, s2
      order.push_back_str(txn, gone);
    });
    const auto result = c.edit(*d.session);
    EXPECT_EQ(slide_outcome(result), c.outcome) << c.name;
    EXPECT_EQ(d.ids(), c.ids) << c.name;
    if (!result) continue;
    // The index the edit reports is where the slide reads (or read).
    const auto& ids = c.ids;
    const auto at = std::find(ids.begin(), ids.end(), result->slideId) - ids.begin();
    if (result->toIndex) {
      EXPECT_EQ(*result->toIndex, static_cast<std::uint32_t>(at)) << c.name;
    }
    if (!result->toIndex) {
      EXPECT_EQ(result->fromIndex, 0u) << c.name;
    }
    if (c.name.starts_with("insert")) {
      EXPECT_EQ(d.deck().slides.at(at).name, "Slide 4") << c.name;
    }
    if (c.name == "move a repeated slide") {
      // Moved, the slide is listed once.
      auto txn = d.session->document.transact();
      const auto listed = list_array_strings(*get_slide_order(txn->store()));
      EXPECT_EQ(std::count(listed.begin(), listed.end(), s0), 1) << c.name;
    }
  }
}

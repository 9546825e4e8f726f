// A slide laid out as a pending proposal would leave it, on a sample deck:
// the moved shape is where the proposal puts it while the live deck, its
// version and the store stay as they were; an unknown proposal and a slide
// the copy lacks are refused.
#include "presentation/proposal_render.hpp"

#include <gtest/gtest.h>

#include <string>

#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "render/slide_layout.hpp"
#include "sample_decks.hpp"

namespace velmora::presentation {
namespace {

using render::DisplayItem;
using render::DisplayList;
using render::ItemBase;

struct ProposedDeck {
  text::FontStore fonts;
  edit::SessionPtr session;
  edit::proposals::ProposalStore store;
  std::string slide_id, shape_id;

  ProposedDeck() {
    const auto bytes = test::read_file_bytes(VELMORA_SHARED_DIR "/corpus/pptx/shp-shapes.pptx");
    session = *edit::open_deck_session(*pptx::package::load_pptx_package(bytes, pptx::ParseLimits{}),
                                       edit::sha256_hex(bytes), 1);
    EXPECT_TRUE(fonts.register_font(
        "DejaVu Sans", test::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), false, false));
    const auto deck = *edit::read_deck_snapshot(session->document, *session->package);
    slide_id = deck.slides[0].id;
    shape_id = deck.slides[0].shapes[0].id;
    const std::string request = R"({"agentId":"bot","edits":[{"type":"setShapeRect","slideId":")" + slide_id +
                                R"(","shapeId":")" + shape_id +
                                R"(","rect":{"x":952500,"y":1905000,"width":952500,"height":952500}}]})";
    EXPECT_TRUE(edit::proposals::propose_json(*session, store, request));
  }

  const ItemBase* item_of_shape(const DisplayList& list) const {
    for (const DisplayItem& item : list.primitives) {
      const ItemBase* base = std::visit([](const auto& value) -> const ItemBase* { return &value; }, item.value);
      if (base->shape_id == shape_id) return base;
    }
    return nullptr;
  }
};

TEST(ProposalRender, TheSlideShowsTheProposedEditAndTheLiveDeckIsUntouched) {
  ProposedDeck deck;
  const std::string version = edit::version_token(*deck.session);
  auto proposed = render_proposal(deck.fonts, *deck.session, deck.store, "p1", 0);
  ASSERT_TRUE(proposed);
  const ItemBase* moved = deck.item_of_shape(*proposed);
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(moved->x, 100.0F);
  EXPECT_FLOAT_EQ(moved->y, 200.0F);
  EXPECT_FLOAT_EQ(moved->w, 100.0F);

  auto live = render::layout_slide(deck.fonts, *deck.session->package, *edit::read_deck_for_render(*deck.session, 0));
  ASSERT_TRUE(live);
  const ItemBase* unmoved = deck.item_of_shape(*live);
  ASSERT_NE(unmoved, nullptr);
  EXPECT_NE(unmoved->x, 100.0F);
  EXPECT_EQ(edit::version_token(*deck.session), version);
  EXPECT_EQ(deck.store.pending.size(), 1U);
}

TEST(ProposalRender, AnUnknownProposalAndAMissingSlideAreRefused) {
  ProposedDeck deck;
  auto unknown = render_proposal(deck.fonts, *deck.session, deck.store, "p2", 0);
  ASSERT_FALSE(unknown);
  const auto* proposal = std::get_if<edit::proposals::ProposalError>(&unknown.error());
  ASSERT_NE(proposal, nullptr);
  EXPECT_EQ(proposal->display(), "no proposal p2");

  auto outside = render_proposal(deck.fonts, *deck.session, deck.store, "p1", 7);
  ASSERT_FALSE(outside);
  const auto* missing = std::get_if<text::LayoutError>(&outside.error());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->kind, text::LayoutError::Kind::SlideOutsideDeck);
  EXPECT_EQ(missing->slide_index, 7u);
  EXPECT_EQ(missing->display(), "slide index 7 is outside the deck");
}

}  // namespace
}  // namespace velmora::presentation

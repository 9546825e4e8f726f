// Comment edits: the records they write, the flavour rules, threads, the
// safe range of anchors and the undo step each one is.
#include "edit/comment_edits.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/comments.hpp"
#include "edit/read_cache.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/shape_edits.hpp"

using namespace velmora::edit;
using velmora::pptx::model::CommentFlavor;

namespace {

using deck_test::kSlide;
const CommentAuthorship kBy{"Ada", "AL", "2024-01-01T00:00:00Z"};

struct CommentDeck {
  SessionPtr session = *open_deck_session(deck_test::one_slide_package(), std::string(64, 'a'), 5);
  std::vector<CommentSnapshot> comments() {
    auto txn = session->document.transact();
    return *list_comments(txn->store());
  }
};

template <class T>
std::string outcome(const DeckResult<T>& r) {
  return r ? "ok" : r.error().display();
}

}  // namespace

TEST(CommentEdits, AddChecksTextAndTheSafeRange) {
  CommentDeck d;
  const auto add = [&](std::string text, std::int64_t x, std::int64_t y) {
    return outcome(edit_add_comment(*d.session, EditOrigin::local, kSlide, text, kBy, x, y));
  };
  EXPECT_EQ(add("", 0, 0), "invalid comment: comment text is empty");
  EXPECT_EQ(add("\x01", 0, 0), "invalid text: character U+0001 cannot be stored in a PPTX file");
  EXPECT_EQ(add("x", kSafeCoordinate + 1, 0), "invalid comment: coordinate 1000000000000001 exceeds the safe range");
  EXPECT_EQ(add("x", 0, -kSafeCoordinate - 1), "invalid comment: coordinate -1000000000000001 exceeds the safe range");
  EXPECT_TRUE(d.comments().empty());
  auto added = edit_add_comment(*d.session, EditOrigin::local, kSlide, "x", kBy, kSafeCoordinate, -3);
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, (CommentEdit{"comment:5:0", kSlide, std::nullopt, false}));
  const auto comments = d.comments();
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(comments[0].x, kSafeCoordinate);
  EXPECT_EQ(comments[0].y, -3);
  EXPECT_EQ(comments[0].initials, "AL");
}

TEST(CommentEdits, PositionsReadBackWithinTheSafeRange) {
  CommentDeck d;
  ASSERT_TRUE(edit_add_comment(*d.session, EditOrigin::local, kSlide, "x", kBy, 0, 0));
  struct Case {
    double stored;
    std::int64_t read;
  };
  for (const Case& c :
       {Case{12.9, 12}, Case{-12.9, -12}, Case{1e18, kSafeCoordinate}, Case{-1e300, -kSafeCoordinate}}) {
    deck_test::edit(d.session->document, [&](velmora::crdt::WriteTransaction& txn) {
      deck_test::record(txn, kCommentsRoot, "comment:5:0").insert_number(txn, "x", c.stored);
    });
    EXPECT_EQ(d.comments()[0].x, c.read) << c.stored;
  }
}

TEST(CommentEdits, ThreadsAndStatusNeedModernComments) {
  CommentDeck d;
  const std::string top = edit_add_comment(*d.session, EditOrigin::local, kSlide, "top", kBy, 0, 0)->commentId;
  const std::string legacy =
      "invalid comment: legacy comments carry no replies or status; switch the deck to modern comments";
  EXPECT_EQ(outcome(edit_reply_to_comment(*d.session, EditOrigin::local, top, "r", kBy)), legacy);
  EXPECT_EQ(outcome(edit_set_comment_status(*d.session, EditOrigin::local, top, true)), legacy);
  EXPECT_EQ(outcome(edit_set_comment_flavor(*d.session, EditOrigin::local, CommentFlavor::modern)),
            "invalid comment: the comment flavour is fixed once a deck has comments");
  ASSERT_TRUE(edit_remove_comment(*d.session, EditOrigin::local, top));
  EXPECT_EQ(*edit_set_comment_flavor(*d.session, EditOrigin::local, CommentFlavor::modern), CommentFlavor::modern);

  const std::string parent = edit_add_comment(*d.session, EditOrigin::local, kSlide, "top", kBy, 0, 0)->commentId;
  auto reply = edit_reply_to_comment(*d.session, EditOrigin::local, parent, "r", kBy);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (CommentEdit{reply->commentId, kSlide, parent, false}));
  EXPECT_EQ(outcome(edit_reply_to_comment(*d.session, EditOrigin::local, reply->commentId, "n", kBy)),
            "invalid comment: replies cannot be nested below a reply");
  EXPECT_EQ(*edit_set_comment_status(*d.session, EditOrigin::local, reply->commentId, true),
            (CommentEdit{reply->commentId, kSlide, parent, true}));
  EXPECT_EQ(*edit_remove_comment(*d.session, EditOrigin::local, parent),
            (CommentEdit{parent, kSlide, std::nullopt, false}));
  EXPECT_TRUE(d.comments().empty());
}

TEST(CommentEdits, EachEditIsOneUndoStep) {
  CommentDeck d;
  ASSERT_TRUE(edit_add_comment(*d.session, EditOrigin::local, kSlide, "one", kBy, 0, 0));
  ASSERT_TRUE(edit_add_comment(*d.session, EditOrigin::local, kSlide, "two", kBy, 0, 0));
  ASSERT_TRUE(*undo_step(*d.session));
  ASSERT_EQ(d.comments().size(), 1u);
  EXPECT_EQ(d.comments()[0].text, "one");
}

// Peers' concurrent edits can leave a slide record that the slide order no
// longer lists: the deck shows no such slide, and its comments are not listed
// either (a save would write none of them), until the order lists it again.
TEST(CommentEdits, CommentsOfASlideTheOrderNoLongerListsAreNotListed) {
  CommentDeck d;
  ASSERT_TRUE(edit_add_comment(*d.session, EditOrigin::local, kSlide, "x", kBy, 0, 0));
  ASSERT_EQ(d.comments().size(), 1u);
  const auto reorder = [&](bool listed) {
    auto txn = d.session->document.transact_mut(std::string("peer"));
    ASSERT_TRUE(txn);
    velmora::crdt::SharedArray order = velmora::crdt::get_or_insert_array(*txn, std::string(kSlideOrderRoot));
    ASSERT_TRUE(listed ? order.push_back_str(*txn, kSlide) : order.remove_at(*txn, 0));
  };
  reorder(false);
  EXPECT_TRUE(d.comments().empty());
  {
    auto txn = d.session->document.transact();
    EXPECT_TRUE(get_root_map(txn->store(), kSlidesRoot)->contains_key(kSlide));  // the record lives on
  }
  auto deck = read_session_deck(*d.session);
  ASSERT_TRUE(deck);
  EXPECT_TRUE(deck->slides.empty());
  EXPECT_TRUE(deck->comments.empty());
  reorder(true);
  EXPECT_EQ(d.comments().size(), 1u);
}

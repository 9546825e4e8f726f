// Collaboration: the peer state vector checks, replicas converging through
// updates, and refused updates leaving the live document alone.
#include "edit/collaboration.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"

using namespace velmora::edit;
namespace crdt = velmora::crdt;

namespace {

SessionPtr replica(std::uint64_t client_id) {
  return *open_deck_session(deck_test::one_slide_package({deck_test::text_shape(2, "hi")}), std::string(64, 'a'),
                            client_id);
}

DeckSnapshot snapshot(const DeckSession& s) { return *read_deck_snapshot(s.document, *s.package); }

}  // namespace

TEST(Collaboration, PeerStateVectorChecks) {
  SessionPtr a = replica(2);
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  std::vector<std::uint8_t> too_many{0x81, 0x80, 0x04};
  too_many.resize(3 + 200000, 0);
  for (const Case& c : std::vector<Case>{
           {{}, "state vector is empty"},
           {{0x80}, "invalid state vector entry count"},
           {{0x80, 0x80, 0x80, 0x80, 0x10}, "invalid state vector entry count"},
           {too_many, "state vector contains 65537 entries, exceeds the 65536-entry limit"},
           {{0x03, 1, 1, 2, 2}, "state vector entry count exceeds its payload"},
           {{0x01, 1, 1, 0}, "state vector contains trailing bytes"},
           {{0x01, 0x80, 0x80}, "unexpected end of buffer"},
       }) {
    auto r = diff_for_peer(*a, c.bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DeckErrorKind::InvalidStateVector);
    EXPECT_NE(r.error().display().find(c.message), std::string::npos) << r.error().display();
  }
  EXPECT_TRUE(diff_for_peer(*a, encode_session_state_vector(*a)));
}

TEST(Collaboration, ReplicasConvergeAndRemoteChangesAreNotUndone) {
  SessionPtr a = replica(2);
  SessionPtr b = replica(4);
  ASSERT_TRUE(edit_insert_slide(*a, EditOrigin::local, 1, std::nullopt));
  ASSERT_TRUE(edit_insert_slide(*b, EditOrigin::local, 0, std::nullopt));
  const auto update = diff_for_peer(*a, encode_session_state_vector(*b));
  ASSERT_TRUE(update);
  auto applied = apply_peer_update(*b, *update);
  ASSERT_TRUE(applied) << applied.error().display();
  ASSERT_TRUE(apply_peer_update(*a, *diff_for_peer(*b, encode_session_state_vector(*a))));
  EXPECT_EQ(snapshot(*a), snapshot(*b));
  EXPECT_EQ(*applied, snapshot(*b));
  EXPECT_EQ(snapshot(*a).slides.size(), 3u);
  ASSERT_TRUE(*undo_step(*b));
  EXPECT_EQ(snapshot(*b).slides.size(), 2u);
  EXPECT_FALSE(*undo_step(*b));
}

TEST(Collaboration, RefusedUpdatesChangeNothing) {
  SessionPtr a = replica(2);
  const auto before = change_count(*a);
  const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff, 0x01};
  auto r = apply_peer_update(*a, garbage);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, DeckErrorKind::InvalidUpdate);
  EXPECT_EQ(change_count(*a), before);
}

TEST(Collaboration, ReturnedDecksShareTheSlidesAnUpdateLeftAlone) {
  SessionPtr a = replica(2);
  SessionPtr b = replica(4);
  ASSERT_TRUE(edit_insert_slide(*a, EditOrigin::local, 1, std::nullopt));
  ASSERT_TRUE(edit_insert_slide(*a, EditOrigin::local, 2, std::nullopt));
  const std::string story = snapshot(*a).slides[0].shapes[0].textStories[0].id;
  const auto exchange = [&] { return apply_peer_update(*b, *diff_for_peer(*a, encode_session_state_vector(*b))); };
  const auto first = exchange();
  ASSERT_TRUE(first) << first.error().display();
  ASSERT_TRUE(edit_insert_text(*a, EditOrigin::local, story, 0, "x", {}));
  const auto second = exchange();
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_EQ(*second, snapshot(*b));
  ASSERT_EQ(second->slides.size(), 3u);
  // The edited slide is read anew; the others are the reads the first
  // answer holds, which stay as they were.
  EXPECT_NE(first->slides[0], second->slides[0]);
  EXPECT_NE(*first->slides[0], *second->slides[0]);
  EXPECT_EQ(first->slides[1], second->slides[1]);
  EXPECT_EQ(first->slides[2], second->slides[2]);
  EXPECT_EQ(first->slides[0]->shapes[0].textStories[0].paragraphs[0].runs[0].text, "hi");
}

// A shape record that no slide lists (a peer deleted the slide before the
// record reached it) is read all the same: an undo, a redo or a later update
// can list it again. An update that leaves it without its x is refused, by
// the warm route as by the whole-deck one, and one that gives x back is
// taken.
TEST(Collaboration, ShapeRecordsNoSlideListsMustRead) {
  SessionPtr peer = replica(2);
  SessionPtr warm = replica(4);
  SessionPtr full = replica(4);
  const std::string slide = snapshot(*peer).slides.at(0).id;
  const std::string shape = snapshot(*peer).slides.at(0).shapes.at(0).id;
  const auto peer_edit = [&](const std::function<void(crdt::WriteTransaction&)>& edit) {
    auto txn = peer->document.transact_mut(std::string("peer"));
    edit(*txn);
  };
  const auto send = [&] {
    const auto update = diff_for_peer(*peer, encode_session_state_vector(*warm));
    EXPECT_TRUE(update);
    return std::pair{apply_peer_update(*warm, *update), apply_peer_update_full(*full, *update)};
  };
  peer_edit([&](crdt::WriteTransaction& txn) {
    ASSERT_TRUE(get_slide_shapes_array(*get_slide_map(txn.store(), slide))->remove_at(txn, 0));
  });
  auto [unlisted_warm, unlisted_full] = send();
  ASSERT_TRUE(unlisted_warm && unlisted_full);
  EXPECT_TRUE(unlisted_warm->slides.at(0)->shapes.empty());
  const auto shape_record = [&](crdt::WriteTransaction& txn) {
    return *get_map_nested_map(*get_root_map(txn.store(), kShapesRoot), shape);
  };
  peer_edit([&](crdt::WriteTransaction& txn) { shape_record(txn).remove(txn, "x"); });
  const auto version = change_count(*warm);
  auto [broken_warm, broken_full] = send();
  ASSERT_FALSE(broken_warm);
  ASSERT_FALSE(broken_full);
  EXPECT_EQ(broken_warm.error().display(), "invalid deck state: missing number x");
  EXPECT_EQ(broken_full.error().display(), broken_warm.error().display());
  EXPECT_EQ(change_count(*warm), version);
  peer_edit([&](crdt::WriteTransaction& txn) { ASSERT_TRUE(shape_record(txn).insert_number(txn, "x", 5)); });
  auto [mended_warm, mended_full] = send();
  ASSERT_TRUE(mended_warm) << mended_warm.error().display();
  ASSERT_TRUE(mended_full) << mended_full.error().display();
  EXPECT_EQ(*mended_warm, *mended_full);
}

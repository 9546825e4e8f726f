// Collaboration: the peer state vector checks, replicas converging through
// updates, and refused updates leaving the live document alone.
#include "edit/collaboration.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/slide_edits.hpp"
#include "edit/text_edits.hpp"

using namespace velmora::edit;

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

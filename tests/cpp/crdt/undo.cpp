// The undo manager: capture, grouping by time, undo and redo.
#include "crdt/undo.hpp"

#include <gtest/gtest.h>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "remote.hpp"

using namespace velmora::crdt;

namespace {

const std::string kUndoOrigin = origin_from_number(42);

struct Fixture {
  Document doc{DocumentOptions::with_client(1)};
  std::uint64_t now = 1000;
  std::unique_ptr<UndoManager> undo;

  Fixture() {
    Branch* text;
    Branch* map;
    {
      auto txn = doc.transact_mut();
      text = get_or_insert_text(*txn, "t").branch();
      map = get_or_insert_map(*txn, "m").branch();
    }
    UndoOptions o;
    o.tracked_origins = {kUndoOrigin};
    o.capture_timeout_ms = 500;
    o.clock = [this] { return now; };
    auto m = UndoManager::create(doc, {text, map}, std::move(o));
    EXPECT_TRUE(m);
    undo = std::move(*m);
  }
  void edit(const std::function<void(WriteTransaction&)>& fn, std::string origin = kUndoOrigin) {
    auto txn = doc.transact_mut(origin);
    fn(*txn);
  }
  void type(std::uint32_t at, const char* s) {
    edit([&](WriteTransaction& t) { get_or_insert_text(t, "t").insert(t, at, s); });
  }
  std::string text() {
    auto txn = doc.transact_mut();
    return get_or_insert_text(*txn, "t").to_string();
  }
};

}  // namespace

TEST(Undo, GroupsWithinTheCaptureTimeout) {
  struct Case {
    std::uint64_t gap;
    std::size_t items;
  };
  for (const auto& c : std::vector<Case>{{100, 1}, {499, 1}, {500, 2}, {600, 2}}) {
    Fixture f;
    f.type(0, "a");
    f.now += c.gap;
    f.type(1, "b");
    EXPECT_EQ(f.undo->undo_stack().size(), c.items) << c.gap;
  }
  // After a reset the next edit opens a new item, even 10 ms later.
  Fixture f;
  f.type(0, "a");
  f.undo->reset();
  f.now += 10;
  f.type(1, "b");
  EXPECT_EQ(f.undo->undo_stack().size(), 2u);
}

TEST(Undo, UndoAndRedoTextAsNewItems) {
  Fixture f;
  f.type(0, "hello");
  f.now += 1000;
  f.type(5, " world");
  ASSERT_EQ(*f.undo->undo(), true);
  EXPECT_EQ(f.text(), "hello");
  ASSERT_EQ(*f.undo->undo(), true);
  EXPECT_EQ(f.text(), "");
  EXPECT_EQ(*f.undo->undo(), false);
  ASSERT_EQ(*f.undo->redo(), true);
  EXPECT_EQ(f.text(), "hello");
  ASSERT_EQ(*f.undo->redo(), true);
  EXPECT_EQ(f.text(), "hello world");
  {
    auto r = f.doc.transact();
    // The re-created text carries new ids; the old items point at them.
    const auto& list = r->store().clients.at(1);
    bool replaced = false;
    for (const auto& b : list)
      if (b.is_item() && r->store().replacement_of(b.item)) replaced = true;
    EXPECT_TRUE(replaced);
  }
  // Undo a deletion: the text comes back.
  f.now += 1000;
  f.edit([](WriteTransaction& t) { get_or_insert_text(t, "t").remove_range(t, 0, 6); });
  EXPECT_EQ(f.text(), "world");
  ASSERT_EQ(*f.undo->undo(), true);
  EXPECT_EQ(f.text(), "hello world");
}

TEST(Undo, ReplacedItemsKeepTheirSuccessorWhenCut) {
  Fixture f;
  f.type(0, "hello");
  f.now += 1000;
  ASSERT_EQ(*f.undo->undo(), true);
  ASSERT_EQ(*f.undo->redo(), true);
  ASSERT_EQ(f.text(), "hello");
  // The first "hello" (clocks 0-4) is deleted and replaced by the one that
  // starts at clock 5. A peer anchors an item inside it, cutting it at 2.
  f.edit(
      [](WriteTransaction& t) {
        Branch* text = get_or_insert_text(t, "t").branch();
        velmora::crdt::testing::integrate_remote(t, {7, 0}, ItemId{1, 1}, std::nullopt, text, Content::string("X"));
      },
      "peer");
  auto r = f.doc.transact();
  BlockStore& s = r->store_mut();
  Item* left = s.find_item({1, 0});
  Item* right = s.find_item({1, 2});
  ASSERT_NE(left, right);
  EXPECT_EQ(s.replacement_of(left), OptionalId(ItemId{1, 5}));
  EXPECT_EQ(s.replacement_of(right), OptionalId(ItemId{1, 7}));
  EXPECT_FALSE(s.replacement_of(s.find_item({1, 5})));
}

TEST(Undo, RemoteEditsAreNotCapturedAndKeepRedo) {
  Fixture f;
  f.type(0, "ab");
  ASSERT_TRUE(*f.undo->undo());
  EXPECT_EQ(f.undo->redo_stack().size(), 1u);
  f.edit([](WriteTransaction& t) { get_or_insert_map(t, "m").insert_str(t, "k", "remote"); }, "pptx:remote");
  EXPECT_EQ(f.undo->undo_stack().size(), 0u);
  EXPECT_EQ(f.undo->redo_stack().size(), 1u);
  // A transaction without origin is not captured either (two origins tracked).
  f.edit([](WriteTransaction& t) { get_or_insert_map(t, "m").insert_str(t, "k", "none"); }, std::string());
  {
    auto txn = f.doc.transact_mut();
    get_or_insert_map(*txn, "m").insert_str(*txn, "k2", "x");
  }
  EXPECT_EQ(f.undo->undo_stack().size(), 0u);
  // A local edit after the undo clears the redo stack.
  f.type(0, "c");
  EXPECT_EQ(f.undo->redo_stack().size(), 0u);
  EXPECT_FALSE(*f.undo->redo());
}

TEST(Undo, CreatedAndDeletedInOneItemIsNotRecreated) {
  Fixture f;
  f.type(0, "ab");
  f.edit([](WriteTransaction& t) { get_or_insert_text(t, "t").remove_range(t, 0, 2); });
  EXPECT_EQ(f.undo->undo_stack().size(), 1u);
  EXPECT_FALSE(*f.undo->undo());  // nothing left to change
  EXPECT_EQ(f.text(), "");
}

TEST(Undo, MapEntriesAndConflictingRedo) {
  Fixture f;
  f.edit([](WriteTransaction& t) { get_or_insert_map(t, "m").insert_str(t, "k", "one"); });
  f.now += 1000;
  f.edit([](WriteTransaction& t) { get_or_insert_map(t, "m").insert_str(t, "k", "two"); });
  ASSERT_TRUE(*f.undo->undo());
  {
    auto txn = f.doc.transact_mut();
    EXPECT_EQ(get_or_insert_map(*txn, "m").get("k")->value.as_string(), "one");
  }
  // Another client sets the key meanwhile: redoing "two" would overwrite it.
  Document peer(DocumentOptions::with_client(9));
  {
    auto state = [&] {
      auto r = f.doc.transact();
      return encode_state_as_update_v1(r->store(), {});
    }();
    auto txn = peer.transact_mut();
    ASSERT_TRUE(integrate_update(*txn, *decode_update_v1(state)));
  }
  {
    auto txn = peer.transact_mut();
    get_or_insert_map(*txn, "m").insert_str(*txn, "k", "peer");
  }
  {
    std::vector<std::uint8_t> diff;
    {
      auto r = peer.transact();
      diff = encode_state_as_update_v1(r->store(), {});
    }
    auto txn = f.doc.transact_mut(std::string("pptx:remote"));
    ASSERT_TRUE(integrate_update(*txn, *decode_update_v1(diff)));
  }
  EXPECT_FALSE(*f.undo->redo());
  auto txn = f.doc.transact_mut();
  EXPECT_EQ(get_or_insert_map(*txn, "m").get("k")->value.as_string(), "peer");
}

TEST(Undo, UndoWhileATransactionIsOpenIsAnError) {
  Fixture f;
  f.type(0, "a");
  auto txn = f.doc.transact_mut();
  auto r = f.undo->undo();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Lock);
  txn->end();
  EXPECT_TRUE(*f.undo->undo());
}

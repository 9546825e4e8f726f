// The undo manager: capture, grouping by time, undo and redo.
#include "crdt/undo.hpp"

#include <gtest/gtest.h>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "random_edits.hpp"
#include "reading.hpp"
#include "remote.hpp"

using namespace velmora::crdt;
using namespace velmora::crdt::testing;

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

namespace {

using velmora::crdt::testing::read_roots;
using velmora::crdt::testing::Root;

const std::vector<Root> kRecordRoots = {{"m", SharedValue::Kind::Map}, {"a", SharedValue::Kind::Array}};

// A map entry's nested type, found by key.
Branch* child(Branch* map, const std::string& key) {
  auto v = SharedMap(map).get(key);
  return v ? v->branch : nullptr;
}

Branch* root_map(WriteTransaction& t) { return get_or_insert_map(t, "m").branch(); }

// The record "r" of the root map, its field map "fill" and its text "t";
// and a record in the root array.
void make_records(WriteTransaction& t) {
  auto r = *SharedMap(root_map(t)).insert_new_map(t, "r");
  (void)r.insert_number(t, "x", 1);
  (void)r.insert_number(t, "y", 2);
  auto fill = *r.insert_new_map(t, "fill");
  (void)fill.insert_str(t, "color", "red");
  (void)r.insert_new_text(t, "t", std::string("hello"));
  auto a = get_or_insert_array(t, "a");
  (void)a.insert(t, 0, PrelimValue::new_map({{"x", PrelimValue::of(AnyValue::number(5))}}));
}

using Edit = std::function<void(WriteTransaction&)>;

void set_x(WriteTransaction& t) { (void)SharedMap(child(root_map(t), "r")).insert_number(t, "x", 4000); }
void set_color(WriteTransaction& t) {
  (void)SharedMap(child(child(root_map(t), "r"), "fill")).insert_str(t, "color", "blue");
}
void type_in_record(WriteTransaction& t) { (void)SharedText(child(child(root_map(t), "r"), "t")).insert(t, 2, "X"); }
void remove_record(WriteTransaction& t) { (void)SharedMap(root_map(t)).remove(t, "r"); }
void replace_record(WriteTransaction& t) {
  auto r = *SharedMap(root_map(t)).insert_new_map(t, "r");
  (void)r.insert_number(t, "x", 9);
}
void remove_fill(WriteTransaction& t) { (void)SharedMap(child(root_map(t), "r")).remove(t, "fill"); }
void set_in_array_record(WriteTransaction& t) {
  auto a = get_or_insert_array(t, "a");
  (void)SharedMap(a.to_vector().at(0).branch).insert_number(t, "x", 6);
}
void remove_array_record(WriteTransaction& t) { (void)get_or_insert_array(t, "a").remove_at(t, 0); }

StateVector state_vector(const Document& doc) {
  auto r = doc.transact();
  return r->store().state_vector();
}

void receive(Document& doc, const std::vector<std::uint8_t>& bytes) {
  auto u = decode_update_v1(bytes);
  ASSERT_TRUE(u) << u.error();
  auto txn = doc.transact_mut(std::string("pptx:remote"));
  ASSERT_TRUE(integrate_update(*txn, std::move(*u)));
}

}  // namespace

// Records whose entries are changed and that are then removed or replaced,
// and entries of records nested in them, undone and redone over and over:
// after every step the document reads as it did at that point of its
// history, a document built from its full state reads the same, and so does
// a peer that receives each step's diff.
TEST(Undo, RecreatedRecordsTravelAsTheyRead) {
  struct Case {
    const char* name;
    // Each inner list is one undo step (its edits within the capture timeout).
    std::vector<std::vector<Edit>> steps;
  };
  const std::vector<Case> cases = {
      {"set a field, remove the record", {{set_x, remove_record}}},
      {"set a field, remove the record, one step each", {{set_x}, {remove_record}}},
      {"set a nested field, remove the record", {{set_color, remove_record}}},
      {"set a nested field, remove its map", {{set_color, set_x, remove_fill}}},
      {"type in a record's text, remove the record", {{type_in_record}, {remove_record}}},
      {"set a field, replace the record", {{set_x, replace_record}}},
      {"replace a record, then remove its successor", {{replace_record}, {set_x, remove_record}}},
      {"set a field of an array's record, remove it", {{set_in_array_record, remove_array_record}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc(DocumentOptions::with_client(1));
    std::uint64_t now = 1000;
    {
      auto txn = doc.transact_mut(std::string("pptx:system"));
      make_records(*txn);
    }
    Branch* m;
    Branch* a;
    {
      auto txn = doc.transact_mut();
      m = get_or_insert_map(*txn, "m").branch();
      a = get_or_insert_array(*txn, "a").branch();
    }
    UndoOptions o;
    o.tracked_origins = {kUndoOrigin};
    o.clock = [&now] { return now; };
    auto undo = std::move(*UndoManager::create(doc, {m, a}, std::move(o)));
    Document peer(DocumentOptions::with_client(2));
    receive(peer, velmora::crdt::testing::state_of(doc));

    // What the document reads before each step and after the last.
    std::vector<std::string> history = {read_roots(doc, kRecordRoots)};
    for (const auto& step : c.steps) {
      now += 1000;
      for (const auto& edit : step) {
        auto txn = doc.transact_mut(kUndoOrigin);
        edit(*txn);
        now += 10;
      }
      history.push_back(read_roots(doc, kRecordRoots));
      receive(peer, diff_since(doc, state_vector(peer)));
      ASSERT_NE(history.back(), history[history.size() - 2]);
    }
    ASSERT_EQ(undo->undo_stack().size(), c.steps.size());

    std::size_t at = c.steps.size();
    auto check = [&](const char* what) {
      SCOPED_TRACE(std::string(what) + " to " + std::to_string(at));
      const std::string reads = read_roots(doc, kRecordRoots);
      EXPECT_EQ(reads, history[at]);
      Document fresh(DocumentOptions::with_client(3));
      receive(fresh, velmora::crdt::testing::state_of(doc));
      EXPECT_EQ(read_roots(fresh, kRecordRoots), reads);
      EXPECT_EQ(read_roots(peer, kRecordRoots), reads);
    };
    auto step = [&](bool back) {
      StateVector before = state_vector(doc);
      ASSERT_TRUE(*(back ? undo->undo() : undo->redo()));
      at = back ? at - 1 : at + 1;
      receive(peer, diff_since(doc, before));
      check(back ? "undo" : "redo");
    };
    for (int round = 0; round < 2; ++round) {
      for (std::size_t k = 0; k < c.steps.size(); ++k) step(true);
      for (std::size_t k = 0; k < c.steps.size(); ++k) step(false);
    }
  }
}

// An entry the manager keeps, inside a record whose own keep was cleared and
// which a peer then removes: the record and its field map are collected
// while the entry stays. The whole state still names the entry's parent by
// the collected map's id, and a document built from it holds the same.
TEST(Undo, KeptEntryOfACollectedRecordEncodesItsParent) {
  Document doc(DocumentOptions::with_client(1));
  std::uint64_t now = 1000;
  Branch* m;
  {
    auto txn = doc.transact_mut(std::string("pptx:system"));
    m = get_or_insert_map(*txn, "m").branch();
    auto r = *SharedMap(m).insert_new_map(*txn, "r");
    auto fill = *r.insert_new_map(*txn, "fill");
    (void)fill.insert_str(*txn, "a", "1");
  }
  UndoOptions o;
  o.tracked_origins = {kUndoOrigin};
  o.clock = [&now] { return now; };
  auto undo = std::move(*UndoManager::create(doc, {m}, std::move(o)));
  auto edit = [&](const Edit& fn, std::string origin = kUndoOrigin) {
    now += 1000;
    auto txn = doc.transact_mut(origin);
    fn(*txn);
  };
  auto fill = [](WriteTransaction& t) { return SharedMap(child(child(root_map(t), "r"), "fill")); };
  // The removal of "a" keeps it, and its map and record with it.
  edit([&](WriteTransaction& t) { (void)fill(t).remove(t, "a"); });
  edit([&](WriteTransaction& t) { (void)fill(t).insert_str(t, "b", "2"); });
  ASSERT_TRUE(*undo->undo());
  // A new edit drops the redo of "b", clearing the keep of "b" and of the
  // map and record above it; "a" stays kept for the first undo.
  edit([](WriteTransaction& t) { (void)SharedMap(root_map(t)).insert_str(t, "z", "3"); });
  edit(remove_record, "peer");
  Document fresh(DocumentOptions::with_client(3));
  receive(fresh, velmora::crdt::testing::state_of(doc));
  EXPECT_EQ(read_roots(fresh, kRecordRoots), read_roots(doc, kRecordRoots));
  auto r = fresh.transact();
  EXPECT_FALSE(r->store().pending_update);
  EXPECT_TRUE(r->store().state_vector() == state_vector(doc));
}

namespace {

// An undo manager over the root map "m", tracking kUndoOrigin, on the clock `now`.
std::unique_ptr<UndoManager> records_undo(Document& doc, std::uint64_t& now) {
  Branch* m;
  {
    auto txn = doc.transact_mut();
    m = get_or_insert_map(*txn, "m").branch();
  }
  UndoOptions o;
  o.tracked_origins = {kUndoOrigin};
  o.clock = [&now] { return now; };
  return std::move(*UndoManager::create(doc, {m}, std::move(o)));
}

}  // namespace

// A record's text that an earlier undo already mended (characters deleted and
// re-created beside their old, deleted items), edited again, then removed
// with its record: the undo of the removal brings the text back in its order,
// and so does a document built from the full state. The old, deleted items
// still lie in the removed text, the re-created ones beside them: a
// neighbour's search must not take such an old item for the place of its
// successor. The text's author's
// client id lies on either side of the undoing replica's.
TEST(Undo, RecreatedRecordKeepsTheOrderOfTextMendedBefore) {
  struct Case {
    const char* name;
    std::uint32_t at;      // where the new character goes
    const char* expected;  // the text each undo of the removal brings back
  };
  const std::vector<Case> cases = {
      {"between two re-created characters", 4, "hellXo."},
      {"before the re-created characters", 3, "helXlo."},
      {"after the re-created characters", 5, "helloX."},
  };
  for (ClientId author : {ClientId{2}, ClientId{9}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", author " + std::to_string(author));
      Document origin(DocumentOptions::with_client(author));
      {
        auto txn = origin.transact_mut(std::string("pptx:system"));
        (void)SharedMap(root_map(*txn)).insert_new_map(*txn, "r")->insert_new_text(*txn, "t", std::string("hello."));
      }
      Document doc(DocumentOptions::with_client(5));
      receive(doc, velmora::crdt::testing::state_of(origin));
      std::uint64_t now = 1000;
      auto undo = records_undo(doc, now);
      auto edit = [&](const Edit& fn) {
        now += 1000;
        auto txn = doc.transact_mut(kUndoOrigin);
        fn(*txn);
      };
      auto text = [](WriteTransaction& t) { return SharedText(child(child(root_map(t), "r"), "t")); };
      edit([&](WriteTransaction& t) { (void)text(t).remove_range(t, 3, 2); });
      ASSERT_TRUE(*undo->undo());
      edit([&](WriteTransaction& t) { (void)text(t).insert(t, c.at, "X"); });
      const std::string before = read_roots(doc, kRecordRoots);
      ASSERT_NE(before.find(c.expected), std::string::npos) << before;
      edit(remove_record);
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(*undo->undo());
        EXPECT_EQ(read_roots(doc, kRecordRoots), before);
        Document fresh(DocumentOptions::with_client(3));
        receive(fresh, velmora::crdt::testing::state_of(doc));
        EXPECT_EQ(read_roots(fresh, kRecordRoots), before);
        ASSERT_TRUE(*undo->redo());
      }
    }
  }
}

// A record this replica edits, and then removes in a step during which a
// peer's concurrent replacement of the record arrives and is removed too: the
// undo of that step deletes both values of the key, and brings back the later
// one (the value the key held when the step ended), whole, whatever the order
// of the three clients' ids. The earlier value's text, with the character this
// replica typed into it, stays deleted: it must not come back as an empty
// record over the later one.
TEST(Undo, StepThatRemovedTwoValuesOfAKeyBringsBackTheLaterOne) {
  struct Case {
    ClientId first;   // writes the record
    ClientId second;  // replaces it concurrently
  };
  for (const Case& c : std::vector<Case>{{1, 2}, {1, 9}, {9, 2}, {8, 9}}) {
    SCOPED_TRACE("first " + std::to_string(c.first) + ", second " + std::to_string(c.second));
    Document first(DocumentOptions::with_client(c.first));
    {
      auto txn = first.transact_mut(std::string("pptx:system"));
      (void)SharedMap(root_map(*txn)).insert_new_map(*txn, "r")->insert_new_text(*txn, "t", std::string("ab"));
    }
    Document second(DocumentOptions::with_client(c.second));
    receive(second, velmora::crdt::testing::state_of(first));
    {
      auto txn = second.transact_mut(std::string("pptx:system"));
      (void)SharedMap(root_map(*txn)).insert_new_map(*txn, "r")->insert_new_text(*txn, "t", std::string("cd"));
    }
    Document doc(DocumentOptions::with_client(5));
    receive(doc, velmora::crdt::testing::state_of(first));
    std::uint64_t now = 1000;
    auto undo = records_undo(doc, now);
    {
      auto txn = doc.transact_mut(kUndoOrigin);
      (void)SharedText(child(child(root_map(*txn), "r"), "t")).insert(*txn, 1, "x");
    }
    undo->reset();
    {
      auto txn = doc.transact_mut(kUndoOrigin);
      remove_record(*txn);
    }
    receive(doc, velmora::crdt::testing::state_of(second));
    const std::string replaced = read_roots(doc, kRecordRoots);
    ASSERT_NE(replaced.find("cd"), std::string::npos) << replaced;
    {
      auto txn = doc.transact_mut(kUndoOrigin);
      remove_record(*txn);
    }
    ASSERT_EQ(undo->undo_stack().size(), 2u);
    ASSERT_TRUE(*undo->undo());
    EXPECT_EQ(read_roots(doc, kRecordRoots), replaced);
    Document fresh(DocumentOptions::with_client(3));
    receive(fresh, velmora::crdt::testing::state_of(doc));
    EXPECT_EQ(read_roots(fresh, kRecordRoots), replaced);
  }
}

// The commit: merging, garbage collection, formatting cleanup and observers.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "crdt/crdt.hpp"
#include "remote.hpp"

using namespace velmora::crdt;
using velmora::crdt::testing::integrate_remote;

namespace {

using velmora::crdt::testing::new_doc;

// The live format marks and strings of a text, in sequence order.
std::string live_layout(const Branch* b) {
  std::string s;
  for (Item* i = b->start; i; i = i->right) {
    if (i->deleted()) continue;
    if (!s.empty()) s += "|";
    if (i->content.kind == ContentKind::String)
      s += i->content.text;
    else if (i->content.kind == ContentKind::Format)
      s += *i->content.key() + "=" + any_to_json(i->content.value());
    else
      s += "#";
  }
  return s;
}

AttributeMap bold(bool v) { return {{"bold", AnyValue::boolean(v)}}; }
Content format_item(const char* key, AnyValue v) { return Content::format(make_shared_string(key), std::move(v)); }

}  // namespace

TEST(Merging, TypedRunsBecomeOneItem) {
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.insert(*txn, 0, "a");
    t.insert(*txn, 1, "b");
  }
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.insert(*txn, 2, "\xF0\x9F\x98\x80");
  }
  auto r = doc.transact();
  const auto& list = r->store().clients.at(1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].item->content.text, "ab\xF0\x9F\x98\x80");
  EXPECT_EQ(list[0].item->len, 4u);
}

TEST(Merging, DeletedRunsMergeAndDifferentClientsNever) {
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.insert(*txn, 0, "hello");
    integrate_remote(*txn, {2, 0}, std::nullopt, ItemId{1, 0}, t.branch(), Content::string("X"));
  }
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.remove_range(*txn, 2, 2);  // "el" of "Xhello"
  }
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.remove_range(*txn, 2, 2);  // "lo" continues the deleted "el"
    EXPECT_EQ(t.to_string(), "Xh");
  }
  auto r = doc.transact();
  const auto& list = r->store().clients.at(1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].item->deleted());
  EXPECT_TRUE(list[1].item->deleted());
  EXPECT_EQ(list[1].item->content.kind, ContentKind::Deleted);
  EXPECT_EQ(list[1].item->len, 4u);
  EXPECT_FALSE(list[1].item->countable());
  EXPECT_EQ(r->store().clients.at(2).size(), 1u);
}

TEST(GarbageCollection, NestedContentBecomesGcRanges) {
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    auto rec = m.insert_new_map(*txn, "rec");  // clock 0
    rec->insert_str(*txn, "a", "1");           // clock 1
    rec->insert_str(*txn, "b", "2");           // clock 2
  }
  {
    auto txn = doc.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    EXPECT_TRUE(m.remove(*txn, "rec"));
  }
  auto r = doc.transact();
  const auto& list = r->store().clients.at(1);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_TRUE(list[0].is_item());
  EXPECT_EQ(list[0].item->content.kind, ContentKind::Deleted);
  EXPECT_EQ(list[1].kind(), Block::Kind::GC);
  EXPECT_EQ(list[1].clock(), 1u);
  EXPECT_EQ(list[1].len(), 2u);
  auto ds = delete_set_from_store(r->store());
  EXPECT_EQ(ds.find(1)->ranges(), (std::vector<IdRange>{{0, 3}}));
}

TEST(GarbageCollection, KeptItemsAndSkipGc) {
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    auto rec = m.insert_new_map(*txn, "rec");
    rec->insert_str(*txn, "a", "1");
  }
  {
    auto txn = doc.transact_mut();
    auto m = get_or_insert_map(*txn, "m");
    txn->store().clients.at(1)[0].item->flags |= kKeep;
    m.remove(*txn, "rec");
  }
  {
    auto r = doc.transact();
    const auto& list = r->store().clients.at(1);
    EXPECT_EQ(list[0].item->content.kind, ContentKind::NestedType);
    ASSERT_TRUE(list[1].is_item());
    EXPECT_EQ(list[1].item->content.kind, ContentKind::Deleted);
  }

  DocumentOptions o = DocumentOptions::with_client(1);
  o.skip_gc = true;
  Document keep(o);
  {
    auto txn = keep.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "abc");
  }
  {
    auto txn = keep.transact_mut();
    get_or_insert_text(*txn, "t").remove_range(*txn, 0, 3);
  }
  auto r = keep.transact();
  const auto& list = r->store().clients.at(1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].item->content.text, "abc");
  EXPECT_TRUE(list[0].item->deleted());
}

TEST(Merging, MergedMapValueMovesTheEntry) {
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto a = get_or_insert_array(*txn, "a");
    a.push_back_str(*txn, "x");
    a.push_back_str(*txn, "y");
    EXPECT_EQ(txn->store().clients.at(1).size(), 2u);
  }
  auto r = doc.transact();
  EXPECT_EQ(r->store().clients.at(1).size(), 1u);
}

struct CleanupCase {
  const char* name;
  std::function<void(WriteTransaction&, SharedText&)> remote;
  const char* expected;
};

TEST(FormattingCleanup, RemoteChangesLeaveOnlyEffectiveMarks) {
  std::vector<CleanupCase> cases{
      {"overwritten before any text",
       [](WriteTransaction& txn, SharedText& t) {
         // bold=true, bold=false, text at the start of the text.
         integrate_remote(txn, {9, 0}, std::nullopt, ItemId{1, 0}, t.branch(),
                          format_item("bold", AnyValue::boolean(true)));
         integrate_remote(txn, {9, 1}, ItemId{9, 0}, ItemId{1, 0}, t.branch(),
                          format_item("bold", AnyValue::boolean(false)));
         integrate_remote(txn, {9, 2}, ItemId{9, 1}, ItemId{1, 0}, t.branch(), Content::string("N"));
       },
       "bold=false|N|x|italic=true|yy|italic=null"},
      {"null where nothing is in force",
       [](WriteTransaction& txn, SharedText& t) {
         integrate_remote(txn, {9, 0}, std::nullopt, ItemId{1, 0}, t.branch(), format_item("bold", AnyValue::null()));
       },
       "x|italic=true|yy|italic=null"},
  };
  for (const auto& c : cases) {
    auto doc = new_doc(1);
    {
      auto txn = doc.transact_mut();
      auto t = get_or_insert_text(*txn, "t");
      t.insert(*txn, 0, "x");
      t.insert_with_attributes(*txn, 1, "yy", {{"italic", AnyValue::boolean(true)}});
    }
    {
      auto txn = doc.transact_mut(std::string("pptx:remote"));
      auto t = get_or_insert_text(*txn, "t");
      c.remote(*txn, t);
    }
    auto r = doc.transact();
    EXPECT_EQ(live_layout(r->store().get_root("t")), c.expected) << c.name;
  }
}

TEST(FormattingCleanup, DeletedTextBetweenEqualMarks) {
  // x | italic=true | z | italic=true | yy; a peer deletes z: only the right
  // mark of the gap survives.
  auto doc = new_doc(1);
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    t.insert(*txn, 0, "x");
    integrate_remote(*txn, {5, 0}, ItemId{1, 0}, std::nullopt, t.branch(),
                     format_item("italic", AnyValue::boolean(true)));
    integrate_remote(*txn, {5, 1}, ItemId{5, 0}, std::nullopt, t.branch(), Content::string("z"));
    integrate_remote(*txn, {5, 2}, ItemId{5, 1}, std::nullopt, t.branch(),
                     format_item("italic", AnyValue::boolean(true)));
    integrate_remote(*txn, {5, 3}, ItemId{5, 2}, std::nullopt, t.branch(), Content::string("yy"));
    txn->local = true;  // set up as local content
  }
  {
    auto txn = doc.transact_mut(std::string("pptx:remote"));
    txn->local = false;
    delete_item(*txn, txn->store().find_item({5, 1}));
  }
  auto r = doc.transact();
  EXPECT_EQ(live_layout(r->store().get_root("t")), "x|italic=true|yy");
}

TEST(FormattingCleanup, NotForLocalEditsOrWithoutTheOption) {
  DocumentOptions o = DocumentOptions::with_client(1);
  o.cleanup_formatting = false;
  Document doc(o);
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "x");
  }
  {
    auto txn = doc.transact_mut();
    auto t = get_or_insert_text(*txn, "t");
    integrate_remote(*txn, {9, 0}, std::nullopt, ItemId{1, 0}, t.branch(), format_item("bold", AnyValue::null()));
  }
  auto r = doc.transact();
  EXPECT_EQ(live_layout(r->store().get_root("t")), "bold=null|x");

  // A local transaction formatting text never runs the cleanup.
  auto local = new_doc(1);
  auto txn = local.transact_mut();
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0, "abc");
  t.format(*txn, 0, 3, bold(true));
  txn->commit();
  EXPECT_FALSE(txn->needs_formatting_cleanup);
  EXPECT_TRUE(txn->cleanup_set.empty());
}

TEST(Observers, SubscribeNeedsNoOpenTransaction) {
  auto doc = new_doc(1);
  {
    auto r = doc.transact();
    auto sub = doc.observe_after_transaction([](WriteTransaction&) {});
    ASSERT_FALSE(sub);
    EXPECT_EQ(sub.error().message, "Failed to acquire read-write transaction. Drop other transactions and retry.");
  }
  {
    auto w = doc.transact_mut();
    EXPECT_FALSE(doc.observe_after_transaction([](WriteTransaction&) {}));
    EXPECT_EQ(w->store().events, nullptr);  // nothing was created
  }
  EXPECT_TRUE(doc.observe_after_transaction([](WriteTransaction&) {}));
}

TEST(Observers, ChangeCounterAndDeferredRemoval) {
  auto doc = new_doc(1);
  int changes = 0;
  auto sub = doc.observe_after_transaction([&](WriteTransaction& txn) {
    if (txn.changed_something()) ++changes;
  });
  ASSERT_TRUE(sub);
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "ab");
  }
  EXPECT_EQ(changes, 1);
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").remove_range(*txn, 0, 1);
  }
  EXPECT_EQ(changes, 2);
  {
    auto txn = doc.transact_mut();
  }
  EXPECT_EQ(changes, 2);
  sub->release();
  {
    auto txn = doc.transact_mut();
    get_or_insert_text(*txn, "t").insert(*txn, 0, "c");
  }
  EXPECT_EQ(changes, 2);

  // Subscribing twice under one key keeps the second callback.
  int first = 0, second = 0;
  ASSERT_TRUE(doc.observe_after_transaction_keyed("k", [&](WriteTransaction&) { ++first; }));
  ASSERT_TRUE(doc.observe_after_transaction_keyed("k", [&](WriteTransaction&) { ++second; }));
  {
    auto txn = doc.transact_mut();
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(Observers, DeepEventsWalkToTheRoot) {
  auto doc = new_doc(1);
  Branch* r_branch;
  Branch* a_branch;
  Branch* b_branch;
  {
    auto txn = doc.transact_mut();
    auto r = get_or_insert_map(*txn, "r");
    auto a = r.insert_new_map(*txn, "a");
    auto b = a->insert_new_map(*txn, "b");
    r_branch = r.branch();
    a_branch = a->branch();
    b_branch = b->branch();
  }
  std::vector<std::size_t> path_lengths;
  r_branch->observers = std::make_unique<BranchObservers>();
  r_branch->observers->deep.subscribe("d", [&](WriteTransaction&, const std::vector<const Event*>& events) {
    for (const Event* e : events) path_lengths.push_back(e->path().size());
  });
  auto txn = doc.transact_mut();
  SharedMap(b_branch).insert_str(*txn, "k", "v");
  SharedMap(a_branch).insert_str(*txn, "k", "v");
  txn->commit();
  EXPECT_EQ(path_lengths, (std::vector<std::size_t>{1, 2}));
  std::vector<Branch*> chain(txn->changed_parent_types.begin(), txn->changed_parent_types.end());
  EXPECT_EQ(chain.size(), 5u);  // b, a, r for b's event; a, r for a's
}

// The runs of deleted ids around a transaction's deletions are exactly the
// ranges of the store's whole delete set that hold one of them: a replica
// takes a writer's edits as remote updates (its deletions leave stretches
// inside live items), sometimes with a deletion of its own, and after each
// commit the two are compared.
TEST(DeletedRuns, AreTheWholeDeleteSetRangesATransactionTouched) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t below) {
      return below ? std::uniform_int_distribution<std::uint32_t>(0, below - 1)(rng) : 0u;
    };
    auto writer = new_doc(1);
    auto replica = new_doc(5);
    for (int step = 0; step < 30; ++step) {
      {
        auto txn = writer.transact_mut();
        auto t = get_or_insert_text(*txn, "t");
        const std::uint32_t len = t.len();
        if (len < 8 || pick(3) == 0)
          ASSERT_TRUE(t.insert(*txn, pick(len + 1), std::string(1 + pick(6), static_cast<char>('a' + pick(26)))));
        else if (pick(6) == 0)
          ASSERT_TRUE(t.format(*txn, pick(len), 1 + pick(3), bold(true)));
        else {
          const std::uint32_t at = pick(len - 1);
          ASSERT_TRUE(t.remove_range(*txn, at, 1 + pick(std::min<std::uint32_t>(4, len - at))));
        }
      }
      auto txn = replica.transact_mut();
      if (pick(4) == 0) {
        auto t = get_or_insert_text(*txn, "t");
        if (t.len() > 2) {
          ASSERT_TRUE(t.remove_range(*txn, pick(t.len() - 1), 1));
        }
      } else {
        auto w = writer.transact();
        auto update = decode_update_v1(encode_diff_v1(w->store(), txn->store().state_vector()));
        ASSERT_TRUE(update);
        ASSERT_TRUE(integrate_update(*txn, std::move(*update)));
      }
      txn->commit();
      const DeleteSet whole = delete_set_from_store(txn->store());
      std::map<ClientId, std::vector<IdRange>> expected, runs;
      for (const auto& [client, ranges] : whole.clients()) {
        const IdRanges* touched = txn->delete_set.find(client);
        for (const IdRange& r : ranges.ranges()) {
          if (!touched) continue;
          for (const IdRange& d : touched->ranges())
            if (d.start < r.end && r.start < d.end) {
              expected[client].push_back(r);
              break;
            }
        }
      }
      const DeleteSet around = deleted_runs_around(txn->store(), txn->delete_set);
      for (const auto& [client, ranges] : around.clients()) runs[client] = ranges.ranges();
      ASSERT_EQ(runs, expected) << "step " << step;
    }
  }
}

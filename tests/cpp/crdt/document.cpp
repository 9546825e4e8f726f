// Documents, the block store, id sets, transactions and the store lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crdt/crdt.hpp"

using namespace velmora::crdt;

TEST(Guid, Layout) {
  EXPECT_EQ(new_guid_v4_text(0, 0), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(new_guid_v4_text(~0ULL, ~0ULL), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  auto g = DocumentOptions::with_client(1).guid;
  EXPECT_EQ(g.size(), 36u);
  EXPECT_EQ(g[14], '4');
}

TEST(Options, FromNestedDocumentValue) {
  auto o = options_from_any(
      "g", AnyValue::map({{"encoding", AnyValue::number(1)}, {"shouldLoad", AnyValue::boolean(true)}}));
  EXPECT_EQ(o.offset_kind, OffsetKind::Utf16);
  EXPECT_FALSE(o.should_load);
  EXPECT_EQ(options_from_any("g", AnyValue::map({})).offset_kind, OffsetKind::Utf8);
  auto u = options_from_any("g", AnyValue::map({{"encoding", AnyValue::bigint(1)},
                                                {"gc", AnyValue::boolean(false)},
                                                {"autoLoad", AnyValue::boolean(true)}}));
  EXPECT_EQ(u.offset_kind, OffsetKind::Utf8);
  EXPECT_TRUE(u.skip_gc);
  EXPECT_TRUE(u.should_load);
  // The value form and back.
  DocumentOptions d = DocumentOptions::with_client(3);
  d.collection_id = "c";
  auto back = options_from_any(d.guid, options_to_any(d));
  EXPECT_EQ(back.collection_id, std::optional<std::string>("c"));
  EXPECT_EQ(back.offset_kind, OffsetKind::Utf16);
}

TEST(BlockIndex, GuessThenBisect) {
  BlockList list{Block::gc(0, 5), Block::gc(5, 2), Block::gc(7, 13)};
  EXPECT_EQ(find_block_index(list, 19), 2);
  EXPECT_EQ(find_block_index(list, 7), 2);
  EXPECT_EQ(find_block_index(list, 0), 0);
  EXPECT_EQ(find_block_index(list, 6), 1);
  EXPECT_EQ(find_block_index(list, 20), -1);
  BlockList single{Block::gc(0, 1)};
  EXPECT_EQ(find_block_index(single, 3), -1);
  EXPECT_EQ(find_block_index(single, 0), 0);
}

// A run of blocks keeps one block inline and moves to the heap at the
// second: every operation reads the same as a vector through both forms,
// and through a front consumed by pop_front.
TEST(BlockRuns, ReadLikeAVectorInlineAndOnTheHeap) {
  std::uint64_t seed = 7;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  auto same = [](const BlockRun& run, const std::vector<Block>& model) {
    if (run.size() != model.size() || run.empty() != model.empty()) return false;
    for (std::size_t i = 0; i < model.size(); ++i)
      if (run[i].item != model[i].item || run[i].clock() != model[i].clock() || run[i].len() != model[i].len())
        return false;
    return true;
  };
  BlockRun run;
  std::vector<Block> model;
  for (int step = 0; step < 4'000; ++step) {
    const std::uint32_t op = next() % 6, c = next() % 1'000;
    const Block b = next() % 2 ? Block::gc(c, 1 + c % 7) : Block::skip(c, 1 + c % 5);
    const std::size_t at = model.empty() ? 0 : next() % (model.size() + 1);
    switch (op) {
      case 0:
        run.push_back(b);
        model.push_back(b);
        break;
      case 1:
        run.push_front(b);
        model.insert(model.begin(), b);
        break;
      case 2:
        if (!model.empty()) {
          run.pop_front();
          model.erase(model.begin());
        }
        break;
      case 3: {
        const Block* placed = run.insert(run.begin() + at, b);
        EXPECT_EQ(placed, run.begin() + at);
      }
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), b);
        break;
      case 4: {
        const std::size_t to = std::min(model.size(), at + next() % 3);
        const Block* after = run.erase(run.begin() + at, run.begin() + to);
        EXPECT_EQ(after, run.begin() + at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(to));
        break;
      }
      default:
        if (next() % 8 == 0) {
          run.clear();
          model.clear();
        }
        break;
    }
    ASSERT_TRUE(same(run, model)) << "step " << step;
    BlockRun copy = run;
    ASSERT_TRUE(same(copy, model)) << "step " << step;
    BlockRun moved = std::move(copy);
    ASSERT_TRUE(same(moved, model)) << "step " << step;
  }
}

TEST(IdSets, InsertMergesTouchingAndCoveredRanges) {
  auto ranges = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> adds) {
    IdRanges r;
    for (auto [s, e] : adds) r.insert(s, e);
    std::vector<IdRange> out = r.ranges();
    return out;
  };
  using V = std::vector<IdRange>;
  EXPECT_EQ(ranges({{5, 8}, {8, 10}}), (V{{5, 10}}));
  EXPECT_EQ(ranges({{10, 12}, {2, 4}, {4, 10}}), (V{{2, 12}}));
  EXPECT_EQ(ranges({{0, 2}, {4, 6}, {8, 10}, {1, 9}}), (V{{0, 10}}));
  EXPECT_EQ(ranges({{0, 10}, {3, 5}, {7, 7}}), (V{{0, 10}}));
  EXPECT_EQ(ranges({{20, 30}, {0, 2}, {10, 12}}), (V{{0, 2}, {10, 12}, {20, 30}}));

  DeleteSet ds;
  ds.add(1, 0, 10);
  EXPECT_TRUE(ds.contains(1, 0));
  EXPECT_FALSE(ds.contains(1, 10));
  ds.remove_range(1, 3, 2);
  EXPECT_EQ(ds.find(1)->ranges(), (V{{0, 3}, {5, 10}}));
  ds.remove_range(1, 0, 10);
  EXPECT_TRUE(ds.empty());

  DeleteSet a, b;
  a.add(1, 0, 2);
  b.add(1, 2, 2);
  b.add(2, 0, 1);
  a.merge(b);
  EXPECT_EQ(a.find(1)->ranges(), (V{{0, 4}}));
  EXPECT_EQ(a.find(2)->ranges(), (V{{0, 1}}));
}

TEST(IdSets, MergingByMoveHoldsWhatCopyingHolds) {
  // Taking over the other set's entries gives the set copying them gives,
  // whichever clients the sets share; writing the two sets as one writes
  // that set too.
  struct Range {
    ClientId client;
    std::uint32_t clock, len;
  };
  struct Case {
    const char* name;
    std::vector<Range> mine, theirs;
  };
  for (const auto& c : std::vector<Case>{
           {"into an empty set", {}, {{1, 0, 2}, {2, 0, 1}}},
           {"from an empty set", {{1, 0, 2}}, {}},
           {"no shared client", {{1, 0, 2}, {4, 3, 1}}, {{2, 0, 1}, {3, 4, 5}}},
           {"shared clients", {{1, 0, 2}, {1, 6, 2}, {3, 0, 1}}, {{1, 2, 2}, {2, 0, 1}, {3, 9, 1}}},
       }) {
    DeleteSet mine, theirs;
    for (const Range& r : c.mine) mine.add(r.client, r.clock, r.len);
    for (const Range& r : c.theirs) theirs.add(r.client, r.clock, r.len);
    DeleteSet copied = mine;
    copied.merge(theirs);
    ByteWriter joined, written;
    encode_delete_set_v1(mine, joined, &theirs);
    encode_delete_set_v1(copied, written);
    EXPECT_EQ(joined.take(), written.take()) << c.name;
    mine.merge(std::move(theirs));
    EXPECT_EQ(mine, copied) << c.name;
    EXPECT_TRUE(theirs.empty()) << c.name;
  }
}

TEST(IdSets, OneRangeAndManyBehaveAlike) {
  // A set of one range is held inline; cutting or merging moves it between
  // the forms without changing what it holds.
  using V = std::vector<IdRange>;
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> inserts, removes;
    V expected;
  };
  for (const auto& c : std::vector<Case>{
           {"cut inside", {{0, 10}}, {{3, 5}}, V{{0, 3}, {5, 10}}},
           {"cut at the start", {{0, 10}}, {{0, 4}}, V{{4, 10}}},
           {"cut at the end", {{0, 10}}, {{6, 12}}, V{{0, 6}}},
           {"cut outside", {{5, 10}}, {{0, 5}, {10, 20}}, V{{5, 10}}},
           {"cut all", {{5, 10}}, {{0, 20}}, V{}},
           {"two joined again", {{0, 2}, {4, 6}, {2, 4}}, {}, V{{0, 6}}},
           {"many back to one", {{0, 2}, {4, 6}}, {{4, 6}}, V{{0, 2}}},
           {"many to none", {{0, 2}, {4, 6}}, {{0, 6}}, V{}},
       }) {
    IdRanges r;
    for (auto [s, e] : c.inserts) r.insert(s, e);
    for (auto [s, e] : c.removes) r.remove(s, e);
    EXPECT_EQ(r.ranges(), c.expected) << c.name;
    EXPECT_EQ(r.empty(), c.expected.empty()) << c.name;
    IdRanges fresh;
    for (const auto& x : c.expected) fresh.insert(x.start, x.end);
    EXPECT_EQ(r, fresh) << c.name;
    for (std::uint32_t clock = 0; clock < 21; ++clock) {
      bool in = false;
      for (const auto& x : c.expected) in = in || (x.start <= clock && clock < x.end);
      EXPECT_EQ(r.contains(clock), in) << c.name << " " << clock;
    }
  }
  // Merging: one and one into two, two and the gap into one.
  IdRanges a, b, gap;
  a.insert(0, 2);
  b.insert(4, 6);
  a.merge(b);
  EXPECT_EQ(a.ranges(), (V{{0, 2}, {4, 6}}));
  gap.insert(2, 4);
  a.merge(gap);
  EXPECT_EQ(a.ranges(), (V{{0, 6}}));
  IdRanges none;
  none.merge(a);
  EXPECT_EQ(none, a);
}

// A transaction's log of inserted ranges reads, per client, as the delete set
// of the same ranges: in order or not, touching, overlapping or repeated,
// read once or again after more arrive.
TEST(IdSets, RangeLogReadsAsTheSetOfItsRanges) {
  std::uint64_t seed = 11;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  for (int round = 0; round < 200; ++round) {
    IdRangeLog log;
    DeleteSet model;
    const int adds = static_cast<int>(next() % 40);
    for (int i = 0; i < adds; ++i) {
      // Mostly runs that continue the previous one, as items arrive.
      const ClientId client = 1 + next() % (round % 4 + 1);
      const std::uint32_t clock = next() % 60, len = next() % 5;
      log.add(client, clock, len);
      model.add(client, clock, len);
      if (next() % 8 == 0) {
        DeleteSet read = log.to_delete_set();
        ASSERT_EQ(read, model) << "round " << round << " add " << i;
      }
    }
    EXPECT_EQ(log.empty(), model.empty());
    EXPECT_EQ(log.to_delete_set(), model) << "round " << round;
    std::vector<ClientId> order;
    log.for_each_client([&](ClientId client, const IdRangeLog::Entry* first, const IdRangeLog::Entry* last) {
      order.push_back(client);
      std::vector<IdRange> got;
      for (const auto* e = first; e != last; ++e) got.push_back({e->start, e->end});
      EXPECT_EQ(model.find(client)->ranges(), got) << "round " << round;
    });
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.size(), model.clients().size());
  }
}

// The flat set holds what the map set holds through building in any order,
// merging (dead entries included), taking clients out and putting back what
// is left of them, with room in their places or without.
TEST(IdSets, FlatSetHoldsWhatTheMapSetHolds) {
  std::uint64_t seed = 5;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  auto as_map = [](const FlatDeleteSet& set) {
    DeleteSet out;
    set.for_each_client([&](ClientId client, const IdEntry* first, const IdEntry* last) {
      for (const IdEntry* e = first; e != last; ++e) out.insert_range(client, e->start, e->end);
    });
    return out;
  };
  auto random_set = [&](DeleteSet& model) {
    std::vector<IdEntry> entries;
    const int adds = static_cast<int>(next() % 30);
    for (int i = 0; i < adds; ++i) {
      const ClientId client = 1 + next() % 6;
      const std::uint32_t clock = next() % 50, len = next() % 6;
      entries.push_back({client, clock, clock + len});
      model.add(client, clock, len);
    }
    return FlatDeleteSet::from_entries(std::move(entries));
  };
  for (int round = 0; round < 300; ++round) {
    DeleteSet model, other_model;
    FlatDeleteSet set = random_set(model);
    ASSERT_EQ(as_map(set), model) << "round " << round;
    EXPECT_EQ(set.empty(), model.empty());
    EXPECT_EQ(set.client_count(), model.clients().size());

    std::vector<ClientId> taken_clients;
    for (ClientId c = 1; c <= 6; ++c)
      if (next() % 3 == 0) taken_clients.push_back(c);
    FlatDeleteSet taken = set.take(taken_clients);
    DeleteSet taken_model;
    for (ClientId c : taken_clients) {
      if (const IdRanges* r = model.find(c)) taken_model.clients()[c] = *r;
      model.clients().erase(c);
    }
    ASSERT_EQ(as_map(taken), taken_model) << "round " << round;
    ASSERT_EQ(as_map(set), model) << "round " << round;

    // What is left of the taken clients: pieces of their ranges, at times
    // more pieces than ranges (no room in place).
    std::vector<IdEntry> left;
    taken.for_each_client([&](ClientId client, const IdEntry* first, const IdEntry* last) {
      for (const IdEntry* e = first; e != last; ++e) {
        if (next() % 3 == 0) continue;
        if (e->end - e->start >= 3 && next() % 2 == 0) {
          left.push_back({client, e->start, e->start + 1});
          left.push_back({client, e->end - 1, e->end});
        } else {
          left.push_back(*e);
        }
      }
    });
    for (const IdEntry& e : left) model.insert_range(e.client, e.start, e.end);
    set.put_back(FlatDeleteSet::from_entries(std::move(left)));
    ASSERT_EQ(as_map(set), model) << "round " << round;

    FlatDeleteSet other = random_set(other_model);
    if (next() % 2 == 0) {
      set.merge(std::move(other));
    } else {
      other.merge(std::move(set));
      set = std::move(other);
    }
    model.merge(std::move(other_model));
    ASSERT_EQ(as_map(set), model) << "round " << round;
    for (const auto& [client, ranges] : model.clients())
      EXPECT_EQ(set.ranges_of(client), std::vector<IdRange>(ranges.ranges())) << "round " << round;
  }
}

TEST(TextRuns, SlicesAndAppendsAcrossTheInlineLimit) {
  // Runs up to 12 bytes are inline, longer ones share a buffer: cutting a
  // run and joining the parts gives the bytes back whichever form each
  // part takes.
  for (std::size_t n : {1u, 11u, 12u, 13u, 24u, 40u}) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
    for (std::size_t cut = 0; cut <= n; ++cut) {
      TextRun whole(text);
      TextRun right = whole.tail(cut);
      TextRun left = whole;
      left.truncate(cut);
      EXPECT_EQ(left.view(), text.substr(0, cut)) << n << " " << cut;
      EXPECT_EQ(right.view(), text.substr(cut)) << n << " " << cut;
      left.append(right);
      EXPECT_EQ(left.view(), text) << n << " " << cut;
      // The run it was cut from still reads its own bytes.
      EXPECT_EQ(whole.view(), text) << n << " " << cut;
      EXPECT_EQ(right.view(), text.substr(cut)) << n << " " << cut;
    }
  }
  // Appending to a run whose buffer another run shares copies first.
  TextRun a(std::string(20, 'x'));
  TextRun b = a;
  a.append(TextRun(std::string("yz")));
  EXPECT_EQ(a.view(), std::string(20, 'x') + "yz");
  EXPECT_EQ(b.view(), std::string(20, 'x'));
}

TEST(StateVectors, Equality) {
  StateVector a, b;
  a.clocks = {{1, 0}};
  EXPECT_FALSE(a == b);
  a.clocks = {{1, 3}, {2, 4}};
  b.clocks = {{2, 4}, {1, 3}};
  EXPECT_TRUE(a == b);
}

TEST(Roots, KindsAndLookups) {
  Document doc(DocumentOptions::with_client(1));
  auto txn = doc.transact_mut();
  ASSERT_TRUE(txn);
  EXPECT_EQ(txn->store().get_root("m"), nullptr);
  auto m1 = get_or_insert_map(*txn, "m");
  auto m2 = get_or_insert_map(*txn, "m");
  EXPECT_EQ(m1.branch(), m2.branch());
  auto a = get_or_insert_array(*txn, "a");
  EXPECT_EQ(get_or_insert_map(*txn, "a").branch()->kind, BranchKind::Array);
  EXPECT_EQ(a.branch()->kind, BranchKind::Array);
  txn->store().get_or_create_root("u", BranchKind::Undefined);
  EXPECT_EQ(get_or_insert_map(*txn, "u").branch()->kind, BranchKind::Map);
  EXPECT_EQ(format_branch_id(*m1.branch()), "'m'");
}

TEST(Locking, NestedRequestsAreErrorsNotDeadlocks) {
  Document doc(DocumentOptions::with_client(1));
  {
    auto w = doc.transact_mut();
    ASSERT_TRUE(w);
    auto w2 = doc.transact_mut();
    ASSERT_FALSE(w2);
    EXPECT_EQ(w2.error().kind, ErrorKind::Lock);
    EXPECT_FALSE(doc.transact());
  }
  {
    auto r = doc.transact();
    ASSERT_TRUE(r);
    auto r2 = doc.transact();  // a second read on the same thread is granted
    EXPECT_TRUE(r2);
    EXPECT_FALSE(doc.transact_mut());
  }
  // Everything was released: a write works again.
  EXPECT_TRUE(doc.transact_mut());
  // Another document is independent.
  Document other(DocumentOptions::with_client(2));
  auto w = doc.transact_mut();
  EXPECT_TRUE(other.transact_mut());
}

TEST(Transactions, OriginsAndEmptyCommit) {
  Document doc(DocumentOptions::with_client(1));
  int commits = 0;
  ASSERT_TRUE(doc.observe_after_transaction_keyed("k", [&](WriteTransaction&) { ++commits; }));
  {
    auto local = doc.transact_mut_with_client_origin(0x0102030405060708ULL);
    EXPECT_EQ(*local->origin(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_NE(*local->origin(), std::string("pptx:remote"));
    local->commit();
    local->commit();
    EXPECT_EQ(commits, 1);
  }
  EXPECT_EQ(commits, 1);
  {
    auto t = doc.transact_mut(std::string("pptx:remote"));
  }
  EXPECT_EQ(commits, 2);
}

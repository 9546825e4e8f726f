// Replicas that edit concurrently and exchange updates in any order, split,
// duplicated or merged, end with the same content and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "crdt/undo.hpp"
#include "random_edits.hpp"
#include "reading.hpp"

using namespace velmora::crdt;
using namespace velmora::crdt::testing;

namespace {

// A delivery to some replica: a few of the messages sent so far in any
// order, sometimes duplicated, sometimes merged into one, sometimes with a
// partial diff of another replica's state.
// Returns the messages delivered, and gives the receiver's index when asked.
std::vector<Bytes> deliver_some(std::vector<Document>& docs, const std::vector<Bytes>& pool, Rng& rng,
                                std::size_t* receiver = nullptr) {
  std::size_t to = rng.below(docs.size());
  if (receiver) *receiver = to;
  std::vector<Bytes> batch;
  for (std::uint32_t k = rng.below(4) + 1; k > 0; --k) batch.push_back(pool[rng.below(pool.size())]);
  if (rng.below(3) == 0) {
    std::vector<Update> parts;
    for (auto& b : batch) parts.push_back(*decode_update_v1(b));
    batch = {encode_update_v1(merge_updates(std::move(parts)))};
  }
  if (rng.below(3) == 0) {
    std::size_t from = rng.below(docs.size());
    StateVector partial = vector_of(docs[to]);
    for (auto& [c, k] : partial.clocks) k = rng.below(k + 1);
    auto r = docs[from].transact();
    batch.push_back(encode_state_as_update_v1(r->store(), partial));
  }
  for (auto& b : batch) apply_or_fail(docs[to], b);
  return batch;
}

// Everybody sends everybody what they lack (formatting cleanups made while
// receiving travel in the next round).
// How many seeds a randomised test runs: CRDT_SEEDS when set, else the
// test's own count.
std::uint64_t seed_count(std::uint64_t fallback) {
  const char* set = std::getenv("CRDT_SEEDS");
  return set ? std::strtoull(set, nullptr, 10) : fallback;
}

// One undo manager per document over the roots scope_of names, tracking
// local edits and reading the shared clock.
template <typename ScopeOf>
std::vector<std::unique_ptr<UndoManager>> undo_managers(std::vector<Document>& docs, const std::uint64_t& clock,
                                                        ScopeOf scope_of) {
  std::vector<std::unique_ptr<UndoManager>> managers;
  for (auto& d : docs) {
    std::vector<Branch*> scope;
    {
      auto txn = d.transact_mut();
      scope = scope_of(*txn);
    }
    UndoOptions o;
    o.tracked_origins = {kLocal};
    o.clock = [&clock] { return clock; };
    managers.push_back(std::move(*UndoManager::create(d, scope, std::move(o))));
  }
  return managers;
}

void exchange_all(std::vector<Document>& docs) {
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < docs.size(); ++i)
      for (std::size_t j = 0; j < docs.size(); ++j) {
        if (i == j) continue;
        StateVector sv = vector_of(docs[j]);
        Bytes u;
        {
          auto r = docs[i].transact();
          u = encode_state_as_update_v1(r->store(), sv);
        }
        apply_or_fail(docs[j], u);
      }
}

// The deleted ids a document keeps (and writes into every update) are the
// ones its blocks hold: each wholly deleted block or collected run, and the
// deleted stretches inside live items.
void expect_kept_deletions_exact(const Document& doc, const std::string& where) {
  auto r = doc.transact();
  DeleteSet scanned;
  for (const auto& [client, list] : r->store().clients) {
    for (const Block& b : list) {
      if (b.is_item() ? b.item->deleted() : b.kind() == Block::Kind::GC)
        scanned.insert_range(client, b.clock(), b.end());
      if (b.is_item() && b.item->partly_deleted())
        for (const DeletedStretch& d : b.item->content.stretches())
          scanned.insert_range(client, b.clock() + d.start, b.clock() + d.end);
    }
  }
  EXPECT_TRUE(store_deleted_ids(r->store()) == scanned) << where;
}

// A replica built from a document's whole state reads what the document
// reads, and places what it places: a block that waits there waits in the
// document too, and none waits in the document that could go on.
void expect_state_reads_alike(const Document& doc, const std::string& where) {
  expect_kept_deletions_exact(doc, where);
  Bytes state;
  {
    auto r = doc.transact();
    state = encode_state_as_update_v1(r->store(), {});
  }
  Document copy(DocumentOptions::with_client(99));
  apply_or_fail(copy, state);
  EXPECT_EQ(content(copy), content(doc)) << where;
  EXPECT_TRUE(vector_of(copy) == vector_of(doc)) << where;
}

}  // namespace

// Replicas edit maps, records in them (fields set, records removed and
// replaced), arrays and text, undo and redo, and exchange some updates after
// each step: after every step each replica's whole state reads as the
// replica does, and in the end all replicas read and hold the same.
TEST(Convergence, RandomEditsAndDeliveries) {
  const std::uint64_t seeds = seed_count(150);
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    Rng rng{seed * 0x9E3779B97F4A7C15ULL};
    std::vector<Document> docs;
    for (ClientId c = 1; c <= 3; ++c) docs.emplace_back(DocumentOptions::with_client(c * 1000 + seed));
    std::uint64_t clock = 1;
    auto managers = undo_managers(docs, clock, [](WriteTransaction& txn) {
      return std::vector<Branch*>{get_or_insert_map(txn, "m").branch(), get_or_insert_array(txn, "a").branch(),
                                  get_or_insert_text(txn, "t").branch()};
    });
    std::vector<Bytes> pool;
    // Each replica's state vectors of before its steps: a replica broadcasts
    // all it holds beyond one of them, what it received from others included.
    std::vector<std::vector<StateVector>> history(docs.size());
    for (int step = 0; step < 40; ++step) {
      std::size_t who = rng.below(docs.size());
      StateVector before = vector_of(docs[who]);
      history[who].push_back(before);
      clock += 1 + rng.below(1000);
      switch (rng.below(6)) {
        case 0:
          ASSERT_TRUE(managers[who]->undo());
          break;
        case 1:
          ASSERT_TRUE(managers[who]->redo());
          break;
        default:
          random_edit(docs[who], rng);
      }
      {
        auto r = docs[who].transact();
        pool.push_back(encode_diff_v1(r->store(), before));
      }
      if (rng.below(4) == 0) {
        const std::size_t from = rng.below(docs.size());
        if (!history[from].empty()) {
          auto r = docs[from].transact();
          pool.push_back(encode_diff_v1(r->store(), history[from][rng.below(history[from].size())]));
        }
      }
      // The replica that stepped, and the one that received (when one did).
      std::vector<std::size_t> changed = {who};
      if (rng.below(3) == 0) deliver_some(docs, pool, rng, &changed.emplace_back());
      for (std::size_t i : changed)
        expect_state_reads_alike(docs[i], "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                              " replica " + std::to_string(i));
      if (HasFailure()) return;
    }
    exchange_all(docs);
    managers.clear();
    for (std::size_t i = 1; i < docs.size(); ++i) {
      ASSERT_EQ(content(docs[i]), content(docs[0])) << "seed " << seed;
      ASSERT_TRUE(vector_of(docs[i]) == vector_of(docs[0])) << "seed " << seed;
    }
    for (auto& d : docs) {
      auto r = d.transact();
      EXPECT_FALSE(r->store().pending_update) << "seed " << seed;
      EXPECT_FALSE(r->store().pending_delete_set) << "seed " << seed;
    }
  }
}

namespace {

// A text as a list of characters (each one UTF-16 unit), the plain model a
// writer's own edits are checked against.
using Chars = std::vector<std::string>;

std::string joined(const Chars& chars) {
  std::string s;
  for (const auto& c : chars) s += c;
  return s;
}

std::string shared_text_of(const Document& doc) {
  auto r = doc.transact();
  Branch* t = r->store().get_root("t");
  return t ? SharedText(t).to_string() : std::string();
}

// Letters, with an accented one now and then when `accents` is set.
Chars random_chars(Rng& rng, std::uint32_t n, bool accents) {
  Chars out;
  for (std::uint32_t i = 0; i < n; ++i)
    out.push_back(accents && rng.below(8) == 0 ? "\xC3\xA9" : std::string(1, static_cast<char>('a' + rng.below(26))));
  return out;
}

// Many short deletions spread over the text in one transaction, or a few
// characters inserted somewhere (mostly inside an item cut before), applied
// to the document and to its model alike.
void cut_or_insert(Document& doc, Chars& model, Rng& rng) {
  auto txn = doc.transact_mut(kLocal);
  auto t = get_or_insert_text(*txn, "t");
  ASSERT_EQ(t.len(), model.size());
  if (rng.below(2) == 0 || model.empty()) {
    Chars more = random_chars(rng, 1 + rng.below(3), true);
    std::uint32_t at = rng.below(model.size() + 1);
    ASSERT_TRUE(t.insert(*txn, at, joined(more)));
    model.insert(model.begin() + at, more.begin(), more.end());
    return;
  }
  for (std::uint32_t k = 5 + rng.below(40); k > 0 && !model.empty(); --k) {
    std::uint32_t at = rng.below(model.size());
    std::uint32_t n = std::min<std::uint32_t>(1 + rng.below(2), model.size() - at);
    ASSERT_TRUE(t.remove_range(*txn, at, n));
    model.erase(model.begin() + at, model.begin() + at + n);
  }
}

Bytes full_state(const Document& doc) {
  auto r = doc.transact();
  return encode_state_as_update_v1(r->store(), {});
}

// A document whose partly deleted items are cut into their pieces writes
// the same state as before.
void expect_pieces_written_alike(Document& doc, std::uint64_t seed) {
  Bytes before = full_state(doc);
  {
    auto txn = doc.transact_mut();
    txn->store().cut_all_stretches();
  }
  EXPECT_EQ(full_state(doc), before) << "seed " << seed;
}

DeleteSet deletions_of(const Document& doc) {
  auto r = doc.transact();
  return delete_set_from_store(r->store());
}

// A replica rebuilt from a document's whole state reads the same text and
// holds the same ids, deleted and not.
void expect_round_trip(const Document& doc, std::uint64_t seed) {
  expect_kept_deletions_exact(doc, "seed " + std::to_string(seed));
  Bytes state;
  {
    auto r = doc.transact();
    state = encode_state_as_update_v1(r->store(), {});
  }
  Document copy(DocumentOptions::with_client(99));
  apply_or_fail(copy, state);
  EXPECT_EQ(shared_text_of(copy), shared_text_of(doc)) << "seed " << seed;
  EXPECT_TRUE(vector_of(copy) == vector_of(doc)) << "seed " << seed;
  EXPECT_TRUE(deletions_of(copy) == deletions_of(doc)) << "seed " << seed;
}

}  // namespace

// Long text items cut in many places by short deletions, insertions inside
// the cut items, undo and redo, and round trips through the byte form: a
// writer's text follows the plain model of its own edits, a replica rebuilt
// from a state matches it, and all replicas (one keeping deleted content)
// end alike. Two readers receive every message delivered: one reads the
// root as a text (deletions inside its items stay there, uncut), the other
// as an array (deletions cut the items); they hold the same state, byte for
// byte.
TEST(Convergence, ManyCutsInLongTexts) {
  const std::uint64_t seeds = seed_count(40);
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    Rng rng{seed * 0xD1B54A32D192ED03ULL};
    std::vector<Document> docs;
    for (ClientId c = 1; c <= 3; ++c) {
      DocumentOptions o = DocumentOptions::with_client(c * 1000 + seed);
      o.skip_gc = c == 3 && seed % 2 == 1;
      docs.emplace_back(o);
    }
    // Each replica starts with a long item of its own (not undoable).
    for (auto& d : docs) {
      auto txn = d.transact_mut();
      ASSERT_TRUE(
          get_or_insert_text(*txn, "t").insert(*txn, 0, joined(random_chars(rng, 200 + rng.below(300), false))));
    }
    exchange_all(docs);
    std::vector<Document> readers;
    for (ClientId c : {7, 8}) {
      DocumentOptions o = DocumentOptions::with_client(c);
      o.skip_gc = seed % 2 == 0;
      readers.emplace_back(o);
    }
    {
      auto txn = readers[0].transact_mut();
      get_or_insert_text(*txn, "t");
    }
    {
      auto txn = readers[1].transact_mut();
      get_or_insert_array(*txn, "t");
    }
    auto to_readers = [&](const std::vector<Bytes>& batch) {
      for (auto& d : readers)
        for (auto& b : batch) apply_or_fail(d, b);
      EXPECT_EQ(full_state(readers[0]), full_state(readers[1])) << "seed " << seed;
      for (const auto& d : readers) expect_kept_deletions_exact(d, "reader, seed " + std::to_string(seed));
    };
    to_readers({full_state(docs[0])});
    std::uint64_t clock = 1;
    auto managers = undo_managers(
        docs, clock, [](WriteTransaction& txn) { return std::vector<Branch*>{get_or_insert_text(txn, "t").branch()}; });
    std::vector<Bytes> pool;
    // Each replica's state vectors of before its steps: a replica broadcasts
    // all it holds beyond one of them, what it received from others included.
    std::vector<std::vector<StateVector>> history(docs.size());
    for (int step = 0; step < 40; ++step) {
      std::size_t who = rng.below(docs.size());
      StateVector before = vector_of(docs[who]);
      history[who].push_back(before);
      clock += 1 + rng.below(1000);
      switch (rng.below(6)) {
        case 0:
          ASSERT_TRUE(managers[who]->undo());
          break;
        case 1:
          ASSERT_TRUE(managers[who]->redo());
          break;
        default: {
          std::string text = shared_text_of(docs[who]);
          Chars model;
          for (std::size_t i = 0; i < text.size(); i += text[i] & 0x80 ? 2 : 1)
            model.push_back(text.substr(i, text[i] & 0x80 ? 2 : 1));
          cut_or_insert(docs[who], model, rng);
          ASSERT_EQ(shared_text_of(docs[who]), joined(model)) << "seed " << seed << " step " << step;
        }
      }
      {
        auto r = docs[who].transact();
        pool.push_back(encode_diff_v1(r->store(), before));
      }
      if (rng.below(4) == 0) expect_round_trip(docs[rng.below(docs.size())], seed);
      if (rng.below(8) == 0) expect_pieces_written_alike(docs[rng.below(docs.size())], seed);
      if (rng.below(2) == 0) to_readers(deliver_some(docs, pool, rng));
    }
    to_readers(pool);
    expect_pieces_written_alike(readers[0], seed);
    exchange_all(docs);
    managers.clear();
    for (std::size_t i = 0; i < docs.size(); ++i) {
      ASSERT_EQ(shared_text_of(docs[i]), shared_text_of(docs[0])) << "seed " << seed;
      ASSERT_TRUE(vector_of(docs[i]) == vector_of(docs[0])) << "seed " << seed;
      ASSERT_TRUE(deletions_of(docs[i]) == deletions_of(docs[0])) << "seed " << seed;
      expect_round_trip(docs[i], seed);
    }
  }
}

// A trial writes what the same changes write on a copy, and its changes,
// taken back, leave a document that reads, encodes and edits exactly as a
// copy made before the trial does (trial_twins.cpp compares the blocks).
#include "crdt/trial.hpp"

#include <gtest/gtest.h>

#include "crdt/store_copy.hpp"
#include "crdt/undo.hpp"
#include "random_edits.hpp"

using namespace velmora::crdt;
using namespace velmora::crdt::testing;

namespace {

// Three replicas that edited, undid and exchanged for a while: their stores
// hold deleted, collected, merged and cut items, stretches and format marks.
std::vector<Document> edited_replicas(std::uint64_t seed, Rng& rng) {
  std::vector<Document> docs;
  for (ClientId c = 1; c <= 3; ++c) docs.emplace_back(DocumentOptions::with_client(c * 1000 + seed));
  std::uint64_t clock = 1;
  std::vector<std::unique_ptr<UndoManager>> undo;
  for (auto& d : docs) {
    std::vector<Branch*> scope;
    {
      auto txn = d.transact_mut();
      scope = {get_or_insert_map(*txn, "m").branch(), get_or_insert_text(*txn, "t").branch()};
    }
    UndoOptions o;
    o.tracked_origins = {kLocal};
    o.clock = [&clock] { return clock; };
    undo.push_back(std::move(*UndoManager::create(d, scope, std::move(o))));
  }
  for (int step = 0; step < 24; ++step) {
    const std::size_t who = rng.below(docs.size());
    clock += 1 + rng.below(1000);
    if (rng.below(6) == 0)
      (void)undo[who]->undo();
    else
      random_edit(docs[who], rng);
    const std::size_t to = rng.below(docs.size());
    if (to != who) apply_or_fail(docs[to], diff_since(docs[who], vector_of(docs[to])));
  }
  // Everybody gets what they lack, so that nothing waits (a trial does not
  // start over waiting blocks, nor take in a peer's).
  for (auto& to : docs)
    for (auto& from : docs)
      if (!to.same_as(from)) apply_or_fail(to, diff_since(from, vector_of(to)));
  return docs;
}

// The ids of the items marked to keep for an undo.
DeleteSet kept_ids_of(const Document& doc) {
  auto r = doc.transact();
  DeleteSet kept;
  for (const auto& [client, list] : r->store().clients)
    for (const Block& b : list)
      if (b.is_item() && b.item->keep()) kept.insert_range(client, b.clock(), b.end());
  return kept;
}

// Local edits and a peer's changes (its new items and its deletions of
// older ones) inside a trial.
void trial_changes(Document& doc, const Document& peer, Rng& rng) {
  for (std::uint32_t k = 1 + rng.below(4); k > 0; --k) {
    if (rng.below(3) == 0)
      apply_or_fail(doc, diff_since(peer, vector_of(doc)));
    else
      random_edit(doc, rng);
  }
}

}  // namespace

TEST(Trial, TakenBackReadsEncodesAndEditsAsBefore) {
  const std::uint64_t seeds = std::getenv("CRDT_SEEDS") ? std::strtoull(std::getenv("CRDT_SEEDS"), nullptr, 10) : 120;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    const std::string where = "seed " + std::to_string(seed);
    Rng rng{seed * 0x9E3779B97F4A7C15ULL};
    std::vector<Document> docs = edited_replicas(seed, rng);
    Document& doc = docs[0];
    std::optional<Document> before;
    {
      auto r = doc.transact();
      before = clone_document(r->store(), DocumentOptions::with_client(r->store().client_id));
    }
    ASSERT_TRUE(before) << where;
    random_edit(docs[1], rng);

    for (int round = 0; round < 2; ++round) {
      {
        auto r = doc.transact();
        ASSERT_TRUE(begin_trial(r->store_mut())) << where;
      }
      {
        // An undo manager follows the local edits, as it does on a scratch
        // session, and marks what they delete to keep.
        std::vector<Branch*> scope;
        {
          auto txn = doc.transact_mut();
          scope = {get_or_insert_map(*txn, "m").branch(), get_or_insert_array(*txn, "a").branch(),
                   get_or_insert_text(*txn, "t").branch()};
        }
        UndoOptions o;
        o.tracked_origins = {kLocal};
        auto undo = UndoManager::create(doc, scope, std::move(o));
        ASSERT_TRUE(undo) << where;
        // The same local edits on a copy, without a trial, write the same
        // update.
        std::optional<Document> twin;
        {
          auto r = before->transact();
          twin = clone_document(r->store(), DocumentOptions::with_client(r->store().client_id));
        }
        std::vector<Branch*> twin_scope;
        {
          auto txn = twin->transact_mut();
          twin_scope = {get_or_insert_map(*txn, "m").branch(), get_or_insert_array(*txn, "a").branch(),
                        get_or_insert_text(*txn, "t").branch()};
        }
        UndoOptions to;
        to.tracked_origins = {kLocal};
        auto twin_undo = UndoManager::create(*twin, twin_scope, std::move(to));
        Rng same = rng;
        trial_changes(doc, docs[1], rng);
        trial_changes(*twin, docs[1], same);
        // A peer's changes included: the trial collects what the twin does.
        const StateVector floor = vector_of(*before);
        ASSERT_EQ(diff_since(doc, floor), diff_since(*twin, floor)) << where << " round " << round;
      }
      {
        auto r = doc.transact();
        ASSERT_TRUE(end_trial(r->store_mut())) << where;
      }
      ASSERT_EQ(content(doc), content(*before)) << where;
      ASSERT_TRUE(vector_of(doc) == vector_of(*before)) << where;
      ASSERT_TRUE(deleted_ids_of(doc) == deleted_ids_of(*before)) << where;
      ASSERT_TRUE(kept_ids_of(doc) == kept_ids_of(*before)) << where;
    }

    // A document built from its whole state reads the same.
    Document rebuilt(DocumentOptions::with_client(99));
    apply_or_fail(rebuilt, diff_since(doc, {}));
    EXPECT_EQ(content(rebuilt), content(*before)) << where;

    // The same edits afterwards write the same updates, and a peer's
    // changes land alike.
    Rng again{seed};
    for (int step = 0; step < 6; ++step) {
      const StateVector since = vector_of(doc);
      Rng copy = again;
      random_edit(doc, again);
      random_edit(*before, copy);
      ASSERT_EQ(diff_since(doc, since), diff_since(*before, since)) << where << " step " << step;
    }
    const Bytes from_peer = diff_since(docs[2], vector_of(doc));
    apply_or_fail(doc, from_peer);
    apply_or_fail(*before, from_peer);
    EXPECT_EQ(content(doc), content(*before)) << where;
    EXPECT_TRUE(deleted_ids_of(doc) == deleted_ids_of(*before)) << where;
    if (HasFailure()) return;
  }
}

TEST(Trial, DoesNotStartOverWaitingBlocksNorTwice) {
  Document writer(DocumentOptions::with_client(1));
  Document reader(DocumentOptions::with_client(2));
  Rng rng{7};
  random_edit(writer, rng);
  const StateVector first = vector_of(writer);
  random_edit(writer, rng);
  // Only the second edit: its blocks wait for the first.
  apply_or_fail(reader, diff_since(writer, first));
  {
    auto r = reader.transact();
    EXPECT_FALSE(begin_trial(r->store_mut()));
    EXPECT_FALSE(end_trial(r->store_mut()));
  }
  {
    auto r = writer.transact();
    ASSERT_TRUE(begin_trial(r->store_mut()));
    EXPECT_FALSE(begin_trial(r->store_mut()));
    EXPECT_TRUE(end_trial(r->store_mut()));
  }
}

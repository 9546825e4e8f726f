// Trials against twins: two documents with the same history, one of which
// runs changes inside a trial. Taken back, the trial leaves its document
// block for block what the twin that ran nothing is; kept, it leaves what
// the twin that ran the same changes with no trial is. Either way the two
// go on alike under further edits and peers' updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "crdt/item.hpp"
#include "crdt/trial.hpp"
#include "crdt/undo.hpp"
#include "random_edits.hpp"
#include "remote.hpp"

using namespace velmora::crdt;
using namespace velmora::crdt::testing;

namespace {

std::uint64_t seeds_or(std::uint64_t fallback) {
  const char* v = std::getenv("CRDT_SEEDS");
  return v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::string id_text(const Item* item) { return item ? format_item_id(item->id) : "-"; }

std::string branch_text(const Branch* b) {
  std::ostringstream out;
  out << "(kind " << int(b->kind) << " len " << b->block_len << "/" << b->content_len << " start " << id_text(b->start)
      << (b->has_formatting ? " formatted" : "") << (b->pinned ? " pinned" : "") << " owner " << id_text(b->item);
  if (b->collected_owner) out << " collected " << format_item_id(*b->collected_owner);
  out << " map";
  for (const Item* entry : b->map) out << " " << *entry->key << "=" << id_text(entry);
  return out.str() + ")";
}

std::string parent_text(const Item* item) {
  const Branch* b = parent_branch(item);
  if (!b) return "none";
  if (b->item) return format_item_id(b->item->id);
  if (b->collected_owner) return "collected " + format_item_id(*b->collected_owner);
  return b->name ? "root " + *b->name : "?";
}

// Every block of the store with what it holds and how it is linked, the
// roots, and what the store keeps beside its blocks: equal dumps mean two
// stores that are block for block the same.
std::string dump(const Document& doc) {
  auto r = doc.transact();
  const BlockStore& s = r->store();
  std::ostringstream out;
  std::map<ClientId, const BlockList*> clients;
  for (const auto& [client, list] : s.clients)
    if (!list.empty()) clients.emplace(client, &list);
  for (const auto& [client, list] : clients) {
    out << "client " << client << "\n";
    for (const Block& b : *list) {
      if (!b.is_item()) {
        out << (b.kind() == Block::Kind::GC ? " gc " : " skip ") << b.clock() << "+" << b.len() << "\n";
        continue;
      }
      const Item* it = b.item;
      out << " " << format_item_id(it->id) << "+" << it->len << " flags "
          << (it->flags & (kKeep | kCountable | kDeleted | kReplaced)) << " kind " << int(it->content.kind) << " "
          << id_text(it->left) << "<>" << id_text(it->right) << " in " << parent_text(it);
      if (it->key) out << " key " << *it->key;
      if (it->origin) out << " o " << format_item_id(*it->origin);
      if (it->right_origin) out << " ro " << format_item_id(*it->right_origin);
      switch (it->content.kind) {
        case ContentKind::String:
        case ContentKind::Buffer:
          out << " '" << it->content.text.view() << "'";
          break;
        case ContentKind::Deleted:
          out << " d" << it->content.deleted;
          break;
        case ContentKind::ValueList:
          out << " values " << it->content.values().size();
          break;
        case ContentKind::NestedType:
          if (it->content.branch()) out << " " << branch_text(it->content.branch());
          break;
        default:
          break;
      }
      if (it->partly_deleted())
        for (const DeletedStretch& d : it->content.stretches())
          out << " [" << d.start << "," << d.end << (d.collected ? " collected" : "") << ")";
      if (OptionalId by = s.replacement_of(it)) out << " replaced by " << format_item_id(*by);
      out << "\n";
    }
  }
  std::map<std::string, std::string> roots;
  for (const auto& [name, b] : s.roots) roots[name] = branch_text(b.get());
  for (const auto& [name, text] : roots) out << "root " << name << " " << text << "\n";
  for (const auto& b : s.pinned_branches) out << "pinned " << (b ? branch_text(b.get()) : "null") << "\n";
  out << "replacements " << s.replacements.size() << " stretches " << s.has_stretches << " holes " << !s.holes.empty()
      << "\n";
  return out.str();
}

std::vector<std::uint8_t> waiting_of(const Document& doc) {
  auto r = doc.transact();
  const BlockStore& s = r->store();
  ByteWriter w;
  if (s.pending_update) {
    for (const auto& wait : s.pending_update->missing.entries) {
      const auto& g = s.pending_update->groups[wait.group];
      w.write_var(wait.client);
      w.write_var(wait.clock);
      w.write_var(wait.since);
      for (std::uint64_t k = 0; k < g.size; ++k) w.write_u8(s.pending_update->bytes[g.offset + k]);
    }
    for (const auto& h : s.pending_update->holds) {
      w.write_var(h.client);
      w.write_var(h.clock);
    }
  }
  w.write_u8(0xFF);
  if (s.pending_delete_set) encode_delete_set_v1(*s.pending_delete_set, w);
  return w.take();
}

// Whether the two documents are the same, store for store.
::testing::AssertionResult same_store(const Document& a, const Document& b) {
  if (state_of(a) != state_of(b)) return ::testing::AssertionFailure() << "state updates differ";
  if (!(vector_of(a) == vector_of(b))) return ::testing::AssertionFailure() << "state vectors differ";
  if (!(deleted_ids_of(a) == deleted_ids_of(b))) return ::testing::AssertionFailure() << "deleted ids differ";
  if (waiting_of(a) != waiting_of(b)) return ::testing::AssertionFailure() << "what waits differs";
  if (content(a) != content(b))
    return ::testing::AssertionFailure() << "reads differ:\n" << content(a) << "\n" << content(b);
  const std::string da = dump(a), db = dump(b);
  if (da != db) return ::testing::AssertionFailure() << "blocks differ:\n" << da << "----\n" << db;
  return ::testing::AssertionSuccess();
}

bool in_trial(Document& doc, bool (*step)(BlockStore&)) {
  auto r = doc.transact();
  return step(r->store_mut());
}

std::unique_ptr<UndoManager> undo_manager(Document& doc) {
  std::vector<Branch*> scope;
  {
    auto txn = doc.transact_mut();
    scope = {get_or_insert_map(*txn, "m").branch(), get_or_insert_array(*txn, "a").branch(),
             get_or_insert_text(*txn, "t").branch()};
  }
  UndoOptions o;
  o.tracked_origins = {kLocal};
  o.clock = [] { return std::uint64_t{0}; };
  return std::move(*UndoManager::create(doc, scope, std::move(o)));
}

// An edit of a text that never holds format marks: deletions inside its
// items leave deleted stretches there. Only ever opened by an edit, so a
// replica that only received it holds it as a root of no kind yet.
void plain_edit(Document& doc, Rng& rng) {
  auto txn = doc.transact_mut(kLocal);
  auto p = get_or_insert_text(*txn, "p");
  if (p.len() > 2 && rng.below(2) == 0) {
    const std::uint32_t at = 1 + rng.below(p.len() - 2);
    p.remove_range(*txn, at, 1 + rng.below(std::min<std::uint32_t>(4, p.len() - at - 1)));
  } else {
    p.insert(*txn, rng.below(p.len() + 1), std::string(1 + rng.below(8), static_cast<char>('a' + rng.below(26))));
  }
}

void some_edit(Document& doc, Rng& rng) {
  if (rng.below(4) == 0)
    plain_edit(doc, rng);
  else
    random_edit(doc, rng);
}

// Four replicas that edited, undid and exchanged for a while, then took in
// all of each other's changes: their stores hold deleted, collected,
// merged and cut items, deleted stretches, format marks, records and
// undo marks. The same seed makes the same replicas.
struct Replicas {
  std::vector<Document> docs;
  std::vector<std::unique_ptr<UndoManager>> undo;
};

Replicas seeded_replicas(std::uint64_t seed) {
  Rng rng{seed * 0x9E3779B97F4A7C15ULL + 1};
  Replicas r;
  for (ClientId c = 1; c <= 4; ++c) r.docs.emplace_back(DocumentOptions::with_client(c * 1000 + seed % 997));
  for (auto& d : r.docs) r.undo.push_back(undo_manager(d));
  for (int step = 0; step < 30; ++step) {
    const std::size_t who = rng.below(r.docs.size());
    if (rng.below(7) == 0)
      (void)r.undo[who]->undo();
    else
      some_edit(r.docs[who], rng);
    const std::size_t to = rng.below(r.docs.size());
    if (to != who) apply_or_fail(r.docs[to], diff_since(r.docs[who], vector_of(r.docs[to])));
  }
  for (auto& to : r.docs)
    for (auto& from : r.docs)
      if (!to.same_as(from)) apply_or_fail(to, diff_since(from, vector_of(to)));
  return r;
}

// What the peers write, as a queue of updates each holding what one peer
// added since its previous one: delivered in order, out of order (so that
// blocks wait), or again.
struct Feed {
  std::vector<Document*> peers;
  std::vector<StateVector> since;
  std::vector<Bytes> updates;
  std::size_t next = 0;

  explicit Feed(Replicas& r) {
    for (std::size_t k = 1; k < r.docs.size(); ++k) {
      peers.push_back(&r.docs[k]);
      since.push_back(vector_of(r.docs[k]));
    }
  }
  // A peer edits, or takes in another's changes first.
  void peer_step(Rng& rng) {
    const std::size_t k = rng.below(peers.size());
    if (rng.below(4) == 0) {
      const std::size_t j = rng.below(peers.size());
      if (j != k) apply_or_fail(*peers[k], diff_since(*peers[j], vector_of(*peers[k])));
    }
    some_edit(*peers[k], rng);
    updates.push_back(diff_since(*peers[k], since[k]));
    since[k] = vector_of(*peers[k]);
  }
  // The next update to deliver, if any.
  const Bytes* pick(Rng& rng) {
    if (updates.empty()) return nullptr;
    switch (rng.below(6)) {
      case 0:  // again, or any
        return &updates[rng.below(updates.size())];
      case 1:  // one further on, before those it follows
        if (next + 1 < updates.size()) return &updates[next + 1 + rng.below(updates.size() - next - 1)];
        [[fallthrough]];
      default:
        return next < updates.size() ? &updates[next++] : &updates[rng.below(updates.size())];
    }
  }
};

// One random step on the document and, when given, the same on its twin:
// a local edit, a peer's edit, a delivery, or (with undo managers) an undo.
void random_step(Document& doc, Document* twin, Feed& feed, Rng& rng, UndoManager* undo, UndoManager* twin_undo) {
  switch (rng.below(undo ? 7 : 6)) {
    case 0:
    case 1: {
      Rng same = rng;
      some_edit(doc, rng);
      if (twin) some_edit(*twin, same);
      break;
    }
    case 2:
      feed.peer_step(rng);
      break;
    case 6:
      (void)undo->undo();
      if (twin) (void)twin_undo->undo();
      break;
    default:
      if (const Bytes* u = feed.pick(rng)) {
        apply_or_fail(doc, *u);
        if (twin) apply_or_fail(*twin, *u);
      }
      break;
  }
}

// The same further steps on both: they must stay the same store.
void go_on_alike(Document& a, Document& b, Feed& feed, Rng& rng, UndoManager* ua, UndoManager* ub,
                 const std::string& where) {
  for (int step = 0; step < 12; ++step) {
    random_step(a, &b, feed, rng, ua, ub);
    ASSERT_TRUE(same_store(a, b)) << where << " further step " << step;
  }
}

}  // namespace

TEST(TrialTwins, TakenBackIsBlockForBlockTheTwinThatRanNothing) {
  const std::uint64_t seeds = seeds_or(60);
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    const std::string where = "seed " + std::to_string(seed);
    Replicas mine = seeded_replicas(seed);
    Replicas twins = seeded_replicas(seed);
    Document& doc = mine.docs[0];
    Document& twin = twins.docs[0];
    ASSERT_TRUE(same_store(doc, twin)) << where;
    Feed feed(mine);
    Rng rng{seed * 0xD1B54A32D192ED03ULL + 7};
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(in_trial(doc, begin_trial)) << where;
      feed.next = 0;  // the document took none of them in
      // The history's undo manager follows the local edits and undoes: it
      // marks what they delete to keep, takes marks from what it no longer
      // redoes, and re-creates older items.
      for (std::uint32_t k = 2 + rng.below(10); k > 0; --k)
        random_step(doc, nullptr, feed, rng, mine.undo[0].get(), nullptr);
      ASSERT_TRUE(in_trial(doc, end_trial)) << where << " round " << round;
      ASSERT_TRUE(same_store(doc, twin)) << where << " round " << round;
    }
    mine.undo.clear();
    twins.undo.clear();
    go_on_alike(doc, twin, feed, rng, nullptr, nullptr, where);
    if (HasFailure()) return;
  }
}

TEST(TrialTwins, KeptIsTheTwinThatRanTheSameWithoutATrial) {
  const std::uint64_t seeds = seeds_or(60);
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    const std::string where = "seed " + std::to_string(seed);
    Replicas mine = seeded_replicas(seed);
    Replicas twins = seeded_replicas(seed);
    Document& doc = mine.docs[0];
    Document& twin = twins.docs[0];
    Feed feed(mine);
    Rng rng{seed * 0xD1B54A32D192ED03ULL + 11};
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(in_trial(doc, begin_trial)) << where;
      for (std::uint32_t k = 2 + rng.below(10); k > 0; --k)
        random_step(doc, &twin, feed, rng, mine.undo[0].get(), twins.undo[0].get());
      ASSERT_TRUE(in_trial(doc, keep_trial)) << where;
      ASSERT_TRUE(same_store(doc, twin)) << where << " round " << round;
      // What waits may go on in a later round: a trial begins over nothing
      // waiting only, so the peers' updates catch up first.
      while (feed.next < feed.updates.size()) {
        apply_or_fail(doc, feed.updates[feed.next]);
        apply_or_fail(twin, feed.updates[feed.next++]);
      }
    }
    go_on_alike(doc, twin, feed, rng, mine.undo[0].get(), twins.undo[0].get(), where);
    if (HasFailure()) return;
  }
}

namespace {

// The blocks the store holds of one client.
std::size_t blocks_of(const Document& doc, ClientId client) {
  auto r = doc.transact();
  const auto it = r->store().clients.find(client);
  return it == r->store().clients.end() ? 0 : it->second.size();
}

void edit(Document& doc, const std::function<void(WriteTransaction&)>& fn) {
  auto txn = doc.transact_mut(kLocal);
  fn(*txn);
}

void text_insert(Document& doc, std::uint32_t at, const std::string& s) {
  edit(doc, [&](WriteTransaction& txn) { get_or_insert_text(txn, "t").insert(txn, at, s); });
}

void text_remove(Document& doc, std::uint32_t at, std::uint32_t n) {
  edit(doc, [&](WriteTransaction& txn) { get_or_insert_text(txn, "t").remove_range(txn, at, n); });
}

// A small case: what the writer (client 1) wrote before the trial, what a
// peer (client 2, holding the same) sends during it, in the order given,
// and what the trial's document (client 3) does itself.
struct SmallCase {
  const char* name;
  std::function<void(Document& writer)> history;
  std::function<std::vector<Bytes>(Document& writer, Document& peer)> sent;
  std::function<void(Document& doc)> local;
};

Bytes peer_update(Document& peer, const std::function<void(Document&)>& fn) {
  const StateVector since = vector_of(peer);
  fn(peer);
  return diff_since(peer, since);
}

const std::vector<SmallCase>& small_cases() {
  static const std::vector<SmallCase> cases = {
      {"a deletion in the middle of an older text item", [](Document& w) { text_insert(w, 0, "abcdef"); },
       [](Document&, Document& p) {
         return std::vector<Bytes>{peer_update(p, [](Document& d) { text_remove(d, 2, 2); })};
       },
       nullptr},
      {"a deletion in the middle of an older item of a formatted text",
       [](Document& w) {
         text_insert(w, 0, "abcdef");
         edit(w, [](WriteTransaction& txn) {
           get_or_insert_text(txn, "t").format(txn, 0, 1, {{"bold", AnyValue::boolean(true)}});
         });
       },
       [](Document&, Document& p) {
         return std::vector<Bytes>{peer_update(p, [](Document& d) { text_remove(d, 3, 2); })};
       },
       nullptr},
      {"an insertion anchored in the middle of an older item", [](Document& w) { text_insert(w, 0, "abcdef"); },
       [](Document&, Document& p) {
         return std::vector<Bytes>{peer_update(p, [](Document& d) { text_insert(d, 3, "X"); })};
       },
       nullptr},
      {"a local deletion and insertion inside an older item", [](Document& w) { text_insert(w, 0, "abcdefgh"); },
       nullptr,
       [](Document& d) {
         text_remove(d, 2, 3);
         text_insert(d, 1, "Y");
       }},
      {"the writer goes on typing where its older item ends", [](Document& w) { text_insert(w, 0, "abc"); },
       [](Document& w, Document&) {
         return std::vector<Bytes>{peer_update(w, [](Document& d) { text_insert(d, 3, "def"); })};
       },
       nullptr},
      {"deleted neighbours of an older item merge",
       [](Document& w) {
         text_insert(w, 0, "abcdef");
         text_remove(w, 2, 1);
       },
       [](Document&, Document& p) {
         return std::vector<Bytes>{peer_update(p, [](Document& d) { text_remove(d, 1, 3); })};
       },
       nullptr},
      {"an older record deleted while a peer writes a field into it",
       [](Document& w) {
         edit(w, [](WriteTransaction& txn) {
           get_or_insert_map(txn, "m").insert_new_map(
               txn, "r", PrelimValue::new_map({{"x", PrelimValue::of(AnyValue::number(1))}}));
         });
       },
       [](Document& w, Document& p) {
         Bytes field = peer_update(p, [](Document& d) {
           edit(d, [](WriteTransaction& txn) {
             SharedMap(get_or_insert_map(txn, "m").get("r")->branch).insert_number(txn, "y", 2);
           });
         });
         Bytes removal = peer_update(w, [](Document& d) {
           edit(d, [](WriteTransaction& txn) { get_or_insert_map(txn, "m").remove(txn, "r"); });
         });
         return std::vector<Bytes>{field, removal};
       },
       nullptr},
      {"an older map entry overwritten, here and by a peer",
       [](Document& w) {
         edit(w, [](WriteTransaction& txn) { get_or_insert_map(txn, "m").insert_number(txn, "k", 1); });
       },
       [](Document&, Document& p) {
         return std::vector<Bytes>{peer_update(p, [](Document& d) {
           edit(d, [](WriteTransaction& txn) { get_or_insert_map(txn, "m").insert_number(txn, "k", 2); });
         })};
       },
       [](Document& d) {
         edit(d, [](WriteTransaction& txn) { get_or_insert_map(txn, "m").insert_number(txn, "k", 3); });
       }},
      {"blocks that wait for what never comes", [](Document& w) { text_insert(w, 0, "abc"); },
       [](Document& w, Document&) {
         peer_update(w, [](Document& d) { text_insert(d, 1, "late"); });  // never sent
         return std::vector<Bytes>{peer_update(w, [](Document& d) { text_insert(d, 2, "Z"); })};
       },
       nullptr},
      {"a deletion that waits, and a peer's blocks partly placed", [](Document& w) { text_insert(w, 0, "abc"); },
       [](Document& w, Document& p) {
         text_insert(w, 3, "de");  // never sent to the trial's document
         apply_or_fail(p, diff_since(w, vector_of(p)));
         return std::vector<Bytes>{peer_update(p, [](Document& d) {
           text_insert(d, 0, "P");
           text_remove(d, 3, 2);    // "c" and the "d" the document lacks
           text_insert(d, 4, "Q");  // after the "e" it lacks
         })};
       },
       nullptr},
  };
  return cases;
}

// The trial's document and its twin, each holding the writer's history.
struct SmallTwins {
  Document writer = new_doc(1);
  Document peer = new_doc(2);
  Document doc = new_doc(3);
  Document twin = new_doc(3);
  std::vector<Bytes> sent;

  explicit SmallTwins(const SmallCase& c) {
    c.history(writer);
    for (Document* d : {&peer, &doc, &twin}) apply_or_fail(*d, diff_since(writer, {}));
    if (c.sent) sent = c.sent(writer, peer);
  }
  void run(Document& d, const SmallCase& c) {
    for (const Bytes& u : sent) apply_or_fail(d, u);
    if (c.local) c.local(d);
  }
};

}  // namespace

TEST(TrialTwins, SmallCasesTakenBack) {
  for (const SmallCase& c : small_cases()) {
    SmallTwins t(c);
    const std::size_t before = blocks_of(t.doc, 1);
    ASSERT_TRUE(in_trial(t.doc, begin_trial)) << c.name;
    t.run(t.doc, c);
    ASSERT_FALSE(same_store(t.doc, t.twin)) << c.name << ": the trial changed nothing";
    ASSERT_TRUE(in_trial(t.doc, end_trial)) << c.name;
    EXPECT_EQ(blocks_of(t.doc, 1), before) << c.name;
    EXPECT_TRUE(same_store(t.doc, t.twin)) << c.name;
    // It goes on as the twin does.
    t.run(t.doc, c);
    t.run(t.twin, c);
    EXPECT_TRUE(same_store(t.doc, t.twin)) << c.name;
  }
}

TEST(TrialTwins, SmallCasesKept) {
  for (const SmallCase& c : small_cases()) {
    SmallTwins t(c);
    ASSERT_TRUE(in_trial(t.doc, begin_trial)) << c.name;
    t.run(t.doc, c);
    t.run(t.twin, c);
    ASSERT_TRUE(in_trial(t.doc, keep_trial)) << c.name;
    EXPECT_TRUE(same_store(t.doc, t.twin)) << c.name;
    EXPECT_FALSE(in_trial(t.doc, keep_trial)) << c.name;
    text_insert(t.doc, 1, "after");
    text_insert(t.twin, 1, "after");
    EXPECT_TRUE(same_store(t.doc, t.twin)) << c.name;
  }
}

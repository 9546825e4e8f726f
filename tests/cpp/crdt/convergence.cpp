// Replicas that edit concurrently and exchange updates in any order, split,
// duplicated or merged, end with the same content and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "crdt/undo.hpp"

using namespace velmora::crdt;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  std::uint32_t below(std::uint64_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(next() % n); }
};

std::string describe(SharedValue v) {
  switch (v.kind) {
    case SharedValue::Kind::Any:
      return any_to_json(v.value);
    case SharedValue::Kind::Map:
      return "<map>";
    default:
      return "<type>";
  }
}

// Everything a replica shows, in a canonical form.
std::string content(const Document& doc) {
  auto r = doc.transact();
  BlockStore& s = r->store_mut();
  std::string out;
  if (Branch* m = s.get_root("m")) {
    std::map<std::string, std::string> sorted;
    for (auto& [k, v] : SharedMap(m).entries()) sorted[k] = describe(v);
    for (auto& [k, v] : sorted) out += k + "=" + v + ";";
  }
  out += "|";
  if (Branch* a = s.get_root("a"))
    for (auto& v : SharedArray(a).to_vector()) out += describe(v) + ",";
  out += "|";
  if (Branch* t = s.get_root("t")) {
    for (auto& chunk : SharedText(t).to_delta()) {
      out += describe(chunk.insert);
      if (chunk.attributes) {
        std::map<std::string, std::string> attrs;
        for (auto& [k, v] : *chunk.attributes) attrs[k] = any_to_json(v);
        out += "{";
        for (auto& [k, v] : attrs) out += k + ":" + v + ",";
        out += "}";
      }
      out += "/";
    }
  }
  return out;
}

StateVector vector_of(const Document& doc) {
  auto r = doc.transact();
  return r->store().state_vector();
}

void apply_or_fail(Document& doc, const Bytes& bytes) {
  auto u = decode_update_v1(bytes);
  ASSERT_TRUE(u) << u.error();
  auto txn = doc.transact_mut(std::string("pptx:remote"));
  auto ok = integrate_update(*txn, std::move(*u));
  ASSERT_TRUE(ok) << ok.error().message;
}

std::string label(char prefix, std::uint32_t n) {
  std::string s(1, prefix);
  s += std::to_string(n);
  return s;
}

const std::string kLocal = origin_from_number(7);

void random_edit(Document& doc, Rng& rng) {
  auto txn = doc.transact_mut(kLocal);
  auto m = get_or_insert_map(*txn, "m");
  auto a = get_or_insert_array(*txn, "a");
  auto t = get_or_insert_text(*txn, "t");
  int ops = 1 + static_cast<int>(rng.below(3));
  for (int k = 0; k < ops; ++k) {
    std::string key = label('k', rng.below(4));
    switch (rng.below(9)) {
      case 0:
        m.insert_number(*txn, key, rng.below(100));
        break;
      case 1:
        m.insert_str(*txn, key, label('s', rng.below(100)));
        break;
      case 2:
        m.remove(*txn, key);
        break;
      case 3:
        a.insert_str(*txn, rng.below(a.len() + 1), label('e', rng.below(100)));
        break;
      case 4:
        if (a.len()) a.remove_at(*txn, rng.below(a.len()));
        break;
      case 5: {
        std::string s(1 + rng.below(3), static_cast<char>('a' + rng.below(26)));
        if (rng.below(4) == 0) s += "\xC3\xA9";
        t.insert(*txn, rng.below(t.len() + 1), s);
        break;
      }
      case 6:
        t.insert_with_attributes(*txn, rng.below(t.len() + 1), "B", {{"bold", AnyValue::boolean(true)}});
        break;
      case 7:
        if (t.len()) {
          auto at = rng.below(t.len());
          t.remove_range(*txn, at, 1 + rng.below(std::min<std::uint32_t>(3, t.len() - at)));
        }
        break;
      case 8:
        if (t.len()) {
          auto at = rng.below(t.len());
          AnyValue v = rng.below(2) ? AnyValue::boolean(true) : AnyValue::null();
          t.format(*txn, at, 1 + rng.below(t.len() - at), {{"bold", v}});
        }
        break;
    }
  }
}

}  // namespace

TEST(Convergence, RandomEditsAndDeliveries) {
  static const std::uint64_t seeds =
      std::getenv("CRDT_SEEDS") ? std::strtoull(std::getenv("CRDT_SEEDS"), nullptr, 10) : 60;
  for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
    Rng rng{seed * 0x9E3779B97F4A7C15ULL};
    std::vector<Document> docs;
    for (ClientId c = 1; c <= 3; ++c) docs.emplace_back(DocumentOptions::with_client(c * 1000 + seed));
    std::vector<std::unique_ptr<UndoManager>> managers;
    std::uint64_t clock = 1;
    for (auto& d : docs) {
      std::vector<Branch*> scope;
      {
        auto txn = d.transact_mut();
        scope = {get_or_insert_map(*txn, "m").branch(), get_or_insert_array(*txn, "a").branch(),
                 get_or_insert_text(*txn, "t").branch()};
      }
      UndoOptions o;
      o.tracked_origins = {kLocal};
      o.clock = [&clock] { return clock; };
      managers.push_back(std::move(*UndoManager::create(d, scope, std::move(o))));
    }
    std::vector<Bytes> pool;
    for (int step = 0; step < 40; ++step) {
      std::size_t who = rng.below(docs.size());
      StateVector before = vector_of(docs[who]);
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
      if (rng.below(3) != 0) continue;
      // A delivery to some replica: a few messages in any order, sometimes
      // duplicated, sometimes merged into one, sometimes a partial diff.
      std::size_t to = rng.below(docs.size());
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
    }
    // Final exchange: everybody sends everybody what they lack (formatting
    // cleanups made while receiving travel in the next round).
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

#pragma once
// Test helpers: a seeded generator, and random local edits of maps, records
// in them, arrays and formatted text, as replicas make them in the
// randomised tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "reading.hpp"

namespace velmora::crdt::testing {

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

// Everything a replica shows, nested types included, in a canonical form.
inline std::string content(const Document& doc) {
  return read_roots(doc,
                    {{"m", SharedValue::Kind::Map}, {"a", SharedValue::Kind::Array}, {"t", SharedValue::Kind::Text}});
}

// Every id the document's store holds deleted.
inline DeleteSet deleted_ids_of(const Document& doc) {
  auto r = doc.transact();
  return store_deleted_ids(r->store());
}

inline StateVector vector_of(const Document& doc) {
  auto r = doc.transact();
  return r->store().state_vector();
}

inline void apply_or_fail(Document& doc, const Bytes& bytes) {
  auto u = decode_update_v1(bytes);
  ASSERT_TRUE(u) << u.error();
  auto txn = doc.transact_mut(std::string("pptx:remote"));
  auto ok = integrate_update(*txn, std::move(*u));
  ASSERT_TRUE(ok) << ok.error().message;
}

// What the document holds beyond a state vector, as one update.
inline Bytes diff_since(const Document& doc, const StateVector& since) {
  auto r = doc.transact();
  return encode_diff_v1(r->store(), since);
}

inline std::string label(char prefix, std::uint32_t n) {
  std::string s(1, prefix);
  s += std::to_string(n);
  return s;
}

inline const std::string kLocal = origin_from_number(7);

// A record: two fields and a nested map of one field.
inline PrelimValue new_record(Rng& rng) {
  auto number = [&] { return PrelimValue::of(AnyValue::number(rng.below(100))); };
  return PrelimValue::new_map({{"x", number()}, {"y", number()}, {"f", PrelimValue::new_map({{"c", number()}})}});
}

// Some record of the root map or the root array, or null when there is none.
inline Branch* some_record(SharedMap& m, SharedArray& a, Rng& rng) {
  std::vector<Branch*> records;
  for (auto& [k, v] : m.entries())
    if (v.kind == SharedValue::Kind::Map) records.push_back(v.branch);
  for (auto& v : a.to_vector())
    if (v.kind == SharedValue::Kind::Map) records.push_back(v.branch);
  return records.empty() ? nullptr : records[rng.below(records.size())];
}

inline void random_edit(Document& doc, Rng& rng) {
  auto txn = doc.transact_mut(kLocal);
  auto m = get_or_insert_map(*txn, "m");
  auto a = get_or_insert_array(*txn, "a");
  auto t = get_or_insert_text(*txn, "t");
  int ops = 1 + static_cast<int>(rng.below(3));
  for (int k = 0; k < ops; ++k) {
    std::string key = label('k', rng.below(4));
    switch (rng.below(13)) {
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
      case 9:
        // A new record, in the map (replacing what the key held) or the array.
        if (rng.below(3) == 0)
          a.insert(*txn, rng.below(a.len() + 1), new_record(rng));
        else
          m.insert_new_map(*txn, key, new_record(rng));
        break;
      case 10:
      case 11:
        // A field of a record set, or that of its nested map.
        if (Branch* r = some_record(m, a, rng)) {
          SharedMap record(r);
          auto nested = record.get("f");
          if (rng.below(3) == 0 && nested && nested->kind == SharedValue::Kind::Map)
            SharedMap(nested->branch).insert_number(*txn, "c", rng.below(100));
          else
            record.insert_number(*txn, rng.below(2) ? "x" : "y", rng.below(100));
        }
        break;
      case 12:
        // A field of a record, or its nested map, removed.
        if (Branch* r = some_record(m, a, rng)) SharedMap(r).remove(*txn, rng.below(3) ? "x" : "f");
        break;
    }
  }
}

}  // namespace velmora::crdt::testing

#pragma once
// Update bytes a hostile peer can send, built by hand in the update format:
// shared by the tests that bound their cost and the benchmark that measures it.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/crdt.hpp"

namespace velmora::crdt::hostile {

using Bytes = std::vector<std::uint8_t>;

struct Writer {
  ByteWriter w;
  Writer& var(std::uint64_t v) {
    w.write_var(v);
    return *this;
  }
  Writer& u8(std::uint8_t b) {
    w.write_u8(b);
    return *this;
  }
  Writer& str(std::string_view s) {
    w.write_buf(s);
    return *this;
  }
  // Item header of a block whose parent is the root "t".
  Writer& root_item(std::uint8_t kind) { return u8(kind).var(1).str("t"); }
  Bytes take() { return w.take(); }
};

// The document the update fuzz harness applies its inputs to: a map with a
// nested map, a formatted text with multi-unit characters and an array, all
// written by client 1.
inline Document seeded_document() {
  Document doc(DocumentOptions::with_client(1));
  auto txn = doc.transact_mut();
  auto m = get_or_insert_map(*txn, "m");
  m.insert_str(*txn, "k", "v");
  auto rec = m.insert_new_map(*txn, "rec");
  rec->insert_number(*txn, "n", 1);
  auto t = get_or_insert_text(*txn, "t");
  t.insert(*txn, 0, "h\xC3\xA9llo \xF0\x9F\x98\x80");
  t.format(*txn, 1, 3, {{"bold", AnyValue::boolean(true)}});
  auto a = get_or_insert_array(*txn, "a");
  a.push_back_str(*txn, "x");
  a.push_back_str(*txn, "y");
  return doc;
}

// What a replica reads of the roots "m", "t" and "a" of a document like
// seeded_document(): map entries sorted, text runs with the attributes in
// force (format marks themselves may differ: a receiving replica tidies
// redundant ones), array values.
inline std::string render_document(const Document& doc) {
  auto r = doc.transact();
  BlockStore& s = r->store_mut();
  std::string out;
  for (const char* name : {"m", "t", "a"}) {
    Branch* b = s.get_root(name);
    if (!b) continue;
    // Roots that arrived in an update are untyped until asked for: read
    // them by name.
    std::string_view n(name);
    if (n == "t") {
      std::string run, run_attrs;
      for (auto& c : SharedText(b).to_delta()) {
        std::map<std::string, std::string> sorted;
        if (c.attributes)
          for (auto& [k, v] : *c.attributes) sorted[k] = any_to_json(v);
        std::string attrs;
        for (auto& [k, v] : sorted) attrs += k + "=" + v + ",";
        bool text = c.insert.is_any() && c.insert.value.kind() == AnyValue::Kind::String;
        if (!text || attrs != run_attrs) {
          out += run + "{" + run_attrs + "}";
          run.clear();
        }
        run_attrs = attrs;
        run += text ? c.insert.value.as_string() : "<embed>";
      }
      out += run + "{" + run_attrs + "}";
    } else if (n == "a") {
      for (auto& v : SharedArray(b).to_vector())
        if (v.is_any()) out += any_to_json(v.value);
    } else {
      std::map<std::string, std::string> entries;
      for (auto& [k, v] : SharedMap(b).entries()) entries[k] = v.is_any() ? any_to_json(v.value) : "<type>";
      for (auto& [k, v] : entries) out += k + "=" + v + ",";
    }
    out += "|";
  }
  return out;
}

// Case 1: a text of `chars` characters, then one update deleting `ranges`
// single characters spread evenly over it.
inline std::vector<Bytes> long_text_many_deletions(std::uint32_t chars, std::uint32_t ranges) {
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(4).str(std::string(chars, 'x')).var(0);
  Writer b;
  b.var(0).var(1).var(1).var(ranges);
  std::uint32_t stride = chars / ranges;
  for (std::uint32_t i = 0; i < ranges; ++i) b.var(i * stride + stride / 2).var(1);
  return {a.take(), b.take()};
}

// Case 2: one update of `n` one-character items, each anchored after the
// previous one.
inline std::vector<Bytes> origin_chain(std::uint32_t n) {
  Writer a;
  a.var(1).var(n).var(1).var(0).root_item(4).str("a");
  for (std::uint32_t i = 1; i < n; ++i) a.u8(0x84).var(1).var(i - 1).str("a");
  a.var(0);
  return {a.take()};
}

// Case 3a: `n` updates from new clients that start at clock 1 (clock 0 never
// arrives).
inline std::vector<Bytes> never_resolved(std::uint32_t n) {
  std::vector<Bytes> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    Writer a;
    a.var(1).var(1).var(i + 2).var(1).root_item(4).str("a").var(0);
    out.push_back(a.take());
  }
  return out;
}

// Case 3b: `n` updates, each anchored on the previous client's item, sent
// last to first; the last update (client 1's item) resolves them all.
inline std::vector<Bytes> chained_pending(std::uint32_t n, std::string_view character = "a") {
  std::vector<Bytes> out;
  for (std::uint32_t k = n; k >= 1; --k) {
    Writer a;
    a.var(1).var(1).var(k + 1).var(0).u8(0x84).var(k).var(0).str(character).var(0);
    out.push_back(a.take());
  }
  Writer first;
  first.var(1).var(1).var(1).var(0).root_item(4).str(character).var(0);
  out.push_back(first.take());
  return out;
}

// Case 3c: one update naming `n` clients, each starting at clock 1.
inline std::vector<Bytes> many_waiting_clients(std::uint32_t n) {
  Writer a;
  a.var(n);
  for (std::uint32_t i = 0; i < n; ++i) a.var(1).var(i + 2).var(1).root_item(4).str("a");
  a.var(0);
  return {a.take()};
}

// Case 5a: a value list of `n` empty maps.
inline std::vector<Bytes> empty_maps(std::uint32_t n) {
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(8).var(n);
  for (std::uint32_t i = 0; i < n; ++i) a.u8(118).var(0);
  a.var(0);
  return {a.take()};
}

// Case 5b/5c: an embedded JSON array of `n` copies of one element.
inline std::vector<Bytes> json_array(std::uint32_t n, std::string_view element) {
  std::string json = "[";
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i) json.push_back(',');
    json += element;
  }
  json.push_back(']');
  Writer a;
  a.var(1).var(1).var(1).var(0).root_item(5).str(json).var(0);
  return {a.take()};
}

}  // namespace velmora::crdt::hostile

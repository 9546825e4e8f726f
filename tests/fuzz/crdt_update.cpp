// Feeds arbitrary bytes to the update decoder and, when they decode, applies
// them to a document that already holds content. Whatever the bytes, the
// engine must not crash, leak or hang, and a second replica rebuilt from the
// first one's full state must read the same.
//
// Limits: unless given on the command line, each input may take at most 5 s
// (-timeout=5) and the process at most 2 GiB (-rss_limit_mb=2048); an update
// that costs more than that is a finding. Seeds: tests/fuzz/seeds/crdt_update
// (inputs that once aborted the engine). Run as
//   build/fuzz/tests/fuzz/fuzz_crdt_update -max_total_time=600 corpus/ tests/fuzz/seeds/crdt_update
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../cpp/crdt/hostile_inputs.hpp"
#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"

using namespace velmora::crdt;

namespace {

std::string render(const Document& doc) {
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
      // Characters with the attributes in force (format marks themselves may
      // differ: the receiving replica tidies redundant ones).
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

}  // namespace

// Puts the default limits right after the program name, so that the same
// flags given on the command line (parsed later) win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char timeout[] = "-timeout=5";
  static char rss[] = "-rss_limit_mb=2048";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, {timeout, rss});
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto update = decode_update_v1(data, size);
  if (!update) return 0;
  // Merging an update with itself must keep it decodable.
  {
    std::vector<Update> twice;
    twice.push_back(std::move(*update));
    auto again = decode_update_v1(data, size);
    twice.push_back(std::move(*again));
    auto merged = encode_update_v1(merge_updates(std::move(twice)));
    if (!decode_update_v1(merged)) std::abort();
  }
  update = decode_update_v1(data, size);
  Document doc = hostile::seeded_document();
  {
    auto txn = doc.transact_mut(std::string("pptx:remote"));
    (void)integrate_update(*txn, std::move(*update));
  }
  // A replica rebuilt from the full state reads the same.
  std::vector<std::uint8_t> state;
  {
    auto r = doc.transact();
    state = encode_state_as_update_v1(r->store(), {});
  }
  auto full = decode_update_v1(state);
  if (!full) std::abort();
  Document copy(DocumentOptions::with_client(2));
  {
    auto txn = copy.transact_mut(std::string("pptx:remote"));
    if (!integrate_update(*txn, std::move(*full))) std::abort();
  }
  std::string a = render(doc), b = render(copy);
  if (a != b) {
    std::fprintf(stderr, "replicas differ:\n  %s\n  %s\ninput:", a.c_str(), b.c_str());
    for (std::size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
    std::fprintf(stderr, "\n");
    std::abort();
  }
  return 0;
}

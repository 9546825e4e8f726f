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
  std::string a = hostile::render_document(doc), b = hostile::render_document(copy);
  if (a != b) {
    std::fprintf(stderr, "replicas differ:\n  %s\n  %s\ninput:", a.c_str(), b.c_str());
    for (std::size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
    std::fprintf(stderr, "\n");
    std::abort();
  }
  return 0;
}

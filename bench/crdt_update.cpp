// Update exchange costs: encoding a whole document, decoding it, its state
// vector, a diff against a peer half way behind, and integrating the whole
// state into an empty replica. Documents: the final states of the real
// editing traces (replayed one transaction per patch) and a map of 100,000
// entries. Beside each, the floor: a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "crdt/integrate.hpp"
#include "editing_trace.hpp"

namespace {

using namespace velmora::crdt;
using Bytes = std::vector<std::uint8_t>;

struct Subject {
  std::unique_ptr<Document> doc;
  Bytes state;
  StateVector half;  // a peer that holds half of every client's clocks
};

Document replay_trace(const std::string& name) {
  std::string text = velmora_bench::read_editing_trace(name);
  auto json = parse_any_json(text);
  if (!json) throw std::runtime_error("bad trace");
  Document doc(DocumentOptions::with_client(1));
  for (const auto& txn : json->as_map().at("txns").as_array()) {
    for (const auto& p : txn.as_map().at("patches").as_array()) {
      const auto& a = p.as_array();
      auto t = doc.transact_mut();
      auto shared = get_or_insert_text(*t, "t");
      auto pos = static_cast<std::uint32_t>(a[0].as_number());
      auto del = static_cast<std::uint32_t>(a[1].as_number());
      if (del) (void)shared.remove_range(*t, pos, del);
      if (!a[2].as_string().empty()) (void)shared.insert(*t, pos, a[2].as_string());
    }
  }
  return doc;
}

Document big_map() {
  Document doc(DocumentOptions::with_client(7));
  auto t = doc.transact_mut();
  auto m = get_or_insert_map(*t, "m");
  for (int i = 0; i < 100000; ++i) {
    std::string key = "key";
    key += std::to_string(i);
    (void)m.insert_number(*t, key, i);
  }
  return doc;
}

Subject& subject(const std::string& name) {
  static std::map<std::string, Subject> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Subject s;
  s.doc = std::make_unique<Document>(name == "map-100k" ? big_map() : replay_trace(name));
  auto r = s.doc->transact();
  s.state = encode_state_as_update_v1(r->store(), {});
  for (const auto& [c, k] : r->store().state_vector().clocks) s.half.clocks[c] = k / 2;
  return cache.emplace(name, std::move(s)).first->second;
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * static_cast<std::int64_t>(state.iterations()));
  state.counters["update_KiB"] = static_cast<double>(bytes) / 1024.0;
}

void BM_Copy(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  Bytes out(s.state.size());
  for (auto _ : state) {
    std::memcpy(out.data(), s.state.data(), s.state.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, s.state.size());
}

void BM_Encode(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  auto r = s.doc->transact();
  for (auto _ : state) benchmark::DoNotOptimize(encode_state_as_update_v1(r->store(), {}));
  report(state, s.state.size());
}

void BM_Decode(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  for (auto _ : state) benchmark::DoNotOptimize(decode_update_v1(s.state));
  report(state, s.state.size());
}

void BM_StateVector(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  auto r = s.doc->transact();
  for (auto _ : state) benchmark::DoNotOptimize(encode_state_vector(r->store().state_vector()));
}

void BM_Diff(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  auto r = s.doc->transact();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto d = encode_diff_v1(r->store(), s.half);
    bytes = d.size();
    benchmark::DoNotOptimize(d);
  }
  report(state, bytes);
}

void BM_Integrate(benchmark::State& state, const std::string& name) {
  Subject& s = subject(name);
  for (auto _ : state) {
    state.PauseTiming();
    auto u = decode_update_v1(s.state);
    auto fresh = std::make_unique<Document>(DocumentOptions::with_client(99));
    state.ResumeTiming();
    {
      auto t = fresh->transact_mut(std::string("pptx:remote"));
      if (!integrate_update(*t, std::move(*u))) state.SkipWithError("integration failed");
    }
    state.PauseTiming();
    {
      auto r = fresh->transact();
      if (encode_state_as_update_v1(r->store(), {}).size() != s.state.size()) state.SkipWithError("replica differs");
    }
    fresh.reset();
    state.ResumeTiming();
  }
  report(state, s.state.size());
}

void register_all() {
  for (const char* name : {"automerge-paper", "seph-blog1", "map-100k"}) {
    std::string n(name);
    benchmark::RegisterBenchmark(("copy/" + n).c_str(), BM_Copy, n);
    benchmark::RegisterBenchmark(("encode/" + n).c_str(), BM_Encode, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("decode/" + n).c_str(), BM_Decode, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("state_vector/" + n).c_str(), BM_StateVector, n);
    benchmark::RegisterBenchmark(("diff_half/" + n).c_str(), BM_Diff, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("integrate/" + n).c_str(), BM_Integrate, n)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

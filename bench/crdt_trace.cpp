// Replays real editing traces through the shared text type, one transaction
// per patch, beside a plain gap-buffer replay of the same trace (the floor).
// Reports wall time and peak heap of each replay (the largest over the
// iterations: the first one also pays for the item pool, which later ones
// reuse); the text replay also reports its ratio to the gap buffer of the
// same trace.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "editing_trace.hpp"

// ---- heap accounting --------------------------------------------------------

static std::size_t g_heap_now = 0;
static std::size_t g_heap_peak = 0;

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_heap_now += malloc_usable_size(p);
  if (g_heap_now > g_heap_peak) g_heap_peak = g_heap_now;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_heap_now -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace velmora::crdt;

struct Patch {
  std::uint32_t pos;
  std::uint32_t del;
  std::string ins;       // UTF-8
  std::u16string ins16;  // UTF-16, for the gap buffer
};

struct Trace {
  std::vector<Patch> patches;
  std::string end_content;
};

std::u16string to_utf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t len;
    if (c < 0x80)
      cp = c, len = 1;
    else if (c < 0xE0)
      cp = c & 0x1F, len = 2;
    else if (c < 0xF0)
      cp = c & 0x0F, len = 3;
    else
      cp = c & 0x07, len = 4;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

const Trace& load(const std::string& name) {
  static std::unordered_map<std::string, Trace> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::string text = velmora_bench::read_editing_trace(name);
  auto doc = parse_any_json(text);
  if (!doc) throw std::runtime_error("bad trace JSON: " + doc.error().description);
  Trace t;
  const auto& m = doc->as_map();
  t.end_content = m.at("endContent").as_string();
  // The traces hold no characters above U+FFFF, so code-point positions are
  // UTF-16 positions.
  for (const auto& txn : m.at("txns").as_array()) {
    for (const auto& p : txn.as_map().at("patches").as_array()) {
      const auto& a = p.as_array();
      Patch patch{static_cast<std::uint32_t>(a[0].as_number()), static_cast<std::uint32_t>(a[1].as_number()),
                  a[2].as_string(), to_utf16(a[2].as_string())};
      t.patches.push_back(std::move(patch));
    }
  }
  return cache.emplace(name, std::move(t)).first->second;
}

// A gap buffer of UTF-16 units.
class GapBuffer {
 public:
  void move_gap(std::size_t pos) {
    if (pos < gap_start_) {
      std::size_t n = gap_start_ - pos;
      std::copy_backward(buf_.begin() + static_cast<std::ptrdiff_t>(pos),
                         buf_.begin() + static_cast<std::ptrdiff_t>(gap_start_),
                         buf_.begin() + static_cast<std::ptrdiff_t>(gap_end_));
      gap_start_ -= n;
      gap_end_ -= n;
    } else if (pos > gap_start_) {
      std::size_t n = pos - gap_start_;
      std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(gap_end_),
                buf_.begin() + static_cast<std::ptrdiff_t>(gap_end_ + n),
                buf_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
      gap_start_ += n;
      gap_end_ += n;
    }
  }
  void insert(std::size_t pos, const std::u16string& s) {
    if (gap_end_ - gap_start_ < s.size()) grow(s.size());
    move_gap(pos);
    std::copy(s.begin(), s.end(), buf_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
    gap_start_ += s.size();
  }
  void remove(std::size_t pos, std::size_t n) {
    move_gap(pos);
    gap_end_ += n;
  }
  std::u16string text() const {
    std::u16string s(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
    s.append(buf_.begin() + static_cast<std::ptrdiff_t>(gap_end_), buf_.end());
    return s;
  }

 private:
  void grow(std::size_t need) {
    std::size_t extra = std::max(need, buf_.size() + 64);
    std::vector<char16_t> nb(buf_.size() + extra);
    std::copy(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(gap_start_), nb.begin());
    std::size_t tail = buf_.size() - gap_end_;
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(gap_end_), buf_.end(),
              nb.end() - static_cast<std::ptrdiff_t>(tail));
    gap_end_ = nb.size() - tail;
    buf_ = std::move(nb);
  }
  std::vector<char16_t> buf_;
  std::size_t gap_start_ = 0;
  std::size_t gap_end_ = 0;
};

std::unordered_map<std::string, double> g_gap_seconds;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GapBuffer(benchmark::State& state, const std::string& name) {
  const Trace& trace = load(name);
  double total = 0, best = 1e9;
  std::size_t peak = 0;
  for (auto _ : state) {
    std::size_t base = g_heap_now;
    g_heap_peak = g_heap_now;
    auto t0 = std::chrono::steady_clock::now();
    GapBuffer gb;
    for (const auto& p : trace.patches) {
      if (p.del) gb.remove(p.pos, p.del);
      if (!p.ins16.empty()) gb.insert(p.pos, p.ins16);
    }
    double took = seconds_since(t0);
    total += took;
    best = std::min(best, took);
    peak = std::max(peak, g_heap_peak - base);
    if (gb.text() != to_utf16(trace.end_content)) state.SkipWithError("gap buffer replay differs from endContent");
  }
  g_gap_seconds[name] = best;
  state.counters["ms"] = 1e3 * total / static_cast<double>(state.iterations());
  state.counters["ms_min"] = 1e3 * best;
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["patches"] = static_cast<double>(trace.patches.size());
}

void BM_SharedText(benchmark::State& state, const std::string& name) {
  const Trace& trace = load(name);
  double total = 0, best = 1e9;
  std::size_t peak = 0;
  for (auto _ : state) {
    std::size_t base = g_heap_now;
    g_heap_peak = g_heap_now;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    {
      Document doc(DocumentOptions::with_client(1));
      for (const auto& p : trace.patches) {
        auto txn = doc.transact_mut();
        auto text = get_or_insert_text(*txn, "t");
        if (p.del && !text.remove_range(*txn, p.pos, p.del)) ok = false;
        if (!p.ins.empty() && !text.insert(*txn, p.pos, p.ins)) ok = false;
      }
      double took = seconds_since(t0);
      total += took;
      best = std::min(best, took);
      peak = std::max(peak, g_heap_peak - base);
      auto r = doc.transact();
      const Branch* b = r->store().get_root("t");
      if (!ok || SharedText(const_cast<Branch*>(b)).to_string() != trace.end_content)
        state.SkipWithError("shared text replay differs from endContent");
      state.counters["blocks"] = static_cast<double>(r->store().clients.at(1).size());
    }
  }
  double mean = total / static_cast<double>(state.iterations());
  state.counters["ms"] = 1e3 * mean;
  state.counters["ms_min"] = 1e3 * best;
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  // Fastest against fastest: the least disturbed runs of both.
  auto gap = g_gap_seconds.find(name);
  if (gap != g_gap_seconds.end() && gap->second > 0) state.counters["x_gap_buffer"] = best / gap->second;
}

}  // namespace

BENCHMARK_CAPTURE(BM_GapBuffer, automerge_paper, std::string("automerge-paper"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SharedText, automerge_paper, std::string("automerge-paper"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_GapBuffer, seph_blog1, std::string("seph-blog1"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SharedText, seph_blog1, std::string("seph-blog1"))->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();

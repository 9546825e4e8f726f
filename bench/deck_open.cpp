// Opening the sample decks into deck sessions (parse, bootstrap, check: the
// session's open path, whose fingerprint of the bytes is taken when first
// read) beside python-pptx opening the same decks in the same run (the
// yardstick, run as a black box in a child process that times its own loop,
// so interpreter start-up is not counted), and the session's part alone
// (open_source_deck_session on packages parsed before the clock runs).
//
// Before the benchmarks run, each deck is opened in a forked child that
// reports its peak resident memory above its level just before opening,
// twice: cold (the first open in the child, so the pages of code the open runs
// and the libraries' one-time set-up are counted) and warm (after one open of
// the same deck, with the free heap given back and the peak reset to the
// resident level: what the deck itself costs). The preamble prints the peak
// divided by the deck's inflated size (the sum of its uncompressed entries)
// for every deck above 3.6x warm (the margin kept below the 4x target, so
// that measurement noise cannot carry a deck over it) and for the worst deck
// of each.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "edit/session.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "ratio_reporter.hpp"
#include "sample_decks.hpp"

namespace {

namespace fs = std::filesystem;

using velmora::bench::deck_bytes;
using velmora::bench::deck_paths;
using velmora::bench::DeckBytes;
using velmora::bench::inflated_size;
using velmora::bench::PythonYardstick;

std::int64_t total_inflated() {
  static const std::int64_t total = [] {
    std::int64_t n = 0;
    for (const auto& d : deck_bytes()) n += inflated_size(*d);
    return n;
  }();
  return total;
}

// The session's open path, as the host runs it on a deck's bytes (which the
// package then shares).
bool open_deck(const DeckBytes& bytes, std::string* error = nullptr) {
  auto package = velmora::pptx::package::load_pptx_package(bytes, velmora::pptx::ParseLimits{});
  if (!package) {
    if (error) *error = package.error().display();
    return false;
  }
  auto session = velmora::edit::open_source_deck_session(std::move(*package), 1);
  if (!session && error) *error = session.error().display();
  benchmark::DoNotOptimize(session);
  return session.has_value();
}

// ---- peak memory per deck --------------------------------------------------------

struct DeckMemory {
  std::string name;
  std::int64_t inflated = 0;
  long cold_kb = -1;  // -1: the child failed
  long warm_kb = -1;
  double ratio(long kb) const { return kb * 1024.0 / static_cast<double>(inflated); }
};

long open_peak_kb(const fs::path& path, bool warm) {
  return velmora::bench::round_peak_kb(path, warm, [](const DeckBytes& bytes) { return open_deck(bytes); });
}

std::vector<DeckMemory> measure_memory() {
  std::vector<DeckMemory> out;
  for (const auto& p : deck_paths()) {
    DeckMemory m;
    m.name = p.filename().string();
    m.inflated = inflated_size(velmora::test::read_file_bytes(p));
    m.cold_kb = open_peak_kb(p, false);
    m.warm_kb = open_peak_kb(p, true);
    out.push_back(m);
  }
  return out;
}

void print_memory(const std::vector<DeckMemory>& decks) {
  constexpr double kTarget = 4.0;
  constexpr double kMargin = 3.6;
  for (const auto& d : decks) {
    if (d.cold_kb < 0 || d.warm_kb < 0)
      std::printf("peak memory: %s did not open\n", d.name.c_str());
    else if (d.ratio(d.warm_kb) > kMargin)
      std::printf("peak memory over %.1fx warm: %s %.2f MB / %.2f MB inflated = %.2fx\n", kMargin, d.name.c_str(),
                  d.warm_kb / 1024.0, d.inflated / 1048576.0, d.ratio(d.warm_kb));
  }
  for (const bool warm : {false, true}) {
    const DeckMemory* worst = nullptr;
    for (const auto& d : decks) {
      const long kb = warm ? d.warm_kb : d.cold_kb;
      if (kb >= 0 && (!worst || d.ratio(kb) > worst->ratio(warm ? worst->warm_kb : worst->cold_kb))) worst = &d;
    }
    if (!worst) continue;
    const long kb = warm ? worst->warm_kb : worst->cold_kb;
    std::printf("peak memory / inflated size, %s, worst deck: %s %.2f MB / %.2f MB = %.2fx (target %.0fx)\n",
                warm ? "warm" : "cold", worst->name.c_str(), kb / 1024.0, worst->inflated / 1048576.0, worst->ratio(kb),
                kTarget);
  }
}

// ---- python-pptx, a child process that times one pass per request ---------------

// Reads the decks into memory once, then for every line on stdin opens each
// deck ("open": Presentation only; "read": also every slide's shapes and
// their text) and prints the seconds that pass took.
const char* kPythonServer = R"(
import io, sys, time, pptx
blobs = [open(p, 'rb').read() for p in sys.argv[1:]]
failed = set()
def one(i, b, read):
    try:
        prs = pptx.Presentation(io.BytesIO(b))
        if read:
            for slide in prs.slides:
                for shape in slide.shapes:
                    if shape.has_text_frame: shape.text_frame.text
    except Exception:
        failed.add(i)
for line in sys.stdin:
    read = line.strip() == 'read'
    t = time.perf_counter()
    for i, b in enumerate(blobs): one(i, b, read)
    print(time.perf_counter() - t, len(failed), flush=True)
)";

PythonYardstick& python() {
  static PythonYardstick child(kPythonServer);
  return child;
}

// ---- benchmarks ------------------------------------------------------------------

void BM_OpenSampleDecks_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i) {
      std::string error;
      if (!open_deck(decks[i], &error)) {
        state.SkipWithError((deck_paths()[i].filename().string() + ": " + error).c_str());
        return;
      }
    }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(decks.size());
}

// The session's part of opening alone: open_source_deck_session on packages
// parsed before the clock runs.
void BM_OpenDeckSessions_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  std::vector<velmora::pptx::model::PptxPackage> packages;
  for (auto _ : state) {
    state.PauseTiming();
    packages.clear();
    for (const auto& d : decks) packages.push_back(*velmora::pptx::package::load_pptx_package(d, {}));
    state.ResumeTiming();
    for (std::size_t i = 0; i < decks.size(); ++i) {
      auto session = velmora::edit::open_source_deck_session(std::move(packages[i]), 1);
      if (!session) {
        state.SkipWithError((deck_paths()[i].filename().string() + ": " + session.error().display()).c_str());
        return;
      }
      benchmark::DoNotOptimize(session);
    }
  }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(decks.size());
}

void python_pass(benchmark::State& state, const char* mode) {
  int failed = 0;
  for (auto _ : state) {
    const double seconds = python().pass(mode, &failed);
    if (seconds < 0) {
      state.SkipWithError("python-pptx is not available");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(deck_paths().size());
  state.counters["failed"] = failed;
}

void BM_OpenSampleDecks_PythonPptx(benchmark::State& state) { python_pass(state, "open"); }
void BM_OpenAndReadSampleDecks_PythonPptx(benchmark::State& state) { python_pass(state, "read"); }

BENCHMARK(BM_OpenSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDeckSessions_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSampleDecks_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndReadSampleDecks_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Measured first, from a parent that has not yet allocated much.
  const std::vector<DeckMemory> memory = measure_memory();
  return velmora_bench::run_with_ratios(
      argc, argv, [&] { print_memory(memory); },
      {{"open (inflated MB/s) vs python-pptx open", "BM_OpenSampleDecks_Velmora", "BM_OpenSampleDecks_PythonPptx"},
       {"open (inflated MB/s) vs python-pptx open + read text", "BM_OpenSampleDecks_Velmora",
        "BM_OpenAndReadSampleDecks_PythonPptx"}});
}

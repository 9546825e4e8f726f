// Opening and saving the sample decks through deck sessions, unedited and
// with one edit (a character typed at the start of the first story, or the
// first shape moved when no slide holds a story), beside python-pptx opening,
// editing the same way and saving the same decks in the same run (the
// yardstick, a child process that times its own loop, so interpreter start-up
// is not counted). The save alone is timed too, on sessions opened before.
//
// Before the benchmarks run, each deck is opened, edited and saved in a forked
// child that reports its peak resident memory above its level just before,
// cold (the first round in the child) and warm (after one round, with the free
// heap given back and the peak reset to the resident level). After the runs,
// a table gives every deck's fastest round against python-pptx's fastest and
// the peak divided by the deck's inflated size (the sum of its uncompressed
// entries), with the fastest save alone and the warm peak of the open and the
// edit alone (what the save adds is the difference), then the totals.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "edit/reader.hpp"
#include "edit/save.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "ratio_reporter.hpp"
#include "sample_decks.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velmora;

using velmora::bench::deck_bytes;
using velmora::bench::deck_paths;
using velmora::bench::DeckBytes;
using velmora::bench::inflated_size;
using velmora::bench::PythonYardstick;

const std::vector<std::int64_t>& inflated_sizes() {
  static const std::vector<std::int64_t> sizes = [] {
    std::vector<std::int64_t> out;
    for (const auto& d : deck_bytes()) out.push_back(inflated_size(*d));
    return out;
  }();
  return sizes;
}

std::int64_t total_inflated() {
  std::int64_t n = 0;
  for (std::int64_t s : inflated_sizes()) n += s;
  return n;
}

// Types into the first story, or moves the first shape when no slide holds a
// story.
std::expected<void, std::string> apply_edit(edit::DeckSession& session) {
  auto deck = edit::read_deck_snapshot(session.document, *session.package);
  if (!deck) return std::unexpected(deck.error().display());
  for (const edit::SlideSnapshot& slide : deck->slides)
    for (const edit::ShapeSnapshot& shape : slide.shapes)
      if (!shape.textStories.empty()) {
        auto typed = edit::edit_insert_text(session, edit::EditOrigin::local, shape.textStories[0].id, 0, "x",
                                            edit::TextStyle{});
        if (!typed) return std::unexpected(typed.error().display());
        return {};
      }
  for (const edit::SlideSnapshot& slide : deck->slides)
    if (!slide.shapes.empty()) {
      const edit::ShapeSnapshot& shape = slide.shapes[0];
      auto moved = edit::edit_set_shape_rect(session, edit::EditOrigin::local, slide.id, shape.id,
                                             edit::Rect{shape.x + 12700, shape.y, shape.width, shape.height});
      if (!moved) return std::unexpected(moved.error().display());
      return {};
    }
  return {};
}

// The host's open path on a deck's bytes and the edit when asked.
std::expected<edit::SessionPtr, std::string> open_deck(const DeckBytes& bytes, bool edited) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return std::unexpected(package.error().display());
  auto session = edit::open_source_deck_session(std::move(*package), 1);
  if (!session) return std::unexpected(session.error().display());
  if (edited)
    if (auto done = apply_edit(**session); !done) return std::unexpected(done.error());
  return std::move(*session);
}

bool save(const edit::DeckSession& session, std::string* error = nullptr) {
  auto saved = edit::save_deck_to_pptx(session);
  if (!saved) {
    if (error) *error = saved.error().display();
    return false;
  }
  benchmark::DoNotOptimize(saved->data());
  return true;
}

// Opening, the edit when asked, and the save.
bool open_and_save(const DeckBytes& bytes, bool edited, std::string* error = nullptr) {
  auto session = open_deck(bytes, edited);
  if (!session) {
    if (error) *error = session.error();
    return false;
  }
  return save(**session, error);
}

// ---- peak memory per deck --------------------------------------------------------

struct DeckMemory {
  long cold_kb = -1;  // -1: the child failed
  long warm_kb = -1;
  long open_warm_kb = -1;  // the open and the edit alone, warm
};

long save_peak_kb(const fs::path& path, bool warm) {
  return velmora::bench::round_peak_kb(path, warm, [](const DeckBytes& bytes) { return open_and_save(bytes, true); });
}

long open_peak_kb(const fs::path& path) {
  return velmora::bench::round_peak_kb(path, true, [](const DeckBytes& bytes) {
    auto session = open_deck(bytes, true);
    benchmark::DoNotOptimize(session);
    return session.has_value();
  });
}

std::vector<DeckMemory> measure_memory() {
  std::vector<DeckMemory> out;
  for (const auto& p : deck_paths()) out.push_back({save_peak_kb(p, false), save_peak_kb(p, true), open_peak_kb(p)});
  return out;
}

// ---- fastest round per deck, ours and python-pptx's ------------------------------

enum Mode { kUnedited, kEdited, kModes };

struct DeckTimes {
  std::vector<double> velmora[kModes];
  std::vector<double> python[kModes];
  std::vector<double> save[kModes];  // the save alone
};

DeckTimes& deck_times() {
  static DeckTimes times = [] {
    DeckTimes t;
    for (int m = 0; m < kModes; ++m) {
      t.velmora[m].assign(deck_paths().size(), std::numeric_limits<double>::infinity());
      t.python[m].assign(deck_paths().size(), std::numeric_limits<double>::infinity());
      t.save[m].assign(deck_paths().size(), std::numeric_limits<double>::infinity());
    }
    return t;
  }();
  return times;
}

// ---- python-pptx, a child process that times one pass per request ---------------

// Reads the decks into memory once, then for every line on stdin opens each
// deck, edits it when the line is "edit" (the first run of the first text
// frame gets an "x" in front, or else the first shape moves by 12700 EMU) and
// saves it into memory, and prints the seconds of the pass, how many decks
// failed, and the seconds of each deck.
const char* kPythonServer = R"(
import io, sys, time, pptx
blobs = [open(p, 'rb').read() for p in sys.argv[1:]]
failed = set()
def edit(prs):
    for slide in prs.slides:
        for shape in slide.shapes:
            if shape.has_text_frame:
                for p in shape.text_frame.paragraphs:
                    if p.runs:
                        p.runs[0].text = 'x' + p.runs[0].text
                        return
    for slide in prs.slides:
        for shape in slide.shapes:
            shape.left = (shape.left or 0) + 12700
            return
def one(i, b, edited):
    try:
        prs = pptx.Presentation(io.BytesIO(b))
        if edited: edit(prs)
        prs.save(io.BytesIO())
    except Exception:
        failed.add(i)
for line in sys.stdin:
    edited = line.strip() == 'edit'
    each = []
    t = time.perf_counter()
    for i, b in enumerate(blobs):
        s = time.perf_counter()
        one(i, b, edited)
        each.append(time.perf_counter() - s)
    total = time.perf_counter() - t
    print(total, len(failed), *each, flush=True)
)";

PythonYardstick& python() {
  static PythonYardstick child(kPythonServer);
  return child;
}

// ---- benchmarks ------------------------------------------------------------------

void velmora_pass(benchmark::State& state, Mode mode) {
  const auto& decks = deck_bytes();
  std::vector<double>& fastest = deck_times().velmora[mode];
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::string error;
      if (!open_and_save(decks[i], mode == kEdited, &error)) {
        state.SkipWithError((deck_paths()[i].filename().string() + ": " + error).c_str());
        return;
      }
      fastest[i] =
          std::min(fastest[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(decks.size());
}

void python_pass(benchmark::State& state, Mode mode) {
  int failed = 0;
  std::vector<double> each;
  std::vector<double>& fastest = deck_times().python[mode];
  for (auto _ : state) {
    const double seconds = python().pass(mode == kEdited ? "edit" : "plain", &failed, &each);
    if (seconds < 0) {
      state.SkipWithError("python-pptx is not available");
      return;
    }
    state.SetIterationTime(seconds);
    for (std::size_t i = 0; i < each.size(); ++i) fastest[i] = std::min(fastest[i], each[i]);
  }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(deck_paths().size());
  state.counters["failed"] = failed;
}

// The save alone, on sessions opened (and edited) before the timing.
void velmora_save_pass(benchmark::State& state, Mode mode) {
  const auto& decks = deck_bytes();
  std::vector<edit::SessionPtr> sessions;
  for (std::size_t i = 0; i < decks.size(); ++i) {
    auto session = open_deck(decks[i], mode == kEdited);
    if (!session) {
      state.SkipWithError((deck_paths()[i].filename().string() + ": " + session.error()).c_str());
      return;
    }
    sessions.push_back(std::move(*session));
  }
  std::vector<double>& fastest = deck_times().save[mode];
  for (auto _ : state)
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::string error;
      if (!save(*sessions[i], &error)) {
        state.SkipWithError((deck_paths()[i].filename().string() + ": " + error).c_str());
        return;
      }
      fastest[i] =
          std::min(fastest[i], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  state.SetBytesProcessed(state.iterations() * total_inflated());
  state.counters["decks"] = static_cast<double>(decks.size());
}

void BM_OpenSaveSampleDecks_Velmora(benchmark::State& state) { velmora_pass(state, kUnedited); }
void BM_SaveSampleDecks_Velmora(benchmark::State& state) { velmora_save_pass(state, kUnedited); }
void BM_SaveEditedSampleDecks_Velmora(benchmark::State& state) { velmora_save_pass(state, kEdited); }
void BM_OpenEditSaveSampleDecks_Velmora(benchmark::State& state) { velmora_pass(state, kEdited); }
void BM_OpenSaveSampleDecks_PythonPptx(benchmark::State& state) { python_pass(state, kUnedited); }
void BM_OpenEditSaveSampleDecks_PythonPptx(benchmark::State& state) { python_pass(state, kEdited); }

BENCHMARK(BM_OpenSaveSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEditSaveSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEditedSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSaveSampleDecks_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenEditSaveSampleDecks_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the per-deck table ----------------------------------------------------------

void print_decks(const std::vector<DeckMemory>& memory) {
  constexpr double kSpeedTarget = 10.0, kMemoryTarget = 4.0;
  const DeckTimes& t = deck_times();
  std::printf("\n%-40s %9s %9s %7s %9s %9s %7s %8s %8s %7s %7s %7s\n", "deck (fastest round)", "ours ms", "py ms", "x",
              "ours+ed", "py+ed", "x", "save ms", "save+ed", "mem cld", "mem wrm", "open wm");
  double sums[kModes][2] = {};
  double save_sums[kModes] = {};
  std::int64_t inflated_ok = 0;
  long cold_kb = 0, warm_kb = 0;
  double worst_cold = 0, worst_warm = 0;
  int over_target = 0;
  const auto ratio = [](long kb, double inflated) { return kb < 0 ? -1 : kb * 1024.0 / inflated; };
  for (std::size_t i = 0; i < deck_paths().size(); ++i) {
    const double inflated = static_cast<double>(inflated_sizes()[i]);
    const DeckMemory& m = memory[i];
    const double cold = ratio(m.cold_kb, inflated), warm = ratio(m.warm_kb, inflated);
    std::printf("%-40s", deck_paths()[i].filename().string().c_str());
    for (int mode = 0; mode < kModes; ++mode) {
      const double ours = t.velmora[mode][i], theirs = t.python[mode][i];
      std::printf(" %9.3f %9.3f %7.1f", ours * 1e3, theirs * 1e3, theirs / ours);
      sums[mode][0] += ours;
      sums[mode][1] += theirs;
    }
    for (int mode = 0; mode < kModes; ++mode) {
      std::printf(" %8.3f", t.save[mode][i] * 1e3);
      save_sums[mode] += t.save[mode][i];
    }
    std::printf(" %6.2fx %6.2fx %6.2fx\n", cold, warm, ratio(m.open_warm_kb, inflated));
    if (m.cold_kb >= 0 && m.warm_kb >= 0) {
      inflated_ok += inflated_sizes()[i];
      cold_kb += m.cold_kb;
      warm_kb += m.warm_kb;
      worst_cold = std::max(worst_cold, cold);
      worst_warm = std::max(worst_warm, warm);
      over_target += warm > kMemoryTarget;
    }
  }
  std::printf("%-40s", "total (sum of the fastest rounds)");
  for (int mode = 0; mode < kModes; ++mode)
    std::printf(" %9.3f %9.3f %7.1f", sums[mode][0] * 1e3, sums[mode][1] * 1e3, sums[mode][1] / sums[mode][0]);
  for (int mode = 0; mode < kModes; ++mode) std::printf(" %8.3f", save_sums[mode] * 1e3);
  std::printf(" %6.2fx %6.2fx\n", cold_kb * 1024.0 / inflated_ok, warm_kb * 1024.0 / inflated_ok);
  std::printf("targets: at least %.0fx faster than python-pptx; peak memory at most %.0fx the inflated size\n",
              kSpeedTarget, kMemoryTarget);
  std::printf("peak memory / inflated size, worst deck: cold %.2fx, warm %.2fx; decks over the target warm: %d\n\n",
              worst_cold, worst_warm, over_target);
}

}  // namespace

int main(int argc, char** argv) {
  // Measured first, from a parent that has not yet allocated much.
  const std::vector<DeckMemory> memory = measure_memory();
  return velmora_bench::run_with_ratios(
      argc, argv, [&] { print_decks(memory); },
      {{"open + save (inflated MB/s) vs python-pptx open + save", "BM_OpenSaveSampleDecks_Velmora",
        "BM_OpenSaveSampleDecks_PythonPptx"},
       {"open + edit + save (inflated MB/s) vs python-pptx open + edit + save", "BM_OpenEditSaveSampleDecks_Velmora",
        "BM_OpenEditSaveSampleDecks_PythonPptx"}});
}

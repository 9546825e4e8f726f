// Replays the first 20,000 patches of the automerge-paper editing trace
// through the deck's story edits (one edit per patch, each re-reading its
// story) beside the plain shared-text replay of the same patches, and reports
// the ratio of the fastest runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/session.hpp"
#include "edit/text_edits.hpp"
#include "editing_trace.hpp"

namespace {

using namespace velmora;

constexpr std::size_t kPatches = 20000;
const std::string kStory = "story:slide:0:256:shape:0:0";

struct Patch {
  std::uint32_t pos;
  std::uint32_t del;
  std::string ins;
};

const std::vector<Patch>& patches() {
  static const std::vector<Patch> list = [] {
    auto doc = crdt::parse_any_json(velmora_bench::read_editing_trace("automerge-paper"));
    if (!doc) throw std::runtime_error("bad trace JSON: " + doc.error().description);
    std::vector<Patch> out;
    // The trace holds no characters above U+FFFF: its positions are UTF-16
    // offsets.
    for (const auto& txn : doc->as_map().at("txns").as_array()) {
      for (const auto& p : txn.as_map().at("patches").as_array()) {
        if (out.size() == kPatches) return out;
        const auto& a = p.as_array();
        out.push_back({static_cast<std::uint32_t>(a[0].as_number()), static_cast<std::uint32_t>(a[1].as_number()),
                       a[2].as_string()});
      }
    }
    return out;
  }();
  return list;
}

// A deck whose one shape has an empty story: a single paragraph mark.
pptx::model::PptxPackage one_story_package() {
  pptx::model::PptxPackage p;
  p.presentation.partPath = "ppt/presentation.xml";
  p.presentation.widthEmu = 9144000;
  p.presentation.heightEmu = 6858000;
  p.presentation.slides.push_back({256, "rId2", "ppt/slides/slide1.xml"});
  pptx::model::Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  pptx::model::Shape shape;
  shape.common.id = 2;
  shape.common.transform.width = 100;
  shape.common.transform.height = 100;
  shape.text = pptx::model::TextBody{};
  slide.shapes.push_back(shape);
  p.slides.push_back(std::move(slide));
  return p;
}

double g_plain_best = 0;
std::string g_plain_text;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlainTextReplay(benchmark::State& state) {
  const auto& list = patches();
  double best = 1e9;
  for (auto _ : state) {
    crdt::Document doc(crdt::DocumentOptions::with_client(1));
    const auto t0 = std::chrono::steady_clock::now();
    for (const Patch& p : list) {
      auto txn = doc.transact_mut();
      auto text = crdt::get_or_insert_text(*txn, "t");
      if (p.del) (void)text.remove_range(*txn, p.pos, p.del);
      if (!p.ins.empty()) (void)text.insert(*txn, p.pos, p.ins);
    }
    best = std::min(best, seconds_since(t0));
    auto r = doc.transact();
    g_plain_text = crdt::SharedText(r->store().get_root("t")).to_string();
  }
  g_plain_best = best;
  state.counters["ms_min"] = 1e3 * best;
  state.counters["patches"] = static_cast<double>(list.size());
}

void BM_DeckStoryReplay(benchmark::State& state) {
  const auto& list = patches();
  double best = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = edit::open_deck_session(one_story_package(), std::string(64, '0'), 1);
    if (!session) throw std::runtime_error(session.error().display());
    state.ResumeTiming();
    edit::DeckSession& s = **session;
    bool ok = true;
    const auto t0 = std::chrono::steady_clock::now();
    for (const Patch& p : list) {
      if (p.del) ok &= edit::edit_delete_text(s, edit::EditOrigin::local, kStory, p.pos, p.pos + p.del).has_value();
      if (!p.ins.empty())
        ok &= edit::edit_insert_text(s, edit::EditOrigin::local, kStory, p.pos, p.ins, {}).has_value();
    }
    best = std::min(best, seconds_since(t0));
    auto r = s.document.transact();
    auto story = r->store().get_root("pptx:stories");
    auto text = crdt::SharedMap(story).get(kStory);
    if (!ok || crdt::SharedText(text->branch).to_string() != g_plain_text) {
      state.SkipWithError("the deck replay differs from the plain replay");
    }
  }
  state.counters["ms_min"] = 1e3 * best;
  if (g_plain_best > 0) state.counters["x_plain_text"] = best / g_plain_best;
}

}  // namespace

BENCHMARK(BM_PlainTextReplay)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeckStoryReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();

// Structured export of the sample decks with every inclusion on: from their
// bytes to the content's JSON text, beside python-pptx opening the same bytes
// and collecting the same facts (slides with their shapes, names, texts by
// paragraph and run, hyperlinks, tables by cell, notes) into json.dumps (the
// yardstick, a child process that times its own loop); and the export of
// decks already open beside opening them.
//
// After the runs, a table gives every deck's fastest round against
// python-pptx's fastest, and the export of the open deck against its opening.
#include "edit/export/export.hpp"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "pptx/package/loader.hpp"
#include "ratio_reporter.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora;
using velmora::bench::deck_bytes;
using velmora::bench::deck_paths;
using velmora::bench::DeckBytes;
using velmora::bench::PythonYardstick;

const edit::structured::PptxExportOptions& all_inclusions() {
  static const edit::structured::PptxExportOptions options = *edit::structured::deserialize_export_options(
      R"({"includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true})");
  return options;
}

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const auto& d : deck_bytes()) n += static_cast<std::int64_t>(d->size());
  return n;
}

enum Path { kBytesToContent, kOpen, kExportOpen, kPythonPptx, kPaths };

std::vector<double>& fastest(Path path) {
  static std::vector<std::vector<double>> times(
      kPaths, std::vector<double>(deck_paths().size(), std::numeric_limits<double>::infinity()));
  return times[path];
}

template <class F>
void timed(Path path, std::size_t deck, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fastest(path)[deck] = std::min(fastest(path)[deck], seconds);
}

edit::SessionPtr open_deck(const DeckBytes& bytes) {
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return nullptr;
  auto session = edit::open_source_deck_session(std::move(*package), 1);
  return session ? std::move(*session) : nullptr;
}

void BM_ExportSampleDecksFromBytes_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i)
      timed(kBytesToContent, i, [&] {
        auto content = edit::structured::export_package_bytes(*decks[i], all_inclusions());
        if (!content) return state.SkipWithError(content.error().display().c_str());
        const std::string text = json::to_answer_json(std::get<edit::structured::PptxStructuredContent>(*content));
        benchmark::DoNotOptimize(text.data());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_OpenSampleDecks_Velmora(benchmark::State& state) {
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i)
      timed(kOpen, i, [&] {
        auto session = open_deck(decks[i]);
        benchmark::DoNotOptimize(session.get());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_ExportOpenSampleDecks_Velmora(benchmark::State& state) {
  std::vector<edit::SessionPtr> sessions;
  for (const auto& d : deck_bytes()) sessions.push_back(open_deck(d));
  for (auto _ : state)
    for (std::size_t i = 0; i < sessions.size(); ++i)
      timed(kExportOpen, i, [&] {
        auto content = edit::structured::export_session_content(*sessions[i], all_inclusions());
        if (!content) return state.SkipWithError(content.error().display().c_str());
        const std::string text =
            json::to_answer_json(std::get<edit::structured::PptxStructuredContent>(content->outcome));
        benchmark::DoNotOptimize(text.data());
      });
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

// For every line on stdin: opens each deck and collects its facts into one
// json.dumps text; prints the seconds of the pass, the failures and each
// deck's seconds.
const char* kPythonServer = R"(
import io, json, sys, time, pptx
blobs = [open(p, 'rb').read() for p in sys.argv[1:]]
failed = set()
def runs_of(tf):
    out = []
    for p in tf.paragraphs:
        runs = []
        for r in p.runs:
            link = r.hyperlink.address if r.hyperlink is not None else None
            runs.append({'text': r.text, 'bold': r.font.bold, 'italic': r.font.italic, 'link': link})
        out.append({'level': p.level, 'alignment': str(p.alignment), 'runs': runs})
    return out
def shape_facts(shape):
    d = {'id': shape.shape_id, 'name': shape.name, 'kind': str(shape.shape_type)}
    if shape.is_placeholder:
        d['placeholder'] = {'type': str(shape.placeholder_format.type), 'index': shape.placeholder_format.idx}
    if shape.has_text_frame:
        d['stories'] = [runs_of(shape.text_frame)]
    if getattr(shape, 'has_table', False) and shape.has_table:
        d['table'] = [[runs_of(c.text_frame) for c in row.cells] for row in shape.table.rows]
    if shape.shape_type == 6:
        d['children'] = [shape_facts(s) for s in shape.shapes]
    return d
def one(i, b):
    try:
        prs = pptx.Presentation(io.BytesIO(b))
        slides = []
        for n, slide in enumerate(prs.slides):
            s = {'index': n, 'id': slide.slide_id, 'shapes': [shape_facts(sh) for sh in slide.shapes]}
            if slide.has_notes_slide:
                s['notes'] = slide.notes_slide.notes_text_frame.text if slide.notes_slide.notes_text_frame else ''
            slides.append(s)
        json.dumps({'slides': slides}, sort_keys=True)
    except Exception:
        failed.add(i)
for line in sys.stdin:
    each = []
    t = time.perf_counter()
    for i, b in enumerate(blobs):
        s = time.perf_counter()
        one(i, b)
        each.append(time.perf_counter() - s)
    print(time.perf_counter() - t, len(failed), *each, flush=True)
)";

void BM_ExportSampleDecksFromBytes_PythonPptx(benchmark::State& state) {
  static PythonYardstick child(kPythonServer);
  int failed = 0;
  std::vector<double> each;
  for (auto _ : state) {
    const double seconds = child.pass("pass", &failed, &each);
    if (seconds < 0) return state.SkipWithError("python-pptx is not available");
    state.SetIterationTime(seconds);
    for (std::size_t i = 0; i < each.size(); ++i) fastest(kPythonPptx)[i] = std::min(fastest(kPythonPptx)[i], each[i]);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
  state.counters["failed"] = failed;
}

BENCHMARK(BM_ExportSampleDecksFromBytes_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSampleDecksFromBytes_PythonPptx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSampleDecks_Velmora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOpenSampleDecks_Velmora)->Unit(benchmark::kMillisecond);

void print_decks() {
  std::printf("\n%-44s %10s %10s %8s %10s %10s %8s\n", "deck (fastest round)", "export ms", "py ms", "x faster",
              "open ms", "exp open", "exp/open");
  double sums[kPaths] = {};
  for (std::size_t i = 0; i < deck_paths().size(); ++i) {
    for (int p = 0; p < kPaths; ++p) sums[p] += fastest(static_cast<Path>(p))[i];
    const double ours = fastest(kBytesToContent)[i], theirs = fastest(kPythonPptx)[i];
    const double open = fastest(kOpen)[i], exported = fastest(kExportOpen)[i];
    std::printf("%-44s %10.3f %10.3f %8.1f %10.3f %10.3f %8.2f\n", deck_paths()[i].filename().string().c_str(),
                ours * 1e3, theirs * 1e3, theirs / ours, open * 1e3, exported * 1e3, exported / open);
  }
  std::printf("%-44s %10.3f %10.3f %8.1f %10.3f %10.3f %8.2f\n", "total (sum of the fastest rounds)",
              sums[kBytesToContent] * 1e3, sums[kPythonPptx] * 1e3, sums[kPythonPptx] / sums[kBytesToContent],
              sums[kOpen] * 1e3, sums[kExportOpen] * 1e3, sums[kExportOpen] / sums[kOpen]);
  std::printf(
      "targets: bytes to content at least 10x faster than python-pptx; exporting an open deck at most 0.5x "
      "its opening time\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  return velmora_bench::run_with_ratios(
      argc, argv, print_decks,
      {{"bytes to content (MB/s of PPTX) vs python-pptx collecting the same facts",
        "BM_ExportSampleDecksFromBytes_Velmora", "BM_ExportSampleDecksFromBytes_PythonPptx"}});
}

// Markdown of the sample decks, notes included: from their bytes through the
// structured content to the Markdown text, beside markitdown converting the
// same bytes (the yardstick, built on python-pptx; a child process that
// imports it once and times its own loop). And write_markdown alone on a large
// synthetic content, in MB/s of Markdown.
//
// After the runs, a table gives every deck's fastest round against
// markitdown's fastest, then the totals.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "edit/export/export.hpp"
#include "edit/export/markdown/markdown.hpp"
#include "ratio_reporter.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora;
using namespace velmora::edit::structured;
using velmora::bench::deck_bytes;
using velmora::bench::deck_paths;
using velmora::bench::PythonYardstick;

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const auto& d : deck_bytes()) n += static_cast<std::int64_t>(d->size());
  return n;
}

enum Side { kVelmora, kMarkitdown, kSides };

std::vector<double>& fastest(Side side) {
  static std::vector<std::vector<double>> times(
      kSides, std::vector<double>(deck_paths().size(), std::numeric_limits<double>::infinity()));
  return times[side];
}

void BM_MarkdownSampleDecksFromBytes_Velmora(benchmark::State& state) {
  const PptxExportOptions options = *deserialize_export_options(R"({"includeNotes":true})");
  const auto& decks = deck_bytes();
  for (auto _ : state)
    for (std::size_t i = 0; i < decks.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto content = export_package_bytes(*decks[i], options);
      if (!content) return state.SkipWithError(content.error().display().c_str());
      auto markdown = write_markdown(std::get<PptxStructuredContent>(*content), options.maxBytes);
      if (!markdown) return state.SkipWithError(markdown.error().message.c_str());
      benchmark::DoNotOptimize(markdown->markdown.data());
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      fastest(kVelmora)[i] = std::min(fastest(kVelmora)[i], seconds);
    }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

const char* kPythonServer = R"(
import io, sys, time
from markitdown import MarkItDown, StreamInfo
converter = MarkItDown()
blobs = [open(p, 'rb').read() for p in sys.argv[1:]]
failed = set()
for line in sys.stdin:
    each = []
    t = time.perf_counter()
    for i, b in enumerate(blobs):
        s = time.perf_counter()
        try:
            converter.convert_stream(io.BytesIO(b), stream_info=StreamInfo(extension='.pptx')).text_content
        except Exception:
            failed.add(i)
        each.append(time.perf_counter() - s)
    print(time.perf_counter() - t, len(failed), *each, flush=True)
)";

void BM_MarkdownSampleDecksFromBytes_Markitdown(benchmark::State& state) {
  static PythonYardstick child(kPythonServer);
  int failed = 0;
  std::vector<double> each;
  for (auto _ : state) {
    const double seconds = child.pass("pass", &failed, &each);
    if (seconds < 0) return state.SkipWithError("markitdown is not available");
    state.SetIterationTime(seconds);
    for (std::size_t i = 0; i < each.size(); ++i) fastest(kMarkitdown)[i] = std::min(fastest(kMarkitdown)[i], each[i]);
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
  state.counters["failed"] = failed;
}

// One slide of 2,000 shapes, each a story of four paragraphs with marks,
// links, a list and characters that need escaping.
PptxStructuredContent synthetic_content() {
  PptxStructuredContent content;
  ExportSlide slide{"s0", 0, SlideAnchor{"slide"}, "Synthetic", false, std::nullopt, {}, std::nullopt, {}};
  const std::string text = "Quarterly results: revenue *up* 12% & margins <stable> [see appendix] ";
  for (int s = 0; s < 2000; ++s) {
    const std::string shape_id = "shape" + std::to_string(s), story_id = "story" + std::to_string(s);
    ExportShape shape{"s0.h" + std::to_string(s),
                      ShapeAnchor{"slide", shape_id},
                      ExportShapeKind::shape,
                      "Text",
                      std::nullopt,
                      std::nullopt,
                      false,
                      std::nullopt,
                      std::nullopt,
                      {},
                      std::nullopt,
                      std::nullopt,
                      {}};
    ExportStory story{shape.id + ".t0", {}, {}};
    std::uint32_t at = 0;
    for (int p = 0; p < 4; ++p) {
      const auto units = static_cast<std::uint32_t>(text.size());
      const PptxAnchor anchor = TextRange{"slide", shape_id, story_id, at, at + units};
      RunCommon common{anchor, std::vector<ExportMark>{BoldMark{}}, std::nullopt};
      if (p == 1) common.link = ExportLink{"https://example.com/report (2024)", true};
      ExportParagraph paragraph{story.id + ".p" + std::to_string(p),
                                anchor,
                                "para",
                                static_cast<std::uint32_t>(p % 2),
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                {TextRun{common, text}}};
      if (p >= 2) paragraph.list = ExportList{NumberList{"arabicPeriod", 1, static_cast<std::uint32_t>(p), "1."}};
      story.paragraphs.push_back(std::move(paragraph));
      at += units + 1;
    }
    story.anchor = TextRange{"slide", shape_id, story_id, 0, at - 1};
    shape.stories.push_back(std::move(story));
    slide.shapes.push_back(std::move(shape));
  }
  content.slides.push_back(std::move(slide));
  return content;
}

void BM_WriteMarkdownSynthetic(benchmark::State& state) {
  const PptxStructuredContent content = synthetic_content();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto markdown = write_markdown(content, 67108864);
    if (!markdown) return state.SkipWithError(markdown.error().message.c_str());
    bytes = markdown->markdown.size();
    benchmark::DoNotOptimize(markdown->markdown.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_MarkdownSampleDecksFromBytes_Velmora)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MarkdownSampleDecksFromBytes_Markitdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_WriteMarkdownSynthetic)->Unit(benchmark::kMillisecond);

void print_decks() {
  std::printf("\n%-44s %10s %12s %8s\n", "deck (fastest of the rounds)", "ours ms", "markitdown ms", "x faster");
  double ours = 0, theirs = 0;
  for (std::size_t i = 0; i < deck_paths().size(); ++i) {
    const double a = fastest(kVelmora)[i], b = fastest(kMarkitdown)[i];
    ours += a;
    theirs += b;
    std::printf("%-44s %10.3f %12.3f %8.1f\n", deck_paths()[i].filename().string().c_str(), a * 1e3, b * 1e3, b / a);
  }
  std::printf("%-44s %10.3f %12.3f %8.1f\n", "total (sum of the fastest rounds)", ours * 1e3, theirs * 1e3,
              theirs / ours);
  std::printf("target: bytes to Markdown at least 20x faster than markitdown\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  return velmora_bench::run_with_ratios(
      argc, argv, print_decks,
      {{"bytes to Markdown (MB/s of PPTX) vs markitdown", "BM_MarkdownSampleDecksFromBytes_Velmora",
        "BM_MarkdownSampleDecksFromBytes_Markitdown"}});
}

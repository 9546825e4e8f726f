// Metafile pictures at the playback caps, each on its own slide laid out by
// layout_slide: 200,000 records, 4,000 ellipses, a 4,096-triangle gradient
// and 32 MiB of polylines. Each slide is timed beside the same slide whose
// picture is an image item (a PNG), and the peak heap growth of one layout
// is reported per slide.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "render/slide_layout.hpp"
#include "text/font_store.hpp"

// Heap accounting for the peak of one layout.
namespace {
std::size_t g_live = 0;
std::size_t g_peak = 0;
}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  g_peak = std::max(g_peak, g_live);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace velmora;
namespace model = pptx::model;

struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u16(std::uint32_t v) {
    data.push_back(static_cast<std::uint8_t>(v));
    data.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& record(std::uint32_t type, std::uint32_t size) { return u32(type).u32(size); }
};

// An EMF header: a 1000 × 1000 device frame.
Bytes emf_header() {
  Bytes b;
  b.record(1, 88).u32(0).u32(0).u32(999).u32(999).u32(0).u32(0).u32(26458).u32(26458).u32(0x464D4520);
  b.u32(0x10000).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(1000).u32(1000).u32(265).u32(265);
  return b;
}

std::vector<std::uint8_t> finish(Bytes b) {
  b.record(14, 20).u32(0).u32(0).u32(20);
  return std::move(b.data);
}

// 199,998 current-position moves around one rectangle.
std::vector<std::uint8_t> many_records() {
  Bytes b = emf_header();
  for (int i = 0; i < 199'997; ++i) b.record(27, 16).u32(i % 1000).u32(i % 997);
  b.record(43, 24).u32(10).u32(10).u32(500).u32(500);
  return finish(std::move(b));
}

std::vector<std::uint8_t> ellipses() {
  Bytes b = emf_header();
  for (int i = 0; i < 4000; ++i) {
    const std::uint32_t x = (i * 37) % 900, y = (i * 53) % 900;
    b.record(42, 24).u32(x).u32(y).u32(x + 90).u32(y + 60);
  }
  return finish(std::move(b));
}

// 4,096 triangles over a 65 × 33 vertex grid, each vertex one colour, so
// that every triangle is one polygon: 4,096 shapes, the playback's cap.
std::vector<std::uint8_t> gradient() {
  constexpr std::uint32_t side = 65, triangles = 4096;
  Bytes b = emf_header();
  const std::uint32_t vertices = side * 33;
  b.record(118, 36 + vertices * 16 + triangles * 12).u32(0).u32(0).u32(1000).u32(1000);
  b.u32(vertices).u32(triangles).u32(2);
  for (std::uint32_t i = 0; i < vertices; ++i) {
    b.u32(i % side * 15).u32(i / side * 30).u16(0x4000).u16(0x8000).u16(0xC000).u16(0);
  }
  for (std::uint32_t t = 0; t < triangles; ++t) {
    const std::uint32_t cell = t / 2, x = cell % 64, y = cell / 64, v = y * side + x;
    if (t % 2 == 0)
      b.u32(v).u32(v + 1).u32(v + side);
    else
      b.u32(v + 1).u32(v + side + 1).u32(v + side);
  }
  return finish(std::move(b));
}

// POLYLINE16 records of 1,000 points each, up to 32 MiB in all.
std::vector<std::uint8_t> polylines() {
  Bytes b = emf_header();
  constexpr std::uint32_t points = 1000, size = 28 + points * 4;
  for (std::uint32_t k = 0; b.data.size() + size + 20 <= 32u << 20; ++k) {
    b.record(87, size).u32(0).u32(0).u32(1000).u32(1000).u32(points);
    for (std::uint32_t i = 0; i < points; ++i) b.u16((i * 7 + k) % 1000).u16((i * 13 + k * 3) % 1000);
  }
  return finish(std::move(b));
}

// The smallest PNG header an image item needs: the layout never decodes it.
std::vector<std::uint8_t> png() { return {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'}; }

struct SlideDeck {
  model::PptxPackage package;
  pptx::view::RenderSlideInput input;
  std::size_t media_bytes = 0;
};

// One slide holding one full-slide picture of the media.
SlideDeck deck(std::vector<std::uint8_t> media, const char* path) {
  SlideDeck d;
  model::SlideMaster master;
  master.partPath = "/ppt/slideMasters/slideMaster1.xml";
  master.layoutPartPaths = {"/ppt/slideLayouts/slideLayout1.xml"};
  model::SlideLayout layout;
  layout.partPath = "/ppt/slideLayouts/slideLayout1.xml";
  layout.masterPartPath = master.partPath;
  model::Slide slide;
  slide.partPath = "/ppt/slides/slide1.xml";
  slide.layoutPartPath = layout.partPath;
  model::Picture picture;
  picture.common.id = 2;
  picture.common.name = "Picture 2";
  picture.common.transform.width = 12192000;
  picture.common.transform.height = 6858000;
  picture.mediaPartPath = path;
  master.shapes.push_back(picture);  // the slide's own shapes come from the deck's snapshot
  d.media_bytes = media.size();
  d.package.media.push_back({path, "image/x-emf", std::move(media)});
  d.package.masters.push_back(std::move(master));
  d.package.layouts.push_back(std::move(layout));
  d.package.slides.push_back(std::move(slide));
  d.input.slide.sourcePartPath = "/ppt/slides/slide1.xml";
  d.input.widthEmu = 12192000;
  d.input.heightEmu = 6858000;
  return d;
}

const text::FontStore& fonts() {
  static const text::FontStore store;
  return store;
}

std::map<std::string, double> g_best_ns;       // fastest repetition per benchmark, wall clock
std::map<std::string, double> g_best_cpu_ns;   // and in CPU time (the machine may be shared)
std::map<std::string, std::string> g_outcome;  // what each slide drew

void lay_out(benchmark::State& state, const SlideDeck& d, const std::string& name) {
  std::size_t peak = 0, items = 0, shapes = 0;
  for (auto _ : state) {
    const std::size_t base = g_live;
    g_peak = base;
    auto list = render::layout_slide(fonts(), d.package, d.input);
    peak = std::max(peak, g_peak - base);
    if (!list) {
      state.SkipWithError("layout failed");
      return;
    }
    items = list->primitives.size();
    shapes = std::ranges::count_if(list->primitives, [](const render::DisplayItem& i) {
      return std::holds_alternative<render::ShapeItem>(i.value);
    });
    benchmark::DoNotOptimize(list);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["items"] = static_cast<double>(items);
  state.counters["media_MiB"] = static_cast<double>(d.media_bytes) / (1 << 20);
  g_outcome[name] = shapes > 0 ? std::to_string(shapes) + " shape items" : "image item";
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> (*make)();
};
const Case kCases[] = {{"records_200k", many_records},
                       {"ellipses_4000", ellipses},
                       {"gradient_4096_triangles", gradient},
                       {"polylines_32MiB", polylines}};

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) continue;
      const double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                                     : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                                : 1);
      const std::string name = run.run_name.function_name;
      const double cpu = ns / run.GetAdjustedRealTime() * run.GetAdjustedCPUTime();
      auto [it, fresh] = g_best_ns.emplace(name, ns);
      if (!fresh) it->second = std::min(it->second, ns);
      auto [cit, cpu_fresh] = g_best_cpu_ns.emplace(name, cpu);
      if (!cpu_fresh) cit->second = std::min(cit->second, cpu);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nslide                      metafile ms (cpu)    image ms   ratio   outcome\n");
    for (const Case& c : kCases) {
      const auto a = g_best_ns.find(std::string("metafile/") + c.name);
      const auto b = g_best_ns.find(std::string("image/") + c.name);
      if (a == g_best_ns.end() || b == g_best_ns.end()) continue;
      const double cpu = g_best_cpu_ns[a->first];
      std::printf("%-26s %11.3f (%6.3f) %10.4f %7.0f   %s\n", c.name, a->second / 1e6, cpu / 1e6, b->second / 1e6,
                  a->second / b->second, g_outcome[std::string("metafile/") + c.name].c_str());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  static std::vector<SlideDeck> decks;
  decks.reserve(std::size(kCases) * 2);
  for (const Case& c : kCases) {
    decks.push_back(deck(c.make(), "/ppt/media/image1.emf"));
    const SlideDeck& metafile = decks.back();
    benchmark::RegisterBenchmark((std::string("metafile/") + c.name).c_str(), [&metafile,
                                                                               name = std::string("metafile/") +
                                                                                      c.name](benchmark::State& s) {
      lay_out(s, metafile, name);
    })->Unit(benchmark::kMillisecond);
    decks.push_back(deck(png(), "/ppt/media/image1.png"));
    const SlideDeck& image = decks.back();
    benchmark::RegisterBenchmark((std::string("image/") + c.name).c_str(), [&image,
                                                                            name = std::string("image/") +
                                                                                   c.name](benchmark::State& s) {
      lay_out(s, image, name);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

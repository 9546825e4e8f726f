// Text layout of every text body of the sample decks, and of long synthetic
// paragraphs (Latin, mixed scripts, Hebrew, Japanese), beside HarfBuzz's
// hb_shape on the same run texts, faces and features in the same run (the
// yardstick: shaping alone, with one reused buffer).
//
//   cold:       paragraph lines in a fresh font store (empty caches)
//   cold body:  text body preparation and paragraph lines, fresh store
//   warm hit:   paragraph lines answered by the cache (key, lookup, copy)
//   warm body:  text body preparation and a cache hit
//
// Times are taken per iteration around the layout calls only (registering
// the fonts of a fresh store is not counted). The summary gives each time per
// paragraph and the cold time over the yardstick's, from the fastest
// iteration of each.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/cpp/render/corpus_bodies.hpp"
#include "../tests/cpp/render/layout_fixture.hpp"
#include "../tests/cpp/sample_decks.hpp"
#include "render/layout_scratch.hpp"

namespace {

using namespace velmora;
using namespace velmora::render;
using render::testing::CorpusBody;

struct Category {
  std::string name;
  std::vector<CorpusBody> bodies;
  std::vector<TextBodyLayout> prepared;
  std::size_t paragraphs = 0;
  // The yardstick's calls: face, text and whether ligatures are off.
  struct Shape {
    hb_font_t* font;
    std::string text;
    bool no_ligatures;
  };
  std::vector<Shape> shapes;
};

std::vector<std::unique_ptr<render::testing::CorpusDeck>> g_decks;
std::vector<Category> g_categories;
std::unique_ptr<text::FontStore> g_reference;  // the faces the yardstick shapes with
model::TextBody g_rtl_body;
std::map<std::string, double> g_best;  // seconds per iteration

std::string words(std::uint32_t seed, std::size_t bytes, const std::vector<std::string>& vocabulary,
                  const char* separator) {
  std::string out;
  while (out.size() < bytes) {
    seed = seed * 1664525u + 1013904223u;
    out += vocabulary[(seed >> 8) % vocabulary.size()];
    out += separator;
  }
  return out;
}

CorpusBody synthetic(std::vector<ParagraphInput> paragraphs, bool rtl) {
  CorpusBody body;
  body.paragraphs = std::move(paragraphs);
  if (rtl) body.sources.own_body = &g_rtl_body;
  body.theme = &render::testing::theme();
  body.box = {0, 0, 600, 800};
  return body;
}

void add_synthetic_categories() {
  using render::testing::paragraph;
  using render::testing::run;
  const std::vector<std::string> latin = {"lorem",      "ipsum",     "dolor",  "sit",    "amet,",   "consectetur",
                                          "adipiscing", "elit",      "sed",    "do",     "eiusmod", "tempor",
                                          "incididunt", "ut",        "labore", "et",     "dolore",  "magna",
                                          "aliqua.",    "2019-2020", "(quis)", "nostrud"};
  const std::vector<std::string> hebrew = {"\u05E9\u05DC\u05D5\u05DD",
                                           "\u05E2\u05D5\u05DC\u05DD",
                                           "\u05D1\u05D5\u05E7\u05E8",
                                           "\u05D8\u05D5\u05D1",
                                           "\u05E1\u05E4\u05E8",
                                           "\u05DE\u05D9\u05DC\u05D4",
                                           "2024",
                                           "\u05D3\u05E3,"};
  const std::vector<std::string> japanese = {"\u65E5\u672C\u8A9E",
                                             "\u306E",
                                             "\u6587\u7AE0",
                                             "\u3092",
                                             "\u66F8\u304F\u3002",
                                             "\u30AB\u30BF\u30AB\u30CA",
                                             "\u300C\u5F15\u7528\u300D",
                                             "\u3001",
                                             "\u30C6\u30B9\u30C8\u30FC"};
  Category latin_category{"latin"};
  Category mixed_category{"mixed"};
  Category hebrew_category{"hebrew"};
  Category japanese_category{"japanese"};
  for (std::uint32_t i = 0; i < 8; ++i) {
    latin_category.bodies.push_back(synthetic({paragraph({run(words(i, 4000, latin, " "))})}, false));
    hebrew_category.bodies.push_back(
        synthetic({paragraph({run(words(i, 3000, hebrew, " "), 18, "Noto Sans Hebrew")})}, true));
    japanese_category.bodies.push_back(
        synthetic({paragraph({run(words(i, 3000, japanese, ""), 18, "IPAGothic")})}, false));
    std::vector<InputRun> runs;
    for (std::uint32_t r = 0; r < 40; ++r) {
      const std::uint32_t seed = i * 100 + r;
      switch (r % 4) {
        case 0:
          runs.push_back(run(words(seed, 60, latin, " ")));
          break;
        case 1:
          runs.push_back(run(words(seed, 60, hebrew, " "), 18, "Noto Sans Hebrew"));
          break;
        case 2:
          runs.push_back(run(words(seed, 60, japanese, ""), 18, "IPAGothic"));
          break;
        default:
          runs.push_back(run(words(seed, 30, latin, " "), 14, "Liberation Sans"));
      }
    }
    mixed_category.bodies.push_back(synthetic({paragraph(std::move(runs))}, false));
  }
  // One 4 MiB run in a wide box: the longest text a body may hold.
  Category huge_category{"latin_4mib_wide"};
  std::string huge_text = words(9, 4'194'304, latin, " ");
  huge_text.resize(4'194'304);  // the words overshoot; ASCII, so any cut is a character boundary
  CorpusBody huge = synthetic({paragraph({run(std::move(huge_text))})}, false);
  huge.box = {0, 0, 100'000, 100};
  huge_category.bodies.push_back(std::move(huge));
  for (Category* c : {&latin_category, &mixed_category, &hebrew_category, &japanese_category, &huge_category}) {
    g_categories.push_back(std::move(*c));
  }
}

void add_shape_calls(Category& category, const text::ResolvedRunStyle& style, const std::string& text) {
  const text::FontFace* face = g_reference->face(style.face.font_id);
  const bool no_ligatures = style.letter_spacing != 0 || style.face.width_override != nullptr;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\t' || text[i] == '\n') {
      if (i > start) category.shapes.push_back({face->shaper_font(), text.substr(start, i - start), no_ligatures});
      start = i + 1;
    }
  }
}

void prepare_categories() {
  g_reference = render::testing::layout_store();
  model::ParagraphProperties rtl;
  rtl.rtl = true;
  g_rtl_body.paragraphs.resize(1);
  g_rtl_body.paragraphs[0].properties = rtl;

  Category corpus{"corpus"};
  for (const auto& path : test::sample_deck_paths()) {
    g_decks.push_back(render::testing::load_corpus_deck(test::read_file_bytes(path)));
    if (!g_decks.back()) continue;
    for (const CorpusBody& body : g_decks.back()->bodies) corpus.bodies.push_back(body);
  }
  g_categories.push_back(std::move(corpus));
  add_synthetic_categories();

  for (Category& c : g_categories) {
    for (const CorpusBody& body : c.bodies) {
      auto prepared = layout_text_body(*g_reference, *body.theme, body.paragraphs, body.sources);
      if (!prepared) {
        std::fprintf(stderr, "%s: %s\n", body.where.c_str(), prepared.error().display().c_str());
        std::exit(1);
      }
      c.paragraphs += prepared->paragraphs.size();
      for (const LayoutParagraph& p : prepared->paragraphs) {
        for (const LayoutRun& run : p.runs) add_shape_calls(c, p.style_of(run), run.text);
        if (p.bullet_text && p.bullet_style) add_shape_calls(c, *p.bullet_style, *p.bullet_text);
      }
      c.prepared.push_back(std::move(*prepared));
    }
  }
}

using Clock = std::chrono::steady_clock;

void record(benchmark::State& state, const std::string& name, Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetIterationTime(seconds);
  auto [it, inserted] = g_best.try_emplace(name, seconds);
  if (!inserted) it->second = std::min(it->second, seconds);
}

// The bodies of a category are laid out one after another in one room, as a
// slide's are.
void lay_out_lines(const text::FontStore& store, const Category& c) {
  LayoutScratch scratch;
  for (std::size_t i = 0; i < c.bodies.size(); ++i) {
    auto lines = layout_paragraph_lines(store, c.prepared[i], c.bodies[i].box, c.bodies[i].options, scratch);
    if (!lines) std::abort();
    benchmark::DoNotOptimize((*lines)->lines.data());
  }
}

void lay_out_bodies(const text::FontStore& store, const Category& c) {
  LayoutScratch scratch;
  for (const CorpusBody& body : c.bodies) {
    auto prepared = layout_text_body(store, *body.theme, body.paragraphs, body.sources);
    if (!prepared) std::abort();
    auto lines = layout_paragraph_lines(store, *prepared, body.box, body.options, scratch);
    if (!lines) std::abort();
    benchmark::DoNotOptimize((*lines)->lines.data());
  }
}

void register_category(const Category& c) {
  benchmark::RegisterBenchmark(("cold/" + c.name).c_str(), [&c](benchmark::State& state) {
    for (auto _ : state) {
      const auto store = render::testing::layout_store();
      const auto start = Clock::now();
      lay_out_lines(*store, c);
      record(state, "cold/" + c.name, start);
    }
  })->UseManualTime();
  benchmark::RegisterBenchmark(("cold_body/" + c.name).c_str(), [&c](benchmark::State& state) {
    for (auto _ : state) {
      const auto store = render::testing::layout_store();
      const auto start = Clock::now();
      lay_out_bodies(*store, c);
      record(state, "cold_body/" + c.name, start);
    }
  })->UseManualTime();
  benchmark::RegisterBenchmark(("hb_shape/" + c.name).c_str(), [&c](benchmark::State& state) {
    static const hb_feature_t no_ligatures[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                                {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
      const auto start = Clock::now();
      for (const Category::Shape& s : c.shapes) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, s.text.data(), static_cast<int>(s.text.size()), 0, static_cast<int>(s.text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(s.font, buffer, s.no_ligatures ? no_ligatures : nullptr, s.no_ligatures ? 2 : 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
      }
      record(state, "hb_shape/" + c.name, start);
    }
    hb_buffer_destroy(buffer);
  })->UseManualTime();
  benchmark::RegisterBenchmark(("warm_hit/" + c.name).c_str(), [&c](benchmark::State& state) {
    const auto store = render::testing::layout_store();
    lay_out_lines(*store, c);
    for (auto _ : state) {
      const auto start = Clock::now();
      lay_out_lines(*store, c);
      record(state, "warm_hit/" + c.name, start);
    }
  })->UseManualTime();
  benchmark::RegisterBenchmark(("warm_body/" + c.name).c_str(), [&c](benchmark::State& state) {
    const auto store = render::testing::layout_store();
    lay_out_lines(*store, c);
    for (auto _ : state) {
      const auto start = Clock::now();
      lay_out_bodies(*store, c);
      record(state, "warm_body/" + c.name, start);
    }
  })->UseManualTime();
}

void summary() {
  std::printf("\n%-10s %6s %6s %12s %12s %12s %12s %12s %8s\n", "texts", "bodies", "paras", "hb_shape/p", "cold/p",
              "cold_body/p", "warm_hit/p", "warm_body/p", "cold/hb");
  double cold_total = 0;
  double hb_total = 0;
  for (const Category& c : g_categories) {
    const auto per = [&](const char* what) { return g_best[std::string(what) + "/" + c.name] / c.paragraphs * 1e6; };
    cold_total += g_best["cold/" + c.name];
    hb_total += g_best["hb_shape/" + c.name];
    std::printf("%-10s %6zu %6zu %10.2fus %10.2fus %10.2fus %10.3fus %10.2fus %8.2f\n", c.name.c_str(), c.bodies.size(),
                c.paragraphs, per("hb_shape"), per("cold"), per("cold_body"), per("warm_hit"), per("warm_body"),
                g_best["cold/" + c.name] / g_best["hb_shape/" + c.name]);
  }
  std::printf("all texts: cold paragraph lines / hb_shape = %.2f\n", cold_total / hb_total);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  prepare_categories();
  for (const Category& c : g_categories) register_category(c);
  benchmark::RunSpecifiedBenchmarks();
  summary();
  benchmark::Shutdown();
  return 0;
}

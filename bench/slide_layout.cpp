// Layout of every slide of the sample decks into its display list, with a
// warm font store (every slide laid out once before timing), beside libxml2
// parsing the same slide's slide, layout and master parts in the same run
// (the yardstick: what reading those parts' XML alone costs).
//
// Each slide is timed over several rounds and keeps its fastest time (the
// machine may be shared); the summary gives the mean, 95th percentile and
// maximum over slides, for layout, for layout with its JSON text, and for
// the yardstick, and the ratio of the layout mean to the yardstick mean.
#include "render/slide_layout.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../tests/cpp/render/layout_fixture.hpp"
#include "../tests/cpp/sample_decks.hpp"
#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/package/source.hpp"
#include "pptx/style/layout_lookup.hpp"

extern "C" {
typedef struct _xmlDoc xmlDoc;
xmlDoc* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(xmlDoc* doc);
void xmlInitParser(void);
}

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

struct Slide {
  const edit::DeckSession* session;
  pptx::view::RenderSlideInput input;
  std::vector<std::vector<std::uint8_t>> parts;  // slide, layout and master XML
};

std::vector<std::uint8_t> part_bytes(const pptx::model::PptxPackage& package, const std::string& path) {
  std::string_view name = path;
  if (name.starts_with('/')) name.remove_prefix(1);
  const auto& parts = package.source->sourceParts;
  auto found = pptx::package::find_package_part(parts, name);
  if (!found) found = pptx::package::find_package_part(parts, path);
  if (!found) return {};
  auto content = pptx::package::read_package_part(*found, *package.source->sourceBytes);
  if (!content) return {};
  return std::vector<std::uint8_t>(content->bytes().begin(), content->bytes().end());
}

struct Stats {
  double mean = 0, p95 = 0, max = 0;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Stats s;
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  s.p95 = v[std::min(v.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(v.size())))];
  s.max = v.back();
  return s;
}

template <class F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  xmlInitParser();
  std::vector<edit::SessionPtr> sessions;
  std::vector<Slide> slides;
  for (const auto& path : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!package) continue;
    auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
    if (!session) continue;
    sessions.push_back(std::move(*session));
    const edit::DeckSession& deck = *sessions.back();
    for (std::uint64_t index = 0;; ++index) {
      auto input = edit::read_deck_for_render(deck, index);
      if (!input) break;
      Slide slide{&deck, std::move(*input), {}};
      const auto records = pptx::style::resolve_layout_and_master(*deck.package, slide.input.slide.sourcePartPath,
                                                                  slide.input.slide.layoutPartPath);
      if (records.slide) slide.parts.push_back(part_bytes(*deck.package, records.slide->partPath));
      if (records.layout) slide.parts.push_back(part_bytes(*deck.package, records.layout->partPath));
      if (records.master) slide.parts.push_back(part_bytes(*deck.package, records.master->partPath));
      slides.push_back(std::move(slide));
    }
  }
  const auto store = render::testing::layout_store();
  for (const Slide& slide : slides) {
    if (!render::layout_slide(*store, *slide.session->package, slide.input)) {
      std::fprintf(stderr, "a slide failed to lay out\n");
      return 1;
    }
  }

  constexpr int rounds = 30;
  std::vector<double> layout(slides.size(), 1e9), with_json(slides.size(), 1e9), parse(slides.size(), 1e9);
  std::size_t json_bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < slides.size(); ++i) {
      const Slide& slide = slides[i];
      layout[i] = std::min(layout[i], seconds([&] {
                             auto list = render::layout_slide(*store, *slide.session->package, slide.input);
                             if (!list) std::abort();
                           }));
      with_json[i] = std::min(with_json[i], seconds([&] {
                                auto list = render::layout_slide(*store, *slide.session->package, slide.input);
                                std::string json;
                                render::write_display_list_json(*list, json);
                                if (round == 0) json_bytes += json.size();
                              }));
      parse[i] = std::min(parse[i], seconds([&] {
                            for (std::span<const std::uint8_t> part : slide.parts) {
                              xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(part.data()),
                                                          static_cast<int>(part.size()), nullptr, nullptr, 0);
                              if (doc) xmlFreeDoc(doc);
                            }
                          }));
    }
  }
  const Stats l = stats(layout), j = stats(with_json), p = stats(parse);
  std::printf("%zu slides of %zu decks, %zu bytes of display-list JSON, fastest of %d rounds per slide\n",
              slides.size(), sessions.size(), json_bytes, rounds);
  std::printf("%-28s %10s %10s %10s\n", "per slide", "mean", "p95", "max");
  auto row = [](const char* name, const Stats& s) {
    std::printf("%-28s %8.1fus %8.1fus %8.1fus\n", name, s.mean * 1e6, s.p95 * 1e6, s.max * 1e6);
  };
  row("layout_slide", l);
  row("layout_slide + JSON", j);
  row("libxml2 parse of 3 parts", p);
  std::printf("layout mean / libxml2 parse mean = %.2f\n", l.mean / p.mean);
  return 0;
}

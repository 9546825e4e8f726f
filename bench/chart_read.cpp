// Chart parts of the sample decks: reading them (XML parse, bounded view and
// chart part reader) beside libxml2 parsing the same parts into a tree in
// the same run (the yardstick), and drawing each chart with render_chart.
//
// Every measurement keeps its fastest of several rounds (the machine may be
// shared). The summary gives the read time of all parts, the yardstick's,
// their ratio, and the mean and maximum render_chart time per chart.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/cpp/render/layout_fixture.hpp"
#include "../tests/cpp/sample_decks.hpp"
#include "pptx/content/chart_part.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "pptx/xml/parser.hpp"
#include "render/chart/render_chart.hpp"

extern "C" {
typedef struct _xmlDoc xmlDoc;
xmlDoc* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(xmlDoc* doc);
void xmlInitParser(void);
}

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  xmlInitParser();
  std::vector<std::string> parts;
  std::vector<pptx::model::PptxPackage> packages;
  for (const auto& path : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!package) continue;
    for (const auto& part : package->source->sourceParts)
      if (part.name.starts_with("ppt/charts/chart") && part.name.ends_with(".xml"))
        if (auto content = pptx::package::read_package_part(part, *package->source->sourceBytes))
          parts.emplace_back(content->bytes().begin(), content->bytes().end());
    if (!package->charts.empty()) packages.push_back(std::move(*package));
  }
  const pptx::model::Theme theme = pptx::style::default_theme();
  const pptx::ParseLimits limits;

  constexpr int rounds = 30;
  double read = 1e9, yardstick = 1e9;
  std::size_t charts_read = 0;
  for (int round = 0; round < rounds; ++round) {
    read = std::min(read, seconds([&] {
                      charts_read = 0;
                      for (const std::string& text : parts) {
                        pptx::ParseBudget budget(limits);
                        auto root = pptx::xml::parse_xml_part(text, "chart.xml", budget);
                        if (!root) std::abort();
                        std::size_t remaining = 500000;
                        const auto view = pptx::xml::collect_element_tree_refs(*root, &theme, remaining, 0);
                        charts_read += pptx::content::read_chart_part(view.root()).has_value();
                      }
                    }));
    yardstick = std::min(yardstick, seconds([&] {
                           for (const std::string& text : parts) {
                             xmlDoc* doc =
                                 xmlReadMemory(text.data(), static_cast<int>(text.size()), "chart.xml", nullptr, 0);
                             if (!doc) std::abort();
                             xmlFreeDoc(doc);
                           }
                         }));
  }

  const auto store = render::testing::layout_store();
  std::vector<double> render_times;
  std::size_t primitives = 0;
  for (const auto& package : packages) {
    for (const auto& part : package.charts) {
      const render::ChartRenderInput input = render::prepare_chart_input(part.chart, "DejaVu Sans");
      const render::ChartTextMeasurer measurer{*store, theme, "1"};
      double best = 1e9;
      for (int round = 0; round < rounds; ++round) {
        render::ChartSink sink{std::nullopt, {}, measurer, 100000, 1};
        best = std::min(best, seconds([&] { render::render_chart(input, 0, 0, 720, 405, sink); }));
        if (sink.failure) std::abort();
        if (round == 0) primitives += sink.items.size();
      }
      render_times.push_back(best);
    }
  }
  double mean = 0;
  for (double t : render_times) mean += t;
  mean /= static_cast<double>(render_times.size());

  std::printf("chart parts: %zu (%zu read as charts)\n", parts.size(), charts_read);
  std::printf("read (parse + chart reader): %.3f ms\n", read * 1e3);
  std::printf("libxml2 tree parse (yardstick): %.3f ms\n", yardstick * 1e3);
  std::printf("ratio read / yardstick: %.2f\n", read / yardstick);
  std::printf("render_chart per chart: mean %.1f us, max %.1f us over %zu charts (%zu primitives)\n", mean * 1e6,
              *std::max_element(render_times.begin(), render_times.end()) * 1e6, render_times.size(), primitives);
  return 0;
}

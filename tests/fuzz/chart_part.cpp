// Reads arbitrary bytes as a chart part: the XML parse, the chart part
// reader over its bounded view, the chart's package JSON (which must read
// back to the same chart and write again to the same text), and drawing it
// with one registered font. Nothing may crash, leak or hang. Seeds in
// seeds/chart_part: chart parts of the sample decks.
#include "pptx/content/chart_part.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/chart_part.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "pptx/xml/parser.hpp"
#include "render/chart/render_chart.hpp"
#include "run_limits.hpp"

using namespace velmora;

namespace {

const text::FontStore& fonts() {
  static const std::unique_ptr<text::FontStore> store = [] {
    auto s = std::make_unique<text::FontStore>();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!s->register_font("DejaVu Sans", bytes, false, false)) std::abort();
    return s;
  }();
  return *store;
}

}  // namespace

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const pptx::model::Theme theme = pptx::style::default_theme();
  const pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto root =
      pptx::xml::parse_xml_part(std::string_view(reinterpret_cast<const char*>(data), size), "chart.xml", budget);
  if (!root) return 0;
  std::size_t remaining = 500000;
  const auto view = pptx::xml::collect_element_tree_refs(*root, &theme, remaining, 0);
  auto chart = pptx::content::read_chart_part(view.root());
  if (!chart) return 0;
  const pptx::model::ChartPart part{"ppt/charts/chart1.xml", std::nullopt, std::move(*chart)};
  std::string text;
  json::write_json(text, part);
  auto back = json::parse_json<pptx::model::ChartPart>(text);
  if (!back || !(*back == part)) std::abort();
  std::string again;
  json::write_json(again, *back);
  if (again != text) std::abort();

  const render::ChartTextMeasurer measurer{fonts(), theme, "1"};
  render::ChartSink sink{std::nullopt, {}, measurer, 20000, 1};
  const render::ChartRenderInput input = render::prepare_chart_input(part.chart, "DejaVu Sans");
  render::render_chart(input, 0, 0, 640, 480, sink);
  return 0;
}

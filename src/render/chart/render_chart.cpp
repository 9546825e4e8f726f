// The chart entry points: the input prepared from a chart's model, the
// drawing of a chart (each family in a file of its own), its item label, and
// the kind read from a group's type name.
#include "render/chart/render_chart.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "render/chart/chart_drawing.hpp"

namespace velmora::render {

namespace dc = drawingml::chart;
namespace model = pptx::model;

namespace charts {

ChartKind chart_kind(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, ChartKind>, 10> kKinds{{
      {"bar", ChartKind::bar},
      {"column", ChartKind::column},
      {"line", ChartKind::line},
      {"area", ChartKind::area},
      {"pie", ChartKind::pie},
      {"doughnut", ChartKind::doughnut},
      {"ofPie", ChartKind::of_pie},
      {"radar", ChartKind::radar},
      {"scatter", ChartKind::scatter},
      {"bubble", ChartKind::bubble},
  }};
  for (const auto& [name, kind] : kKinds)
    if (name == type) return kind;
  return ChartKind::other;
}

ChartFamily chart_family(ChartKind kind) {
  switch (kind) {
    case ChartKind::pie:
    case ChartKind::doughnut:
    case ChartKind::of_pie:
      return ChartFamily::pie;
    case ChartKind::radar:
      return ChartFamily::radar;
    case ChartKind::scatter:
    case ChartKind::bubble:
      return ChartFamily::xy;
    default:
      return ChartFamily::category;
  }
}

}  // namespace charts

namespace {

// Whether a series colour is a fill of the series' own. The chart reader
// gives a series without a solid fill its outline's colour, else the palette
// colour of its index (of its position among the chart's series when it has
// no whole index); neither is a fill. A fill that happens to be one of those
// colours reads the same.
bool own_series_fill(const model::ChartSeries& series, std::size_t position) {
  if (series.line && series.line->color == series.color) return false;
  const std::optional<std::uint32_t> index = series.index ? dc::chart_index(*series.index) : std::nullopt;
  return series.color != pptx::content::chart_palette_color(index ? *index : position);
}

}  // namespace

ChartRenderInput prepare_chart_input(const model::ChartSpace& chart, std::string_view default_font) {
  ChartRenderInput input;
  input.chart = &chart;
  input.text = chart.text;
  if (!default_font.empty() && (!input.text || !input.text->font)) {
    if (!input.text) input.text.emplace();
    input.text->font = std::string(default_font);
  }
  input.layout.chartType = chart.chartType;
  std::size_t position = 0;  // of a group's first series among all the chart's series
  for (const model::ChartSeries& s : chart.series)
    input.layout.series.push_back(dc::convert_chart_series_for_layout(s, nullptr));
  for (const model::ChartPlotGroup& g : chart.plotGroups) {
    dc::ChartLayoutGroup group;
    if (g.chartType) group.kind = *g.chartType;
    group.varyColors = g.varyColors;
    group.axisIds = g.axisIds;
    group.group = &g;
    for (const model::ChartSeries& s : g.series) {
      dc::ChartLayoutSeries converted = dc::convert_chart_series_for_layout(s, g.dataLabels ? &*g.dataLabels : nullptr);
      if (g.showDataLabels && !s.dataLabels && !g.dataLabels) {
        dc::ChartLayoutLabels values;
        values.showValue = true;
        values.numberFormat = converted.labels ? converted.labels->numberFormat : std::nullopt;
        if (!values.numberFormat && s.valueFormat) values.numberFormat = *s.valueFormat;
        converted.labels = values;
      }
      group.series.push_back(std::move(converted));
    }
    // A group whose points vary in colour (a pie or doughnut, or a single bar
    // series) colours each point without a colour of its own by category,
    // unless its series has a fill of its own, which every point keeps. The
    // reader gives every series a colour, so one that is not a fill is set
    // aside here; otherwise every slice would take it.
    const charts::ChartKind kind = charts::chart_kind(group.kind ? *group.kind : std::string_view(chart.chartType));
    const bool bars = kind == charts::ChartKind::bar || kind == charts::ChartKind::column;
    const bool vary =
        g.varyColors && (charts::chart_family(kind) == charts::ChartFamily::pie || (bars && g.series.size() == 1));
    for (std::size_t k = 0; k < group.series.size(); ++k)
      if (vary && !own_series_fill(g.series[k], position + k)) group.series[k].color = {};
    position += g.series.size();
    input.layout.groups.push_back(std::move(group));
  }
  if (chart.axisList)
    for (const model::ChartAxis& a : *chart.axisList) input.layout.axes.push_back(dc::convert_chart_axis_for_layout(a));
  return input;
}

void render_chart(const ChartRenderInput& input, double x, double y, double w, double h, ChartSink& sink) {
  if (!input.chart) return;
  charts::ChartDrawing(input, sink, x, y, w, h).draw();
}

std::string chart_item_label(const model::ChartSpace& chart) {
  const std::string title = chart.title && !chart.title->empty() ? *chart.title : "Untitled chart";
  std::string kind;
  if (chart.plotGroups.size() >= 2) {
    kind = "combo chart";
  } else {
    std::string_view type = chart.chartType;
    if (chart.plotGroups.size() == 1 && chart.plotGroups[0].chartType) type = *chart.plotGroups[0].chartType;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kLabels{{
        {"bar", "bar chart"},
        {"pie", "pie chart"},
        {"ofPie", "pie chart"},
        {"line", "line chart"},
        {"area", "area chart"},
        {"radar", "radar chart"},
        {"stock", "stock chart"},
        {"bubble", "bubble chart"},
        {"scatter", "scatter chart"},
        {"surface", "surface chart"},
        {"doughnut", "doughnut chart"},
    }};
    kind = "column chart";
    for (const auto& [t, label] : kLabels)
      if (t == type) kind = label;
  }
  std::size_t series = chart.series.size();
  std::vector<const model::ChartSeries*> counted;
  if (series != 0) {
    for (const auto& s : chart.series) counted.push_back(&s);
  } else {
    for (const auto& g : chart.plotGroups)
      for (const auto& s : g.series) counted.push_back(&s);
    series = counted.size();
  }
  std::size_t categories = 0;
  for (const model::ChartSeries* s : counted) {
    categories = std::max({categories, s->categories.size(), s->values.size()});
    if (s->xValues) categories = std::max(categories, s->xValues->size());
    if (s->bubbleSizes) categories = std::max(categories, s->bubbleSizes->size());
  }
  return title + ", " + kind + ", " + std::to_string(series) + " series, " + std::to_string(categories) + " categories";
}

}  // namespace velmora::render

// Drawing charts: what render_chart produces for small charts, the budget,
// colours the rasteriser cannot draw, and the chart item's label.
#include "render/chart/render_chart.hpp"

#include <gtest/gtest.h>

#include "../layout_fixture.hpp"

namespace velmora::render {
namespace {

using testing::layout_store;
using testing::theme;
namespace model = pptx::model;

model::ChartSeries series(std::string name, std::vector<double> values, std::string color = "") {
  model::ChartSeries s;
  s.name = std::move(name);
  s.categories = {"East", "West", "North", "South"};
  s.values = std::move(values);
  s.color = std::move(color);
  return s;
}

model::ChartSpace bar_chart(std::string grouping = "clustered") {
  model::ChartSpace c;
  c.chartType = "column";
  c.title = "Sales";
  c.legend = model::ChartLegend{.visible = true};
  model::ChartPlotGroup g;
  g.chartType = "column";
  g.grouping = grouping;
  g.axisIds = {"1", "2"};
  g.varyColors = false;
  g.series = {series("Q1", {1, 2, 3, 4}, "#4472C4"), series("Q2", {4, 3, 2, 1}, "#ED7D31"),
              series("Q3", {2, 2, 2, 2}, "#A5A5A5")};
  c.plotGroups = {g};
  c.series = g.series;
  c.axisList = std::vector<model::ChartAxis>{{.id = "1", .axisType = "category"},
                                             {.id = "2", .axisType = "value", .majorGridlines = true}};
  return c;
}

struct Drawn {
  std::vector<DisplayItem> items;
  std::optional<text::LayoutError> failure;
  std::uint64_t budget = 0;

  std::vector<const ShapeItem*> filled(std::string_view color) const {
    std::vector<const ShapeItem*> out;
    for (const auto& i : items)
      if (const auto* s = std::get_if<ShapeItem>(&i.value))
        if (s->fill && std::get<SolidPaint>(*s->fill).color == color) out.push_back(s);
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& i : items)
      if (const auto* t = std::get_if<TextBoxItem>(&i.value)) out.push_back(t->paragraphs.at(0).runs.at(0).text);
    return out;
  }
};

Drawn draw(const model::ChartSpace& chart, std::uint64_t budget = 100000, const text::FontStore* fonts = nullptr) {
  static const auto store = layout_store();
  const ChartTextMeasurer measurer{fonts ? *fonts : *store, theme(), "5"};
  ChartSink sink{std::nullopt, {}, measurer, budget, 5};
  const ChartRenderInput input = prepare_chart_input(chart, "DejaVu Sans");
  render_chart(input, 10, 20, 600, 400, sink);
  return {std::move(sink.items), std::move(sink.failure), sink.budget};
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(RenderChart, ColumnsTicksLegendAndTitle) {
  const Drawn d = draw(bar_chart());
  ASSERT_FALSE(d.failure);
  // Four bars per series in the series' colour, plus one legend swatch each.
  EXPECT_EQ(d.filled("#4472C4").size(), 5u);
  EXPECT_EQ(d.filled("#ED7D31").size(), 5u);
  EXPECT_EQ(d.filled("#A5A5A5").size(), 5u);
  const auto texts = d.texts();
  for (const char* t : {"Sales", "Q1", "Q2", "Q3", "East", "South", "0", "1", "4"})
    EXPECT_TRUE(contains(texts, t)) << t;
  // Every item stays inside the chart's box and no unit path holds NaN.
  for (const auto& i : d.items) {
    const auto* s = std::get_if<ShapeItem>(&i.value);
    if (!s) continue;
    EXPECT_GE(s->x, 10 - 1e-3);
    EXPECT_LE(s->x + s->w, 610 + 1e-3);
    for (const auto& c : s->path)
      if (const auto* l = std::get_if<model::PathLine>(&c)) {
        EXPECT_FALSE(std::isnan(l->x) || std::isnan(l->y));
      }
  }
  // Taller bars for larger values: East's Q2 bar (4) is four times Q1's (1);
  // the legend's swatches come first.
  const auto q1 = d.filled("#4472C4");
  const auto q2 = d.filled("#ED7D31");
  EXPECT_NEAR(q2[1]->h, 4 * q1[1]->h, 0.01);
  EXPECT_EQ(d.budget, 100000 - d.items.size());
}

TEST(RenderChart, ChartFamiliesDraw) {
  struct Case {
    const char* kind;
    const char* grouping;
  };
  const Case cases[] = {{"bar", "stacked"},   {"column", "percentStacked"},
                        {"line", "standard"}, {"area", "stacked"},
                        {"pie", ""},          {"doughnut", ""},
                        {"radar", ""},        {"scatter", ""},
                        {"bubble", ""},       {"stock", ""},
                        {"surface", ""}};
  for (const Case& c : cases) {
    model::ChartSpace chart = bar_chart(c.grouping);
    chart.chartType = c.kind;
    chart.plotGroups[0].chartType = c.kind;
    if (std::string_view(c.kind) == "scatter" || std::string_view(c.kind) == "bubble") {
      for (auto& s : chart.plotGroups[0].series) {
        s.xValues = std::vector<double>{1, 2, 3, 4};
        s.bubbleSizes = std::vector<double>{1, 4, 9, 16};
      }
      chart.axisList =
          std::vector<model::ChartAxis>{{.id = "1", .axisType = "value"}, {.id = "2", .axisType = "value"}};
    }
    const Drawn d = draw(chart);
    ASSERT_FALSE(d.failure) << c.kind;
    std::size_t shapes = 0;
    for (const auto& i : d.items) shapes += std::holds_alternative<ShapeItem>(i.value);
    EXPECT_GE(shapes, 4u) << c.kind;
  }
  // A pie that varies colours colours its slices (and legend entries) by
  // category, not by the series.
  model::ChartSpace pie = bar_chart();
  pie.chartType = "pie";
  pie.plotGroups[0].chartType = "pie";
  pie.plotGroups[0].varyColors = true;
  pie.plotGroups[0].series.resize(1);
  const Drawn p = draw(pie);
  EXPECT_EQ(p.filled("#FFC000").size(), 2u);  // the fourth slice and its legend swatch
}

TEST(RenderChart, DataLabelsFromSettingsFieldsAndRuns) {
  model::ChartSpace chart = bar_chart();
  chart.plotGroups[0].showDataLabels = true;  // no settings anywhere: values shown
  chart.plotGroups[0].series[0].valueFormat = "0.00";
  model::ChartDataLabels own{.showValue = false};
  model::ChartPointLabel runs;
  runs.index = 1;
  runs.labels.showValue = true;
  runs.runs = std::vector<model::ChartLabelRun>{{model::ChartLabelRun::Kind::text, "Total "},
                                                {model::ChartLabelRun::Kind::field, "VALUE"},
                                                {model::ChartLabelRun::Kind::field, "CATEGORYNAME"}};
  own.points = std::vector<model::ChartPointLabel>{runs};
  chart.plotGroups[0].series[1].dataLabels = own;
  const auto texts = draw(chart).texts();
  EXPECT_TRUE(contains(texts, "1.00"));
  EXPECT_TRUE(contains(texts, "Total 3West"));
  // The second series shows only its one point label.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "4.00"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Total 3West"), 1);
}

TEST(RenderChart, BudgetAndUndrawableColours) {
  // A budget of zero stops the drawing before anything is measured: with no
  // fonts at all the chart still does not fail.
  const text::FontStore no_fonts;
  const Drawn none = draw(bar_chart(), 0, &no_fonts);
  EXPECT_FALSE(none.failure);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(draw(bar_chart(), 1, &no_fonts).failure->kind, text::LayoutError::Kind::NoFont);
  EXPECT_EQ(draw(bar_chart(), 7).items.size(), 7u);

  // A stored colour the rasteriser does not read falls back to the palette,
  // and a text colour to "#222222".
  model::ChartSpace chart = bar_chart();
  chart.plotGroups[0].series[0].color = "red";
  chart.text = model::ChartTextProperties{.color = "blue"};
  const Drawn d = draw(chart);
  EXPECT_EQ(d.filled("#4472C4").size(), 5u);
  for (const auto& i : d.items)
    if (const auto* t = std::get_if<TextBoxItem>(&i.value)) {
      EXPECT_TRUE(is_drawable_color(t->lines[0].runs[0].color));
    }
  for (const auto& i : d.items)
    if (const auto* s = std::get_if<ShapeItem>(&i.value); s && s->fill) {
      EXPECT_TRUE(is_drawable_color(std::get<SolidPaint>(*s->fill).color));
    }
}

TEST(RenderChart, ItemLabels) {
  model::ChartSpace chart = bar_chart();
  EXPECT_EQ(chart_item_label(chart), "Sales, column chart, 3 series, 4 categories");
  chart.plotGroups[0].chartType = "bar";
  EXPECT_EQ(chart_item_label(chart), "Sales, bar chart, 3 series, 4 categories");
  chart.title = "";
  chart.plotGroups[0].chartType = "ofPie";
  EXPECT_EQ(chart_item_label(chart), "Untitled chart, pie chart, 3 series, 4 categories");
  chart.plotGroups[0].chartType = "funnel";
  EXPECT_EQ(chart_item_label(chart).substr(16, 12), "column chart");
  chart.series.clear();  // counted from the groups
  chart.plotGroups.push_back(chart.plotGroups[0]);
  EXPECT_EQ(chart_item_label(chart), "Untitled chart, combo chart, 6 series, 4 categories");
  EXPECT_TRUE(is_drawable_color("#aBc"));
  EXPECT_TRUE(is_drawable_color("TransParent"));
  for (const char* bad : {"#red", "red", "#12345", ""}) EXPECT_FALSE(is_drawable_color(bad)) << bad;
}

}  // namespace
}  // namespace velmora::render

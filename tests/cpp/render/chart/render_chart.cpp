// Drawing charts: what render_chart produces for small charts, the budget,
// colours the rasteriser cannot draw, and the chart item's label.
#include "render/chart/render_chart.hpp"

#include <gtest/gtest.h>

#include "../../pptx/content/fixture.hpp"
#include "../layout_fixture.hpp"
#include "pptx/content/chart_part.hpp"
#include "render/chart/drawable_color.hpp"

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

constexpr std::string_view kThreePoints =
    R"(<c:cat><c:strRef><c:strCache><c:ptCount val="3"/><c:pt idx="0"><c:v>A</c:v></c:pt>)"
    R"(<c:pt idx="1"><c:v>B</c:v></c:pt><c:pt idx="2"><c:v>C</c:v></c:pt></c:strCache></c:strRef></c:cat>)"
    R"(<c:val><c:numRef><c:numCache><c:ptCount val="3"/><c:pt idx="0"><c:v>1</c:v></c:pt>)"
    R"(<c:pt idx="1"><c:v>2</c:v></c:pt><c:pt idx="2"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val>)";

// The chart the chart reader makes of a plot area of one chart-type element
// holding `series` and then `data` (by default categories A, B, C), with a
// legend at the right.
model::ChartSpace read_chart(std::string_view kind, std::string_view settings, std::string_view series,
                             std::string_view data = kThreePoints) {
  const std::string xml =
      std::string(R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )") +
      R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:plotArea><c:)" +
      std::string(kind) + ">" + std::string(settings) + R"(<c:ser><c:idx val="0"/><c:order val="0"/>)" +
      std::string(series) + std::string(data) + R"(</c:ser><c:axId val="1"/><c:axId val="2"/></c:)" +
      std::string(kind) +
      R"(><c:catAx><c:axId val="1"/></c:catAx><c:valAx><c:axId val="2"/></c:valAx></c:plotArea>)"
      R"(<c:legend><c:legendPos val="r"/></c:legend></c:chart></c:chartSpace>)";
  const pptx::xml::XmlElement root = velmora::testing::parse_snippet(xml);
  const model::Theme* const context = &theme();
  std::size_t view = 500000;
  const auto tree = pptx::xml::collect_element_tree_refs(root, context, view, 0);
  auto chart = pptx::content::read_chart_part(tree.root());
  EXPECT_TRUE(chart) << xml;
  return chart ? std::move(*chart) : model::ChartSpace{};
}

// Stroked shapes (lines without fill) in a colour.
std::vector<const ShapeItem*> stroked(const std::vector<DisplayItem>& items, std::string_view color) {
  std::vector<const ShapeItem*> out;
  for (const auto& i : items)
    if (const auto* s = std::get_if<ShapeItem>(&i.value))
      if (!s->fill && s->stroke && s->stroke->color == color) out.push_back(s);
  return out;
}

const TextBoxItem* text_item(const std::vector<DisplayItem>& items, std::string_view text) {
  for (const auto& i : items)
    if (const auto* t = std::get_if<TextBoxItem>(&i.value))
      if (t->paragraphs.at(0).runs.at(0).text == text) return t;
  return nullptr;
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

TEST(RenderChart, VaryColoursKeepAFillOfTheSeriesOwn) {
  // In a group whose points vary in colour, a point takes the palette colour
  // of its category only when the series colour came from the palette; a
  // series with a fill of its own keeps it for every point and legend entry.
  const std::string own = R"(<c:spPr><a:solidFill><a:srgbClr val="002060"/></a:solidFill></c:spPr>)";
  const std::string outline = R"(<c:spPr><a:ln><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill></a:ln></c:spPr>)";
  struct Case {
    const char* name;
    const char* kind;
    const char* settings;
    std::string series;
    std::vector<std::pair<const char*, std::size_t>> fills;  // colour, points and legend swatches
  };
  const Case cases[] = {
      {"bars with a fill", "barChart", R"(<c:barDir val="col"/>)", own, {{"#002060", 6}, {"#4472C4", 0}}},
      {"bars without", "barChart", R"(<c:barDir val="col"/>)", "", {{"#4472C4", 2}, {"#ED7D31", 2}, {"#A5A5A5", 2}}},
      {"bars not varying",
       "barChart",
       R"(<c:barDir val="col"/><c:varyColors val="0"/>)",
       "",
       {{"#4472C4", 4}, {"#ED7D31", 0}}},
      {"pie with a fill", "pieChart", "", own, {{"#002060", 6}, {"#ED7D31", 0}}},
      {"pie without", "pieChart", "", "", {{"#4472C4", 2}, {"#ED7D31", 2}, {"#A5A5A5", 2}}},
      {"pie with an outline only", "pieChart", "", outline, {{"#4472C4", 2}, {"#ED7D31", 2}, {"#A5A5A5", 2}}},
  };
  for (const Case& c : cases) {
    const model::ChartSpace chart = read_chart(c.kind, c.settings, c.series);
    const Drawn d = draw(chart);
    ASSERT_FALSE(d.failure) << c.name;
    for (const auto& [color, count] : c.fills) EXPECT_EQ(d.filled(color).size(), count) << c.name << " " << color;
  }
}

TEST(RenderChart, MarkersAndTheirLegendSwatchTakeTheMarkersOwnFill) {
  // A marker's own fill colours it over the series colour (here the palette's
  // "#4472C4"); a point's own colour still wins. A series drawn by markers
  // alone shows their fill in its legend swatch too; one with a visible line
  // keeps the line's colour there.
  const std::string red = R"(<c:spPr><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></c:spPr>)";
  const std::string no_line = R"(<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>)";
  const std::string blue_line = R"(<c:spPr><a:ln><a:solidFill><a:srgbClr val="002060"/></a:solidFill></a:ln></c:spPr>)";
  const std::string green_point =
      R"(<c:dPt><c:idx val="1"/><c:spPr><a:solidFill><a:srgbClr val="00B050"/></a:solidFill></c:spPr></c:dPt>)";
  const auto marker = [](std::string symbol, std::string fill) {
    return "<c:marker><c:symbol val=\"" + symbol + "\"/>" + fill + "</c:marker>";
  };
  struct Case {
    const char* name;
    const char* kind;
    const char* settings;
    std::string series;
    std::vector<std::pair<const char*, std::size_t>> fills;  // colour, markers and legend swatches
  };
  const Case cases[] = {
      {"line hidden", "lineChart", "", no_line + marker("circle", red), {{"#FF0000", 4}, {"#4472C4", 0}}},
      {"line shown", "lineChart", "", blue_line + marker("circle", red), {{"#FF0000", 3}, {"#002060", 1}}},
      {"group markers, line hidden",
       "lineChart",
       R"(<c:marker val="1"/>)",
       no_line + marker("auto", red),
       {{"#FF0000", 4}, {"#4472C4", 0}}},
      {"a point's own colour",
       "lineChart",
       "",
       no_line + marker("square", red) + green_point,
       {{"#FF0000", 3}, {"#00B050", 1}}},
      {"no fill of the marker's own", "lineChart", "", no_line + marker("circle", ""), {{"#4472C4", 4}}},
      {"scatter markers",
       "scatterChart",
       R"(<c:scatterStyle val="marker"/>)",
       marker("diamond", red),
       {{"#FF0000", 4}, {"#4472C4", 0}}},
      {"scatter with lines",
       "scatterChart",
       R"(<c:scatterStyle val="lineMarker"/>)",
       blue_line + marker("diamond", red),
       {{"#FF0000", 3}, {"#002060", 1}}},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(read_chart(c.kind, c.settings, c.series));
    ASSERT_FALSE(d.failure) << c.name;
    for (const auto& [color, count] : c.fills) EXPECT_EQ(d.filled(color).size(), count) << c.name << " " << color;
  }
}

// A point count claims categories but draws none without points behind it:
// each family draws a chart whose caches claim the largest count and hold no
// point, or two, in a few dozen items rather than one per claimed point.
TEST(RenderChart, APointCountWithoutPointsDrawsLittle) {
  const auto cache = [](const char* kind, const char* points) {
    return std::string("<c:") + kind + R"(><c:ptCount val="4294967295"/>)" + points + "</c:" + kind + ">";
  };
  for (const char* points : {"", R"(<c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="2"><c:v>3</c:v></c:pt>)"}) {
    const std::string text = "<c:strRef>" + cache("strCache", points) + "</c:strRef>";
    const std::string number = "<c:numRef>" + cache("numCache", points) + "</c:numRef>";
    const std::string by_category = "<c:cat>" + text + "</c:cat><c:val>" + number + "</c:val>";
    const std::string by_x =
        "<c:xVal>" + number + "</c:xVal><c:yVal>" + number + "</c:yVal><c:bubbleSize>" + number + "</c:bubbleSize>";
    for (const char* kind : {"radarChart", "barChart", "lineChart", "areaChart", "pieChart", "doughnutChart",
                             "ofPieChart", "stockChart", "surfaceChart", "scatterChart", "bubbleChart"}) {
      const bool xy = std::string_view(kind) == "scatterChart" || std::string_view(kind) == "bubbleChart";
      const Drawn d = draw(read_chart(kind, "", "", xy ? by_x : by_category));
      ASSERT_FALSE(d.failure) << kind;
      EXPECT_LT(d.items.size(), 60u) << kind << " " << (*points ? "two points" : "no points");
    }
  }
}

TEST(RenderChart, PercentStackedAxisEndsAtOneHundredPercent) {
  struct Case {
    const char* name;
    double east_q2;
    std::vector<std::string> ticks;
  };
  const Case cases[] = {
      {"positive", 4, {"0%", "20%", "40%", "60%", "80%", "100%"}},
      // East's shares: -57 % below the axis, 43 % above it; the axis reaches
      // -80 % rather than -100 %.
      {"a negative value", -4, {"-80%", "-60%", "-40%", "-20%", "0%", "20%", "40%", "60%", "80%", "100%"}},
  };
  for (const Case& c : cases) {
    model::ChartSpace chart = bar_chart("percentStacked");
    chart.plotGroups[0].series[1].values[0] = c.east_q2;
    const Drawn d = draw(chart);
    ASSERT_FALSE(d.failure) << c.name;
    const auto texts = d.texts();
    for (const std::string& t : c.ticks) EXPECT_TRUE(contains(texts, t)) << c.name << " " << t;
    EXPECT_FALSE(contains(texts, "120%")) << c.name;
    EXPECT_FALSE(contains(texts, "-100%")) << c.name;
    // The top gridline is the top of a full stack of positive values.
    const auto grid = stroked(d.items, "#D9D9D9");
    ASSERT_EQ(grid.size(), c.ticks.size()) << c.name;
    const auto top = std::min_element(grid.begin(), grid.end(), [](auto* a, auto* b) { return a->y < b->y; });
    const auto q3 = d.filled("#A5A5A5");  // the legend swatch, then South's bar stacked last
    EXPECT_NEAR(q3.back()->y, (*top)->y, 0.01) << c.name;
  }
}

TEST(RenderChart, GroupsOnOneValueAxisShareItsScale) {
  // Columns of 5 and 6 and a line at 5 on one value axis: the axis runs to 7
  // for both, so the line lies on the top of the first column.
  model::ChartSpace chart = bar_chart();
  chart.legend.reset();
  chart.plotGroups[0].series = {series("Bars", {5, 6}, "#112233")};
  model::ChartPlotGroup line;
  line.chartType = "line";
  line.grouping = "standard";
  line.axisIds = {"1", "2"};
  line.varyColors = false;
  line.series = {series("Line", {5, 5}, "#445566")};
  chart.plotGroups.push_back(line);
  const Drawn d = draw(chart);
  ASSERT_FALSE(d.failure);
  EXPECT_TRUE(contains(d.texts(), "7"));
  const auto bars = d.filled("#112233");
  const auto lines = stroked(d.items, "#445566");
  ASSERT_EQ(bars.size(), 2u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0]->y, bars[0]->y, 0.01);
  EXPECT_NEAR(lines[0]->h, 0, 0.01);
}

TEST(RenderChart, CategoryLabelsSitBesideTheirAxisLine) {
  // A reversed value axis takes the category axis line off the plot's near
  // edge (the bottom, or the left for horizontal bars) unless every value is
  // negative; the labels then sit just beside the line on its far side,
  // outside the plot when the line is on the far edge. Otherwise they stay
  // outside the near edge.
  struct Case {
    const char* name;
    const char* kind;
    bool reversed;
    double sign;     // of every value
    double east_q2;  // one value, after the sign
    bool beside;
  };
  const Case cases[] = {
      {"columns", "column", false, 1, 4, false},
      {"reversed columns", "column", true, 1, 4, true},
      {"reversed columns, a negative value", "column", true, 1, -4, true},
      {"reversed columns, all negative", "column", true, -1, -4, false},
      {"bars", "bar", false, 1, 4, false},
      {"reversed bars", "bar", true, 1, 4, true},
  };
  for (const Case& c : cases) {
    model::ChartSpace chart = bar_chart();
    chart.chartType = c.kind;
    chart.plotGroups[0].chartType = c.kind;
    for (auto& s : chart.plotGroups[0].series)
      for (double& v : s.values) v *= c.sign;
    chart.plotGroups[0].series[1].values[0] = c.east_q2;
    (*chart.axisList)[1].reversed = c.reversed;
    const Drawn d = draw(chart);
    ASSERT_FALSE(d.failure) << c.name;
    const auto axis = stroked(d.items, "#BFBFBF");
    const auto grid = stroked(d.items, "#D9D9D9");
    ASSERT_EQ(axis.size(), 1u) << c.name;
    const bool horizontal = std::string_view(c.kind) == "bar";
    const auto along = [&](const ShapeItem* s) { return horizontal ? s->x : s->y; };
    const auto near_edge =
        std::minmax_element(grid.begin(), grid.end(), [&](auto* a, auto* b) { return along(a) < along(b); });
    for (const char* name : {"East", "West", "North", "South"}) {
      const TextBoxItem* label = text_item(d.items, name);
      ASSERT_NE(label, nullptr) << c.name << " " << name;
      if (c.beside && horizontal) {
        EXPECT_GT(label->x, axis[0]->x) << c.name << " " << name;
        EXPECT_LT(label->x, axis[0]->x + 10) << c.name << " " << name;
      } else if (c.beside) {
        EXPECT_LT(label->y + label->h, axis[0]->y) << c.name << " " << name;
        EXPECT_GT(label->y + label->h, axis[0]->y - 5) << c.name << " " << name;
      } else if (horizontal) {
        EXPECT_LT(label->x + label->w, (*near_edge.first)->x) << c.name << " " << name;
      } else {
        EXPECT_GT(label->y, (*near_edge.second)->y) << c.name << " " << name;
      }
    }
  }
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

// The chart part reader on small chart parts, and its text checks.
#include "pptx/content/chart_part.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fixture.hpp"
#include "pptx/style/theme_defaults.hpp"

namespace {

using namespace velmora::pptx;
using velmora::testing::parse_snippet;

const std::string kOpen = R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
                          R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)";

// Reads a chart space whose chart element holds `chart_inner`; `outer` goes
// after the chart element.
std::optional<model::ChartSpace> read_chart_part(const std::string& chart_inner, const std::string& outer = "",
                                                 std::size_t view = 500000) {
  static const model::Theme theme = style::default_theme();
  const xml::XmlElement root =
      parse_snippet(kOpen + "<c:chart>" + chart_inner + "</c:chart>" + outer + "</c:chartSpace>");
  const auto tree = xml::collect_element_tree_refs(root, &theme, view, 0);
  return content::read_chart_part(tree.root());
}

std::string plot(const std::string& inner) { return "<c:plotArea>" + inner + "</c:plotArea>"; }

std::string ser(const std::string& inner) { return "<c:ser><c:idx val=\"0\"/>" + inner + "</c:ser>"; }

std::string num_cache(const std::string& points, int count) {
  return "<c:numRef><c:f>S!$B$2</c:f><c:numCache><c:formatCode>0.0</c:formatCode><c:ptCount val=\"" +
         std::to_string(count) + "\"/>" + points + "</c:numCache></c:numRef>";
}

}  // namespace

TEST(ChartReader, TextChecks) {
  struct NumberCase {
    const char* text;
    std::optional<double> expected;
  };
  const NumberCase numbers[] = {
      {"1e3", 1000},
      {"-2.5", -2.5},
      {".5", 0.5},
      {"5.", 5},
      {"\xE2\x80\x83 3 \n", 3},
      {"7\xC2\xA0", 7},
      {"\x0B"
       "8.25\x0C",
       8.25},
      {"+4", 4},
      {"inf", {}},
      {"NaN", {}},
      {"1e999", {}},
      {"1e-400", 0.0},
      {"+1e-400", 0.0},
      {"-1e-400", -0.0},
      {"-1e-400e", {}},
      {"1,5", {}},
      {"0x1F", 31},
      {"0X+ff", 255},
      {"0b101", 5},
      {"0o17", 15},
      {"0x", {}},
      {"0x-1", {}},
      {"0x+", {}},
      {"0b102", {}},
      {"", {}},
      {"++1", {}},
      {"0x1FFFFFFFFFFFFFFFF", {}},
  };
  for (const NumberCase& c : numbers) {
    const std::string text = c.text;
    const std::optional<double> value = content::parse_chart_finite_number(text);
    EXPECT_EQ(value, c.expected) << c.text;
    // An underflow keeps the sign of its text.
    if (value && c.expected) {
      EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected)) << c.text;
    }
  }
  EXPECT_FALSE(content::parse_chart_finite_number(std::nullopt));

  struct U32Case {
    const char* text;
    bool expected;
  };
  const U32Case integers[] = {{" 42 ", true},
                              {"+4", false},
                              {"-4", false},
                              {"4.0", false},
                              {"", false},
                              {"4294967295", true},
                              {"4294967296", false},
                              {"007", true},
                              {"\x1C"
                               "5",
                               false}};
  for (const U32Case& c : integers) {
    const std::string text = c.text;
    EXPECT_EQ(content::chart_text_is_u32(text), c.expected) << c.text;
  }
  const std::string padded = "  Sales \t", blank = "   ";
  EXPECT_EQ(content::chart_trimmed_text(padded), "Sales");
  EXPECT_EQ(content::chart_trimmed_text(std::string("\xC3\xA9t\xC3\xA9\xE3\x80\x80")), "\xC3\xA9t\xC3\xA9");
  EXPECT_FALSE(content::chart_trimmed_text(blank));
}

TEST(ChartReader, SeriesDataAndPointsFromCaches) {
  const auto chart = read_chart_part(
      plot(R"(<c:lineChart><c:grouping val="standard"/><c:varyColors val="0"/>)" +
           ser(R"(<c:tx><c:strRef><c:strCache><c:pt idx="0"><c:v> Sales </c:v></c:pt></c:strCache></c:strRef></c:tx>)"
               R"(<c:marker><c:symbol val="circle"/><c:size val="7"/></c:marker>)"
               R"(<c:dPt><c:idx val="1"/><c:explosion val="12"/><c:spPr><a:solidFill><a:schemeClr val="accent2"/>)"
               R"(</a:solidFill></c:spPr></c:dPt>)"
               R"(<c:cat><c:strRef><c:strCache><c:ptCount val="4"/><c:pt idx="0"><c:v>A</c:v></c:pt>)"
               R"(<c:pt idx="2"><c:v>C</c:v></c:pt></c:strCache></c:strRef></c:cat>)"
               "<c:val>" +
               num_cache(R"(<c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="3"><c:v>x</c:v></c:pt>)", 5) +
               "</c:val><c:smooth/>") +
           R"(<c:axId val="7"/><c:axId val="8"/></c:lineChart>)"));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->chartType, "line");
  ASSERT_EQ(chart->series.size(), 1u);
  const model::ChartSeries& s = chart->series[0];
  EXPECT_EQ(s.name, "Sales");
  // The last point gives the length; missing points before it are empty or NaN.
  EXPECT_EQ(s.categories, (std::vector<std::string>{"A", "", "C"}));
  ASSERT_EQ(s.values.size(), 4u);
  EXPECT_EQ(s.values[0], 1);
  EXPECT_TRUE(std::isnan(s.values[1]));
  EXPECT_TRUE(std::isnan(s.values[3]));
  EXPECT_EQ(s.valueFormat, "0.0");
  EXPECT_EQ(s.valueFormula, "S!$B$2");
  EXPECT_EQ(s.color, "#4472C4");  // no fill of its own: palette colour 0
  EXPECT_EQ(s.axisIds, (std::vector<std::string>{"7", "8"}));
  EXPECT_EQ(s.grouping, "standard");
  EXPECT_EQ(s.smooth, true);
  EXPECT_EQ(s.marker, (model::ChartMarker{"circle", 7.0, {}}));
  ASSERT_TRUE(s.points);
  EXPECT_EQ(s.points->at(0), (model::ChartPoint{1.0, 12.0, "#ED7D31"}));
  EXPECT_FALSE(chart->plotGroups[0].varyColors);
  EXPECT_EQ(chart->plotGroups[0].series, chart->series);
  EXPECT_FALSE(chart->axes);
  EXPECT_FALSE(chart->axisList);
}

// Every cached list (categories, values, x values, bubble sizes) runs to its
// last point present: missing points between present ones stay as missing
// entries, and neither a point count past the last point nor a point past the
// longest list (200,000 points) adds any.
TEST(ChartReader, CachedListsEndAtTheirLastPoint) {
  struct Case {
    const char* name;
    const char* count;  // the ptCount value, or none
    std::vector<std::pair<std::uint32_t, double>> points;
    std::vector<std::optional<double>> expected;
  };
  const Case cases[] = {
      {"the largest count and no points", "4294967295", {}, {}},
      {"the largest count and two points", "4294967295", {{0, 1}, {2, 3}}, {1, {}, 3}},
      {"a count one past the last point", "5", {{0, 1}, {3, 4}}, {1, {}, {}, 4}},
      {"a count below the last point", "1", {{0, 1}, {3, 4}}, {1, {}, {}, 4}},
      {"no count", nullptr, {{1, 2}}, {{}, 2}},
      {"points past the longest list", "3", {{0, 1}, {200000, 2}, {4294967295u, 3}}, {1}},
  };
  for (const Case& c : cases) {
    std::string head = c.count ? std::string(R"(<c:ptCount val=")") + c.count + R"("/>)" : std::string();
    std::string numbers = head, texts = head;
    for (const auto& [idx, value] : c.points) {
      const std::string pt = R"(<c:pt idx=")" + std::to_string(idx) + R"("><c:v>)" +
                             std::to_string(static_cast<int>(value)) + "</c:v></c:pt>";
      numbers += pt;
      texts += pt;
    }
    const std::string num = "<c:numRef><c:numCache>" + numbers + "</c:numCache></c:numRef>";
    const auto chart = read_chart_part(
        plot("<c:barChart>" + ser("<c:cat><c:strRef><c:strCache>" + texts + "</c:strCache></c:strRef></c:cat>") +
             "</c:barChart><c:bubbleChart>" +
             ser("<c:xVal>" + num + "</c:xVal><c:yVal>" + num + "</c:yVal><c:bubbleSize>" + num + "</c:bubbleSize>") +
             "</c:bubbleChart>"));
    ASSERT_TRUE(chart) << c.name;
    ASSERT_EQ(chart->series.size(), 2u) << c.name;
    std::vector<std::string> categories;
    for (const auto& e : c.expected) categories.push_back(e ? std::to_string(static_cast<int>(*e)) : "");
    EXPECT_EQ(chart->series[0].categories, categories) << c.name;
    const model::ChartSeries& bubbles = chart->series[1];
    for (const std::vector<double>* list : {&bubbles.values, &*bubbles.xValues, &*bubbles.bubbleSizes}) {
      std::vector<std::optional<double>> read;
      for (const double v : *list) read.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
      EXPECT_EQ(read, c.expected) << c.name;
    }
  }
}

// Of the children of a series that share a local name only the first is
// read, and values come from val ahead of yVal wherever the two stand.
TEST(ChartReader, SeriesReadsTheFirstChildOfEachName) {
  const auto chart = read_chart_part(
      plot(R"(<c:scatterChart><c:ser><c:idx val="2"/><c:idx val="0"/><c:order val="4"/><c:order val="5"/><c:yVal>)" +
           num_cache(R"(<c:pt idx="0"><c:v>9</c:v></c:pt>)", 1) + "</c:yVal><c:val>" +
           num_cache(R"(<c:pt idx="0"><c:v>3</c:v></c:pt>)", 1) + "</c:val><c:val>" +
           num_cache(R"(<c:pt idx="0"><c:v>4</c:v></c:pt>)", 1) +
           R"(</c:val><c:smooth val="0"/><c:smooth val="1"/></c:ser></c:scatterChart>)"));
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart->series.size(), 1u);
  const model::ChartSeries& s = chart->series[0];
  EXPECT_EQ(s.index, 2.0);
  EXPECT_EQ(s.order, 4.0);
  EXPECT_EQ(s.values, std::vector<double>{3});
  EXPECT_EQ(s.smooth, false);
  EXPECT_EQ(s.color, "#A5A5A5");  // palette colour of the first idx
}

TEST(ChartReader, GroupKindsDecideTheChartType) {
  struct Case {
    std::string element;
    std::string group_kind;
    std::string chart_type;
  };
  const Case cases[] = {
      {R"(<c:barChart><c:barDir val="bar"/></c:barChart>)", "bar", "bar"},
      {R"(<c:bar3DChart><c:barDir val="col"/></c:bar3DChart>)", "column", "column"},
      {"<c:ofPieChart/>", "ofPie", "pie"},
      {"<c:doughnutChart/>", "doughnut", "doughnut"},
      {"<c:areaChart/>", "area", "line"},
      {"<c:scatterChart/>", "scatter", "line"},
      {"<c:surface3DChart/>", "surface", "line"},
  };
  for (const Case& c : cases) {
    const auto chart = read_chart_part(plot(c.element));
    ASSERT_TRUE(chart) << c.element;
    EXPECT_EQ(chart->plotGroups.at(0).chartType, c.group_kind);
    EXPECT_EQ(chart->chartType, c.chart_type);
  }
  EXPECT_FALSE(read_chart_part(plot("<c:valAx/>")));
  EXPECT_FALSE(read_chart_part(""));

  std::string many;
  for (int i = 0; i < 70; ++i) many += "<c:lineChart/>";
  for (int i = 0; i < 130; ++i) many += "<c:valAx/>";
  // A category axis past the list's room is still the primary one.
  many += R"(<c:catAx><c:axId val="7"/><c:axPos val="b"/></c:catAx>)";
  const auto big = read_chart_part(plot(many));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->plotGroups.size(), 64u);
  EXPECT_EQ(big->axisList->size(), 128u);
  ASSERT_TRUE(big->axes && big->axes->category && big->axes->value);
  EXPECT_EQ(big->axes->category->id, "7");
  EXPECT_EQ(big->axes->category->position, "bottom");
  EXPECT_EQ(*big->axes->value, big->axisList->front());
}

TEST(ChartReader, Axes) {
  const auto chart = read_chart_part(
      plot(ser(R"(<c:cat><c:strLit><c:ptCount val="2"/><c:pt idx="0"><c:v>Q1</c:v></c:pt><c:pt idx="1"><c:v>Q2</c:v>)"
               R"(</c:pt></c:strLit></c:cat>)")
               .insert(0, "<c:barChart>")
               .append(R"(<c:axId val="1"/><c:axId val="2"/></c:barChart>)") +
           R"(<c:dateAx><c:axId val="1"/><c:delete val="true"/><c:axPos val="x"/></c:dateAx>)"
           R"(<c:valAx><c:axId val="2"/><c:scaling><c:orientation val="maxMin"/><c:logBase val="10"/>)"
           R"(<c:max val="0x64"/><c:min val="1e999"/></c:scaling><c:delete val="1"/><c:axPos val="l"/>)"
           R"(<c:majorGridlines><c:spPr><a:ln w="9525"><a:noFill/></a:ln></c:spPr></c:majorGridlines>)"
           R"(<c:title><c:tx><c:rich><a:p><a:r><a:t> Units </a:t></a:r><a:r><a:t>(k)</a:t></a:r></a:p></c:rich></c:tx>)"
           R"(</c:title><c:numFmt formatCode="0%"/><c:crossBetween val="across"/><c:majorUnit val="5"/></c:valAx>)"
           R"(<c:serAx><c:axId val="3"/></c:serAx>)"));
  ASSERT_TRUE(chart && chart->axes && chart->axisList);
  ASSERT_EQ(chart->axisList->size(), 3u);
  EXPECT_EQ((*chart->axisList)[2].axisType, "series");
  const model::ChartAxis& category = *chart->axes->category;
  EXPECT_EQ(category.axisType, "date");
  EXPECT_FALSE(category.hidden);  // only "1" hides
  EXPECT_FALSE(category.position);
  EXPECT_EQ(category.labels, (std::vector<std::string>{"Q1", "Q2"}));
  EXPECT_FALSE((*chart->axisList)[0].labels);
  const model::ChartAxis& value = *chart->axes->value;
  EXPECT_TRUE(value.hidden);
  EXPECT_TRUE(value.reversed);
  EXPECT_EQ(value.max, 100);
  EXPECT_FALSE(value.min);
  EXPECT_EQ(value.logarithmicBase, 10);
  EXPECT_EQ(value.title, "Units (k)");
  EXPECT_EQ(value.numberFormat, "0%");
  EXPECT_FALSE(value.crossBetween);
  EXPECT_EQ(value.majorUnit, 5);
  EXPECT_TRUE(value.majorGridlines);
  EXPECT_EQ(value.majorGridlineLine, (model::ChartLine{true, {}, 9525.0}));
  EXPECT_EQ(value.position, "left");
}

TEST(ChartReader, LooksLegendTitleAndLayout) {
  const std::string title =
      R"(<c:title><c:tx><c:rich><a:p><a:pPr><a:defRPr sz="1400" b="1"/></a:pPr><a:r><a:rPr i="1" spc="-50">)"
      R"(<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50000"/></a:srgbClr></a:solidFill><a:latin typeface="Arial"/>)"
      R"(</a:rPr><a:t>Revenue</a:t></a:r></a:p></c:rich></c:tx></c:title>)";
  const std::string legend =
      R"(<c:legend><c:legendPos val="tr"/><c:overlay/><c:txPr><a:p><a:pPr><a:defRPr sz="-100" b="on"/>)"
      R"(</a:pPr></a:p></c:txPr></c:legend>)";
  const std::string layout =
      R"(<c:layout><c:manualLayout><c:layoutTarget val="inner"/><c:xMode val="edge"/><c:yMode val="edge"/>)"
      R"(<c:x val="0.1"/><c:y val="0.2"/><c:w val="0.7"/><c:h val="0.6"/></c:manualLayout></c:layout>)";
  const auto chart =
      read_chart_part(title + plot(layout + "<c:pieChart/>") + legend,
                      R"(<c:spPr><a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="accent1"/></a:gs>)"
                      R"(<a:gs pos="100000"><a:srgbClr val="00ff00"/></a:gs></a:gsLst></a:gradFill></c:spPr>)");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->title, "Revenue");
  EXPECT_EQ(chart->titleText, (model::ChartTextProperties{"Arial", 14.0, true, true, "#FF000080", -0.5}));
  ASSERT_TRUE(chart->legend);
  EXPECT_EQ(chart->legend->position, "topRight");
  EXPECT_TRUE(chart->legend->overlay);
  EXPECT_EQ(chart->legend->text, (model::ChartTextProperties{}));  // a negative size and "on" are not read
  EXPECT_EQ(chart->plotLayout, (model::ChartManualLayout{0.1, 0.2, 0.7, 0.6}));
  EXPECT_EQ(chart->fill, (model::ChartFill{model::ChartFillGradient{{"#4472C4", "#00FF00"}}}));

  struct FillCase {
    std::string sp_pr;
    std::optional<model::ChartFill> expected;
  };
  const FillCase fills[] = {
      {"<a:noFill/>", model::ChartFillNone{}},
      {R"(<a:solidFill><a:srgbClr val="abcdef"/></a:solidFill>)", model::ChartFillSolid{"#ABCDEF"}},
      {R"(<a:pattFill><a:fgClr><a:srgbClr val="000000"/></a:fgClr></a:pattFill>)",
       model::ChartFillPattern{"#000000", {}}},
      {"<a:gradFill/>", model::ChartFillUnsupported{}},
      {"<a:grpFill/>", model::ChartFillUnsupported{}},
      {R"(<a:ln w="1"/>)", std::nullopt},
  };
  for (const FillCase& c : fills)
    EXPECT_EQ(read_chart_part(plot("<c:pieChart/>"), "<c:spPr>" + c.sp_pr + "</c:spPr>")->fill, c.expected) << c.sp_pr;

  // A layout in another mode, or outside 0..1, is not recorded.
  std::string outer_target = layout;
  outer_target.replace(outer_target.find("inner"), 5, "outer");
  EXPECT_FALSE(read_chart_part(plot(outer_target + "<c:pieChart/>"))->plotLayout);
  std::string wide = layout;
  wide.replace(wide.find("0.1"), 3, "1.5");
  EXPECT_FALSE(read_chart_part(plot(wide + "<c:pieChart/>"))->plotLayout);
}

TEST(ChartReader, DataLabelsAndPointLabels) {
  std::string point_labels;
  for (int i = 0; i < 4100; ++i) point_labels += "<c:dLbl><c:idx val=\"" + std::to_string(i) + "\"/></c:dLbl>";
  const auto chart = read_chart_part(
      plot("<c:barChart>" +
           ser(R"(<c:dLbls><c:dLbl><c:idx val="1"/><c:tx><c:rich><a:p><a:r><a:t>Total: </a:t></a:r>)"
               R"(<a:fld id="{1}" type="VALUE"><a:t>[VALUE]</a:t></a:fld></a:p><a:p><a:fld id="{2}"/></a:p></c:rich>)"
               R"(</c:tx><c:showVal val="1"/></c:dLbl><c:separator>; </c:separator><c:showVal val="true"/>)"
               R"(<c:showCatName val="0"/><c:showPercent val="yes"/><c:dLblPos val="outEnd"/>)"
               R"(<c:numFmt formatCode="#,##0"/></c:dLbls>)") +
           "<c:dLbls><c:delete val=\"1\"/>" + point_labels + "</c:dLbls></c:barChart>"));
  ASSERT_TRUE(chart);
  const model::ChartDataLabels& labels = *chart->series.at(0).dataLabels;
  EXPECT_EQ(labels.showValue, true);
  EXPECT_EQ(labels.showCategoryName, false);
  EXPECT_FALSE(labels.showPercent);
  EXPECT_EQ(labels.separator, "; ");
  EXPECT_EQ(labels.position, "outEnd");
  EXPECT_EQ(labels.numberFormat, "#,##0");
  ASSERT_EQ(labels.points->size(), 1u);
  const model::ChartPointLabel& point = labels.points->at(0);
  EXPECT_EQ(point.index, 1);
  EXPECT_EQ(point.text, "Total: [VALUE]\n");
  using K = model::ChartLabelRun::Kind;
  EXPECT_EQ(point.runs, (std::vector<model::ChartLabelRun>{
                            {K::text, "Total: "}, {K::field, "VALUE"}, {K::text, "\n"}, {K::field, ""}}));
  EXPECT_EQ(point.labels.showValue, true);
  EXPECT_FALSE(point.labels.points);

  const model::ChartPlotGroup& group = chart->plotGroups.at(0);
  EXPECT_FALSE(group.showDataLabels);  // deleted
  EXPECT_EQ(group.dataLabels->points->size(), 4096u);
}

TEST(ChartReader, TheViewBoundsWhatIsRead) {
  // With a view of five elements the series' cache is never reached.
  const auto chart = read_chart_part(
      plot("<c:barChart>" + ser("<c:val>" + num_cache(R"(<c:pt idx="0"><c:v>1</c:v></c:pt>)", 1) + "</c:val>") +
           "</c:barChart>"),
      "", 5);
  ASSERT_TRUE(chart);
  EXPECT_TRUE(chart->series.at(0).values.empty());
}

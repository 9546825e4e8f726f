// The chart step of the loader: which chart parts are read, under which
// theme, in which order; charts written by python-pptx read back to the data
// written; every chart part of the sample decks reads and round-trips
// through the package JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "fixture.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora::pptx;
using velmora::testing::DeckFixture;
using velmora::testing::pml;
using velmora::testing::Rel;
using velmora::testing::rels_xml;

const std::string kCNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

std::string chart_xml(const std::string& series_name) {
  return "<c:chartSpace xmlns:c=\"" + kCNs + "\"><c:chart><c:plotArea><c:barChart><c:ser><c:tx><c:v>" + series_name +
         "</c:v></c:tx></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";
}

std::string chart_frame(const std::string& rid) {
  return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Chart\"/><p:cNvGraphicFramePr/><p:nvPr/>"
         "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
         "<a:graphicData uri=\"" +
         kCNs + "\"><c:chart xmlns:c=\"" + kCNs + "\" r:id=\"" + rid +
         "\"/></a:graphicData></a:graphic></p:graphicFrame>";
}

std::string chart_group(const std::string& inner) {
  return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"9\" name=\"G\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
         inner + "</p:grpSp>";
}

std::string tree(const std::string& inner) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" +
         inner + "</p:spTree></p:cSld>";
}

// A second slide (same layout) holding `inner`.
void add_second_slide(DeckFixture& deck, const std::string& inner, const std::vector<Rel>& rels) {
  deck.at("ppt/presentation.xml")
      .replace(deck.at("ppt/presentation.xml").find("</p:sldIdLst>"), 0, "<p:sldId id=\"257\" r:id=\"rId9\"/>");
  deck.at("ppt/_rels/presentation.xml.rels") = rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                         {"rId2", "slide", "slides/slide1.xml"},
                                                         {"rId3", "theme", "theme/theme1.xml"},
                                                         {"rId9", "slide", "slides/slide2.xml"}});
  deck.set("ppt/slides/slide2.xml", pml("sld", "", tree(inner)));
  deck.set("ppt/slides/_rels/slide2.xml.rels", rels_xml(rels));
}

std::expected<model::PptxPackage, PackageError> load_chart_deck(const DeckFixture& deck,
                                                                const ParseLimits& limits = {}) {
  const auto bytes = deck.build();
  return package::load_pptx_package(std::span<const std::uint8_t>(bytes), limits);
}

std::vector<std::string> names_of(const model::PptxPackage& pkg) {
  std::vector<std::string> out;
  for (const auto& c : pkg.charts)
    out.push_back(c.partPath + "|" + c.themePartPath.value_or("-") + "|" + c.chart.series.at(0).name.value_or(""));
  return out;
}

const Rel kLayoutRel{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"};

// A deck whose one slide shows three chart frames, rId2 to rId4, whose
// relationships point at `first`, `second` and `third`.
DeckFixture three_chart_deck(const std::string& first, const std::string& second, const std::string& third) {
  DeckFixture deck;
  deck.at("ppt/slides/slide1.xml") =
      pml("sld", "", tree(chart_frame("rId2") + chart_frame("rId3") + chart_frame("rId4")));
  deck.at("ppt/slides/_rels/slide1.xml.rels") =
      rels_xml({kLayoutRel, {"rId2", "chart", first}, {"rId3", "chart", second}, {"rId4", "chart", third}});
  return deck;
}

}  // namespace

TEST(ChartStep, ReferencesThemesAndOrder) {
  DeckFixture deck;
  // Slide 1: a chart in a group in a group, an image relationship named as a
  // chart, an external chart, and chart 2. Slide 2 shows chart 2 again and
  // chart 1, so chart 2 comes first.
  deck.at("ppt/slides/slide1.xml") = pml("sld", "",
                                         tree(chart_group(chart_group(chart_frame("rId2"))) + chart_frame("rId3") +
                                              chart_frame("rId4") + chart_frame("rId2")));
  deck.at("ppt/slides/_rels/slide1.xml.rels") = rels_xml({kLayoutRel,
                                                          {"rId2", "chart", "../charts/chart2.xml"},
                                                          {"rId3", "image", "../media/image1.png"},
                                                          {"rId4", "chart", "https://example.com/chart.xml", true}});
  add_second_slide(deck, chart_frame("rId5") + chart_frame("rId6"),
                   {kLayoutRel, {"rId5", "chart", "../charts/chart2.xml"}, {"rId6", "chart", "../charts/chart1.xml"}});
  deck.set("ppt/charts/chart1.xml", chart_xml("one"));
  deck.set("ppt/charts/chart2.xml", chart_xml("two"));
  auto pkg = load_chart_deck(deck);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart2.xml|ppt/theme/theme1.xml|two",
                                                      "ppt/charts/chart1.xml|ppt/theme/theme1.xml|one"}));

  // Without any theme part the charts read under the built-in theme.
  deck.remove("ppt/theme/theme1.xml");
  deck.at("ppt/slideMasters/_rels/slideMaster1.xml.rels") =
      rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}});
  deck.at("ppt/_rels/presentation.xml.rels") = rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                         {"rId2", "slide", "slides/slide1.xml"},
                                                         {"rId9", "slide", "slides/slide2.xml"}});
  pkg = load_chart_deck(deck);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart2.xml|-|two", "ppt/charts/chart1.xml|-|one"}));
}

TEST(ChartStep, AChartUnderTwoThemesIsReadTwice) {
  DeckFixture deck;
  // A second master with its own layout and theme; slide 2 uses that layout.
  deck.at("ppt/presentation.xml")
      .replace(deck.at("ppt/presentation.xml").find("</p:sldMasterIdLst>"), 0,
               "<p:sldMasterId id=\"2147483650\" r:id=\"rId10\"/>");
  deck.set("ppt/slideMasters/slideMaster2.xml", deck.at("ppt/slideMasters/slideMaster1.xml"));
  deck.set("ppt/slideMasters/_rels/slideMaster2.xml.rels",
           rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"},
                     {"rId2", "theme", "../theme/theme2.xml"}}));
  deck.set("ppt/slideLayouts/slideLayout2.xml", deck.at("ppt/slideLayouts/slideLayout1.xml"));
  deck.set("ppt/slideLayouts/_rels/slideLayout2.xml.rels",
           rels_xml({{"rId1", "slideMaster", "../slideMasters/slideMaster2.xml"}}));
  std::string& theme1 = deck.at("ppt/theme/theme1.xml");
  theme1.replace(theme1.find("abc"), 3, "112233");  // accent1
  std::string theme2 = theme1;
  theme2.replace(theme2.find("112233"), 6, "00FF00");
  deck.set("ppt/theme/theme2.xml", theme2);
  deck.at("ppt/slides/slide1.xml") = pml("sld", "", tree(chart_frame("rId2")));
  deck.at("ppt/slides/_rels/slide1.xml.rels") = rels_xml({kLayoutRel, {"rId2", "chart", "../charts/chart1.xml"}});
  add_second_slide(
      deck, chart_frame("rId2"),
      {{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"}, {"rId2", "chart", "../charts/chart1.xml"}});
  deck.at("ppt/_rels/presentation.xml.rels") = rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                         {"rId2", "slide", "slides/slide1.xml"},
                                                         {"rId3", "theme", "theme/theme1.xml"},
                                                         {"rId9", "slide", "slides/slide2.xml"},
                                                         {"rId10", "slideMaster", "slideMasters/slideMaster2.xml"}});
  // The series colour is the theme's accent1.
  std::string chart = chart_xml("one");
  chart.replace(chart.find("</c:tx>") + 7, 0,
                "<c:spPr><a:solidFill xmlns:a=\"" + velmora::testing::kANs +
                    "\"><a:schemeClr val=\"accent1\"/></a:solidFill></c:spPr>");
  deck.set("ppt/charts/chart1.xml", chart);
  auto pkg = load_chart_deck(deck);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  ASSERT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart1.xml|ppt/theme/theme1.xml|one",
                                                      "ppt/charts/chart1.xml|ppt/theme/theme2.xml|one"}));
  EXPECT_EQ(pkg->charts[0].chart.series[0].color, "#112233");
  EXPECT_EQ(pkg->charts[1].chart.series[0].color, "#00FF00");
}

TEST(ChartStep, UnreadableChartsAreLeftOut) {
  DeckFixture deck = three_chart_deck("../charts/chart1.xml", "../charts/missing.xml", "../charts/chart3.xml");
  deck.set("ppt/charts/chart1.xml", "<c:chartSpace><c:chart>");  // malformed
  deck.set("ppt/charts/chart3.xml", chart_xml("three"));
  auto pkg = load_chart_deck(deck);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart3.xml|ppt/theme/theme1.xml|three"}));

  // A chart that parses but shows no chart type (its axis read all the same)
  // gives no record either, and the charts around it keep theirs.
  DeckFixture groupless = three_chart_deck("../charts/chart1.xml", "../charts/chart2.xml", "../charts/chart3.xml");
  groupless.set("ppt/charts/chart1.xml", chart_xml("one"));
  groupless.set("ppt/charts/chart2.xml", "<c:chartSpace xmlns:c=\"" + kCNs +
                                             "\"><c:chart><c:plotArea><c:valAx><c:axId val=\"1\"/></c:valAx>"
                                             "</c:plotArea></c:chart></c:chartSpace>");
  groupless.set("ppt/charts/chart3.xml", chart_xml("three"));
  pkg = load_chart_deck(groupless);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart1.xml|ppt/theme/theme1.xml|one",
                                                      "ppt/charts/chart3.xml|ppt/theme/theme1.xml|three"}));

  // The event allowance (the load's event limit) is shared by all chart
  // parses: a large first chart leaves too little for the next one, which is
  // left out while the slides still load.
  std::string large = chart_xml("one");
  std::string padding;
  for (int i = 0; i < 400; ++i) padding += "<c:x/>";
  large.insert(large.find("<c:chart>"), padding);
  deck.set("ppt/charts/chart1.xml", large);
  auto events_of = [](const std::string& text) {
    ParseLimits unlimited;
    ParseBudget budget(unlimited);
    EXPECT_TRUE(xml::parse_xml_part(text, "c.xml", budget).has_value());
    return budget.xml_events;
  };
  ParseLimits limits;
  limits.max_xml_events = events_of(large) + events_of(chart_xml("three"));
  pkg = load_chart_deck(deck, limits);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg).size(), 2u);
  --limits.max_xml_events;
  pkg = load_chart_deck(deck, limits);
  ASSERT_TRUE(pkg.has_value()) << pkg.error().message;
  EXPECT_EQ(names_of(*pkg), (std::vector<std::string>{"ppt/charts/chart1.xml|ppt/theme/theme1.xml|one"}));
}

// python-pptx writes one deck per chart family; each reads back to the data
// it was given (see chart_decks.py).
TEST(ChartStep, PythonPptxChartsReadBack) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("velmora_chart_decks_" + std::to_string(::getpid()));
  const std::string command =
      "python3 " VELMORA_SOURCE_DIR "/tests/cpp/pptx/package/chart_decks.py " + out.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python-pptx is not available";
  auto chart_of = [&](const char* name) {
    const auto bytes = velmora::test::read_file_bytes(out / name);
    auto pkg = package::load_pptx_package(std::span<const std::uint8_t>(bytes), ParseLimits{});
    EXPECT_TRUE(pkg.has_value()) << name;
    EXPECT_EQ(pkg ? pkg->charts.size() : 0u, 1u) << name;
    return pkg && pkg->charts.size() == 1 ? pkg->charts[0].chart : model::ChartSpace{};
  };
  const std::vector<std::string> categories{"East", "West", "North", "South"};

  const model::ChartSpace column = chart_of("column.pptx");
  EXPECT_EQ(column.chartType, "column");
  EXPECT_EQ(column.title, "Sales");
  ASSERT_EQ(column.series.size(), 3u);
  EXPECT_EQ(column.series[0].name, "Q1");
  EXPECT_EQ(column.series[0].categories, categories);
  EXPECT_EQ(column.series[0].values, (std::vector<double>{1.5, 2, 3, 4}));
  EXPECT_EQ(column.series[0].color, "#123456");
  EXPECT_EQ(column.series[1].color, "#ED7D31");
  EXPECT_EQ(column.series[1].points->at(0), (model::ChartPoint{2.0, {}, "#FF0000"}));
  EXPECT_EQ(column.series[1].dataLabels->points->at(0).text, "Peak");
  EXPECT_TRUE(std::isnan(column.series[2].values[1]));
  EXPECT_EQ(column.series[2].valueFormat, "#,##0.0");
  const model::ChartPlotGroup& group = column.plotGroups.at(0);
  EXPECT_EQ(group.grouping, "clustered");
  EXPECT_TRUE(group.showDataLabels);
  EXPECT_EQ(group.dataLabels->numberFormat, "0.0");
  EXPECT_EQ(group.dataLabels->position, "outEnd");
  EXPECT_EQ(group.dataLabels->text, (model::ChartTextProperties{.sizePt = 9.0, .bold = true}));
  EXPECT_EQ(column.axes->value->max, 50);
  EXPECT_EQ(column.axes->value->majorUnit, 10);
  EXPECT_EQ(column.axes->value->numberFormat, "\"$\"#,##0");
  EXPECT_TRUE(column.axes->value->majorGridlines);
  EXPECT_EQ(column.axes->category->labels, categories);
  EXPECT_EQ(column.legend, (model::ChartLegend{"bottom", true, false, {}}));
  EXPECT_EQ(column.text->sizePt, 18.0);

  struct Family {
    const char* deck;
    const char* chart_type;
    const char* group_kind;
    std::optional<std::string> grouping;
    std::size_t series;
  };
  const Family families[] = {
      {"bar_stacked.pptx", "bar", "bar", "stacked", 3}, {"line.pptx", "line", "line", "standard", 3},
      {"area.pptx", "line", "area", "stacked", 3},      {"pie.pptx", "pie", "pie", {}, 1},
      {"doughnut.pptx", "doughnut", "doughnut", {}, 1}, {"radar.pptx", "line", "radar", {}, 3},
      {"scatter.pptx", "line", "scatter", {}, 1},       {"bubble.pptx", "line", "bubble", {}, 1},
  };
  for (const Family& f : families) {
    const model::ChartSpace chart = chart_of(f.deck);
    EXPECT_EQ(chart.chartType, f.chart_type) << f.deck;
    ASSERT_EQ(chart.plotGroups.size(), 1u) << f.deck;
    EXPECT_EQ(chart.plotGroups[0].chartType, f.group_kind) << f.deck;
    EXPECT_EQ(chart.plotGroups[0].grouping, f.grouping) << f.deck;
    ASSERT_EQ(chart.series.size(), f.series) << f.deck;
    // Each series takes the palette colour of its index.
    for (std::size_t i = 0; i < chart.series.size(); ++i)
      EXPECT_EQ(chart.series[i].color, (std::array<const char*, 3>{"#4472C4", "#ED7D31", "#A5A5A5"}[i])) << f.deck;
  }
  EXPECT_EQ(chart_of("line.pptx").series[0].smooth, true);
  EXPECT_EQ(chart_of("pie.pptx").plotGroups[0].dataLabels->showPercent, true);
  const model::ChartSpace scatter = chart_of("scatter.pptx");
  EXPECT_EQ(scatter.series[0].xValues, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(scatter.series[0].values, (std::vector<double>{2, 4, 9}));
  const model::ChartSpace bubble = chart_of("bubble.pptx");
  EXPECT_EQ(bubble.series[0].bubbleSizes, (std::vector<double>{5, 10, 20}));
  std::filesystem::remove_all(out);
}

// Every chart part of the sample decks reads; the package JSON holding them
// reads back and writes again byte for byte.
TEST(ChartStep, SampleDeckCharts) {
  std::size_t parts = 0;
  for (const auto& path : velmora::test::sample_deck_paths()) {
    const auto bytes = velmora::test::read_file_bytes(path);
    auto pkg = package::load_pptx_package(std::span<const std::uint8_t>(bytes), ParseLimits{});
    ASSERT_TRUE(pkg.has_value()) << path;
    std::size_t in_archive = 0;
    for (const auto& part : pkg->source->sourceParts)
      if (part.name.starts_with("ppt/charts/chart") && part.name.ends_with(".xml")) ++in_archive;
    if (pkg->charts.empty() && in_archive == 0) continue;
    std::size_t groups = 0, series = 0, points = 0;
    for (const auto& c : pkg->charts) {
      groups += c.chart.plotGroups.size();
      series += c.chart.series.size();
      for (const auto& s : c.chart.series) points += s.values.size();
      EXPECT_FALSE(c.chart.plotGroups.empty());
    }
    std::cout << path.filename().string() << ": " << pkg->charts.size() << " charts (" << in_archive << " parts), "
              << groups << " groups, " << series << " series, " << points << " points\n";
    EXPECT_EQ(pkg->charts.size(), in_archive) << path;
    parts += in_archive;

    std::string text;
    model::write_package_json(*pkg, text);
    auto back = model::parse_package_json(text);
    ASSERT_TRUE(back.has_value()) << path << ": " << back.error().display();
    EXPECT_EQ(back->charts, pkg->charts) << path;
    std::string again;
    model::write_package_json(*back, again);
    EXPECT_EQ(again, text) << path;
  }
  EXPECT_EQ(parts, 95u);
}

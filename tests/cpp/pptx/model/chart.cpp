// The chart records in the package JSON: exact written forms, what reads back,
// and the reading errors with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/record.hpp"
#include "pptx/model/chart_part.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;

namespace {

template <class T>
std::string write(const T& value) {
  std::string out;
  json::write_json(out, value);
  return out;
}

// The error message without its position.
template <class T>
std::string error_of(const std::string& text) {
  auto result = json::parse_json<T>(text);
  if (result) return "(read)";
  std::string m = result.error().message;
  return m;
}

template <class T>
T read(const std::string& text) {
  auto result = json::parse_json<T>(text);
  EXPECT_TRUE(result.has_value()) << text << ": " << (result ? "" : result.error().display());
  return result ? *result : T{};
}

// Reads, writes again and expects the same text.
template <class T>
void expect_round_trip(const std::string& text) {
  EXPECT_EQ(write(read<T>(text)), text);
}

}  // namespace

TEST(ChartJson, MinimalRecordsAreWrittenExactly) {
  EXPECT_EQ(write(model::ChartAxis{.axisType = "value"}),
            R"({"axisType":"value","reversed":false,"hidden":false,"majorGridlines":false,"minorGridlines":false})");
  EXPECT_EQ(write(model::ChartSeries{}), R"({"categories":[],"values":[],"color":""})");
  EXPECT_EQ(write(model::ChartPlotGroup{}),
            R"({"axisIds":[],"series":[],"varyColors":true,"showDataLabels":false,"hiLowLines":false,)"
            R"("upDownBars":false})");
  EXPECT_EQ(write(model::ChartPart{"ppt/charts/chart1.xml", {}, {}}),
            R"({"partPath":"ppt/charts/chart1.xml","themePartPath":null,"chart":{"chartType":"line","series":[],)"
            R"("plotGroups":[]}})");
  EXPECT_EQ(write(model::ChartSpace{.axes = model::ChartAxes{}}),
            R"({"chartType":"line","series":[],"axes":{},"plotGroups":[]})");
  EXPECT_EQ(write(model::ChartTextProperties{}), "{}");
  EXPECT_EQ(write(model::ChartLegend{.visible = true}), R"({"visible":true})");
  EXPECT_EQ(write(model::ChartLine{.widthEmu = 12700}), R"({"none":false,"widthEmu":12700.0})");
  EXPECT_EQ(write(model::ChartMarker{}), "{}");
  EXPECT_EQ(write(model::ChartPointLabel{}), R"({"labels":{}})");
  EXPECT_EQ(write(model::ChartPlotGroup{.overlap = -50}).substr(0, 16), R"({"overlap":-50.0)");
}

TEST(ChartJson, NumberListsCarryMissingValuesAsNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  model::ChartSeries series{.values = {1, nan, inf, 4}, .color = "#4472C4"};
  series.xValues = std::vector<double>{};
  const std::string text = write(series);
  EXPECT_EQ(text, R"({"categories":[],"values":[1.0,null,null,4.0],"color":"#4472C4","xValues":[]})");
  const model::ChartSeries back = read<model::ChartSeries>(text);
  ASSERT_EQ(back.values.size(), 4u);
  EXPECT_EQ(back.values[0], 1.0);
  EXPECT_TRUE(std::isnan(back.values[1]));
  EXPECT_TRUE(std::isnan(back.values[2]));
  ASSERT_TRUE(back.xValues.has_value());
  EXPECT_TRUE(back.xValues->empty());
  EXPECT_FALSE(read<model::ChartSeries>(R"({"categories":[],"values":[],"color":"","xValues":null})").xValues);
  EXPECT_TRUE(std::isnan(read<model::ChartSeries>(R"({"categories":[],"values":[null],"color":""})").values.at(0)));
  // A non-finite single number is written as null and reads back absent.
  EXPECT_EQ(write(model::ChartPoint{.index = nan, .color = "#FF0000"}), R"({"index":null,"color":"#FF0000"})");
  EXPECT_FALSE(read<model::ChartPoint>(R"({"index":null,"color":"#FF0000"})").index);
}

TEST(ChartJson, FillIsTaggedByKindAnywhereInTheObject) {
  using model::ChartFill;
  struct Case {
    const char* text;
    ChartFill expected;
  };
  const Case cases[] = {
      {R"({"color":"#4472C4","kind":"solid"})", model::ChartFillSolid{"#4472C4"}},
      {R"({"kind":"gradient","colors":[]})", model::ChartFillGradient{}},
      {R"({"kind":"none","color":"#4472C4"})", model::ChartFillNone{}},
      {R"({"kind":"pattern"})", model::ChartFillPattern{}},
      {R"(["solid","#00FF00"])", model::ChartFillSolid{"#00FF00"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read<ChartFill>(c.text), c.expected) << c.text;
  EXPECT_EQ(write(ChartFill{model::ChartFillPattern{}}), R"({"kind":"pattern"})");
  EXPECT_EQ(write(ChartFill{model::ChartFillSolid{"#4472C4"}}), R"({"kind":"solid","color":"#4472C4"})");
}

TEST(ChartJson, ReadingErrorsNameTheProblem) {
  struct Case {
    std::string got;
    const char* message;
  };
  const Case cases[] = {
      {error_of<model::ChartFill>(R"({"kind":"solid"})"), "missing field `color`"},
      {error_of<model::ChartFill>(R"({"kind":"Solid"})"),
       "unknown variant `Solid`, expected one of `none`, `solid`, `pattern`, `gradient`, `unsupported`"},
      {error_of<model::ChartFill>(R"({"kind":"none","kind":"none"})"), "duplicate field `kind`"},
      {error_of<model::ChartFill>(R"(["solid"])"),
       "invalid length 0, expected struct variant ChartFill::Solid with 1 element"},
      {error_of<model::ChartFill>("3"), "invalid type: integer `3`, expected internally tagged enum ChartFill"},
      {error_of<model::ChartAxis>(R"([null,null,null,null,null,"value",null,null,null,null,null,null,null,)"
                                  R"(null,false,null,null,null,null])"),
       "invalid length 19, expected struct ChartAxis with 26 elements"},
      {error_of<model::ChartAxis>(R"({"reversed":false,"hidden":false})"), "missing field `axisType`"},
      {error_of<model::ChartAxis>(R"({"axisType":"value","reversed":false})"), "missing field `hidden`"},
      {error_of<model::ChartAxis>(R"({"axisType":"value","reversed":null,"hidden":false})"),
       "invalid type: null, expected a boolean"},
      {error_of<model::ChartAxes>(R"([null])"), "invalid length 1, expected struct ChartAxes with 2 elements"},
      {error_of<model::ChartSeries>(R"({"values":[]})"), "missing field `categories`"},
      {error_of<model::ChartSeries>(R"({"categories":[],"values":[]})"), "missing field `color`"},
      {error_of<model::ChartSeries>(R"({"categories":[],"values":null,"color":""})"),
       "invalid type: null, expected a sequence"},
      {error_of<model::ChartSeries>(R"([null,[],[],"",null,null,null,null,null,null,null,null,null])"),
       "invalid length 13, expected struct ChartSeries with 18 elements"},
      {error_of<model::ChartSeries>(R"({"categories":[],"Values":[],"color":""})"), "missing field `values`"},
      {error_of<model::ChartPlotGroup>(R"({"axisIds":[],"series":[],"showDataLabels":false})"),
       "missing field `varyColors`"},
      {error_of<model::ChartPlotGroup>(R"({"series":[]})"), "missing field `axisIds`"},
      {error_of<model::ChartPlotGroup>(
           R"({"axisIds":[],"series":[],"varyColors":true,"showDataLabels":false,"hiLowLines":null})"),
       "invalid type: null, expected a boolean"},
      {error_of<model::ChartSpace>(R"({"chartType":"bar","plotGroups":[]})"), "missing field `series`"},
      {error_of<model::ChartLegend>("{}"), "missing field `visible`"},
      {error_of<model::ChartLine>("{}"), "missing field `none`"},
      {error_of<model::ChartManualLayout>(R"({"x":0.1,"w":0.8})"), "missing field `y`"},
      {error_of<model::ChartManualLayout>(R"({"x":0.1,"y":0.1,"w":0.8,"h":null})"), "invalid type: null, expected f64"},
      {error_of<model::ChartDataLabels>(R"({"delete":"true"})"), "invalid type: string \"true\", expected a boolean"},
      {error_of<model::ChartDataLabels>(R"({"delete":null,"delete":true})"), "duplicate field `delete`"},
      {error_of<model::ChartPointLabel>(R"({"index":1})"), "missing field `labels`"},
      {error_of<model::ChartPointLabel>("[]"), "invalid length 3, expected struct ChartPointLabel with 4 elements"},
      {error_of<model::ChartLabelRun>(R"({"text":"a","field":"VALUE"})"), "expected value"},
      {error_of<model::ChartLabelRun>(R"({})"), "expected value"},
      {error_of<model::ChartLabelRun>(R"("text")"), "invalid type: unit variant, expected newtype variant"},
      {error_of<model::ChartLabelRun>(R"({"Field":"VALUE"})"), "unknown variant `Field`, expected `text` or `field`"},
      {error_of<model::ChartLabelRun>(R"({"field":null})"), "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.message);
}

TEST(ChartJson, OptionalMembersAndArrayForms) {
  // A missing gridline flag is false; an unknown key of any value is skipped.
  const auto axis = read<model::ChartAxis>(R"({"axisType":"value","orientation":{"a":[1]},"reversed":false,)"
                                           R"("hidden":false,"min":null,"labels":[],"majorUnit":5})");
  EXPECT_FALSE(axis.majorGridlines);
  EXPECT_FALSE(axis.min);
  EXPECT_EQ(axis.majorUnit, 5.0);
  EXPECT_EQ(write(axis), R"({"labels":[],"axisType":"value","majorUnit":5.0,"reversed":false,"hidden":false,)"
                         R"("majorGridlines":false,"minorGridlines":false})");
  // The first twenty values of an axis suffice.
  const auto short_axis = read<model::ChartAxis>(
      R"([null,null,null,null,null,"value",null,null,null,null,null,null,null,null,false,null,null,null,null,false])");
  EXPECT_EQ(short_axis.axisType, "value");

  const auto labels = read<model::ChartDataLabels>("[true,null,false]");
  EXPECT_EQ(labels.deleted, true);
  EXPECT_FALSE(labels.showValue);
  EXPECT_EQ(labels.showCategoryName, false);
  expect_round_trip<model::ChartDataLabels>(R"({"showValue":false,"points":[]})");
  expect_round_trip<model::ChartPointLabel>(R"({"index":2.0,"runs":[{"text":"Total: "},{"field":"VALUE"}],)"
                                            R"("labels":{"showValue":true}})");
  expect_round_trip<model::ChartAxes>(R"({})");
  expect_round_trip<model::ChartLegend>(R"({"position":"bottom","visible":true,"overlay":true,"text":{"bold":true}})");
  EXPECT_FALSE(read<model::ChartTextProperties>(R"({"bold":null})").bold);
  EXPECT_FALSE(read<model::ChartSpace>(R"({"chartType":"bar","series":[],"plotGroups":[],"fill":null})").fill);
  // A text with a line feed, a control character and a non-ASCII letter.
  EXPECT_EQ(write(model::ChartSpace{.title = "a\n\x01\xC3\xA9"}).substr(0, 41),
            "{\"chartType\":\"line\",\"title\":\"a\\n\\u0001\xC3\xA9\"");
}

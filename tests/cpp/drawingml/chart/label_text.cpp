// Number format codes, default number texts and label field texts.
#include "drawingml/chart/label_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace chart = velmora::drawingml::chart;

TEST(ChartLabelText, FormatCodes) {
  struct Case {
    const char* code;
    double value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"#,##0", 1234567.8, "1,234,568"},
      {"0%", 0.256, "26%"},
      {"#.##", 0.5, ".5"},
      {"#.##", 2, "2."},
      {"0.0?", 1.5, "1.5 "},
      {"0;(0)", -5, "(5)"},
      {"0", -5, "-5"},
      {"0.0", -0.01, "0.0"},
      {"0;-0;\"nil\"", 0, "nil"},
      {"0;-0;\"zero\"", 0, std::nullopt},
      {"[Red]0.0", 2, "2.0"},
      {"[color10]0", 7, "7"},
      {"[$\xE2\x82\xAC-407] #,##0", 1000, "\xE2\x82\xAC 1,000"},
      {"\"$\"#,##0.00", 12.5, "$12.50"},
      {"#,##0.0 \"kg\"", 1500, "1,500.0 kg"},
      {"000", 7, "007"},
      {"\\#0", 3, "#3"},
      {"\"N/A\"", 42, "N/A"},
      {"general", -1.26, "-1.3"},
      {"[>100]0", 5, std::nullopt},
      {"[Blue", 5, std::nullopt},
      {"mm/dd/yy", 5, std::nullopt},
      {"0 \"days\"", 5, std::nullopt},
      {"0.00E+00", 5, std::nullopt},
      {"", 5, std::nullopt},
      {"0", std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::format_chart_number(c.value, c.code), c.expected) << c.code;
}

TEST(ChartLabelText, OversizedZeroFillIsDeclined) {
  EXPECT_EQ(chart::format_chart_number(1, std::string(65535, '0'))->size(), 65535u);
  EXPECT_FALSE(chart::format_chart_number(1, std::string(65536, '0')));
}

TEST(ChartLabelText, DefaultTexts) {
  struct Case {
    double value;
    const char* number;
  };
  const Case numbers[] = {{123.456, "123"}, {12.34, "12.3"}, {12.004, "12"}, {-0.5, "-0.5"}, {0, "0"}};
  for (const Case& c : numbers) EXPECT_EQ(chart::chart_number_text(c.value), c.number) << c.value;
  const Case percents[] = {{0.25, "25%"}, {0.3333, "33.3%"}, {0.999999999, "100%"}, {0.12345, "12.3%"}};
  for (const Case& c : percents) EXPECT_EQ(chart::chart_percent_text(c.value), c.number) << c.value;
  EXPECT_EQ(chart::group_chart_thousands("1234567.891"), "1,234,567.891");
  EXPECT_EQ(chart::split_chart_format_literals("\"Total \"#,##0\\ \"kg\"_)"),
            (std::pair<std::string, std::string>{"Total ", " kg"}));
}

TEST(ChartLabelText, FieldTexts) {
  const std::vector<std::string> categories{"East", ""};
  const std::vector<double> values{30, 10};
  chart::ChartLayoutSeries first, second;
  first.categories = categories;
  first.values = values;
  first.name = "Sales";
  second.values = values;
  chart::ChartLayoutBudget budget;
  const std::vector<chart::ChartLayoutSeries> series{second, first};
  const auto slots = chart::build_chart_series_slots(series, budget);
  const auto& slot = slots[1];
  EXPECT_EQ(chart::chart_label_field_text("CATEGORYNAME", slots, slot, 40, 0, {}), "East");
  EXPECT_EQ(chart::chart_label_field_text("CATEGORYNAME", slots, slot, 40, 1, {}), "");
  EXPECT_EQ(chart::chart_label_field_text("CATEGORYNAME", slots, slot, 40, 4, {}), "5");
  EXPECT_EQ(chart::chart_label_field_text("SERIESNAME", slots, slots[0], 40, 0, {}), "");
  EXPECT_EQ(chart::chart_label_field_text("VALUE", slots, slot, 40, 0, "0.00"), "30.00");
  EXPECT_EQ(chart::chart_label_field_text("VALUE", slots, slot, 40, 0, "[>1]0"), "30");
  EXPECT_EQ(chart::chart_label_field_text("PERCENTAGE", slots, slot, 40, 0, {}), "75%");
  EXPECT_EQ(chart::chart_label_field_text("PERCENTAGE", slots, slot, 40, 1, "0.0%"), "25.0%");
  EXPECT_EQ(chart::chart_label_field_text("PERCENTAGE", slots, slot, 0, 0, {}), "0%");
  EXPECT_EQ(chart::chart_label_field_text("CELLRANGE", slots, slot, 40, 0, {}), "");
}

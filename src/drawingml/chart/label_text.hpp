#pragma once
// Numbers and names as chart labels show them: the numeric subset of
// spreadsheet format codes (sections, currency tags, colours, placeholders,
// thousands, percent, literals), the default number and percent texts, and
// the texts of data label fields. Codes with dates, times, scientific
// notation or conditions are declined; the caller then uses the defaults.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "drawingml/chart/series_slots.hpp"

namespace velmora::drawingml::chart {

// Nothing when the value is not finite, the code is empty or not supported.
std::optional<std::string> format_chart_number(double value, std::string_view code);
// No decimals when |v| >= 100 or v is within 0.01 of a whole number, else one.
std::string chart_number_text(double value);
// fraction x 100 by the number rule, then "%".
std::string chart_percent_text(double fraction);
// The first series with that many categories decides; else index + 1.
std::string chart_category_label(std::span<const ChartSeriesSlot> slots, std::size_t index);
// The text of a field run ("CATEGORYNAME", "SERIESNAME", "VALUE",
// "PERCENTAGE"; any other type gives empty text).
std::string chart_label_field_text(std::string_view field, std::span<const ChartSeriesSlot> slots,
                                   const ChartSeriesSlot& slot, double category_total, std::size_t index,
                                   std::optional<std::string_view> number_format);
// The literal text before the first placeholder and after it.
std::pair<std::string, std::string> split_chart_format_literals(std::string_view section);
std::string group_chart_thousands(std::string_view number);

}  // namespace velmora::drawingml::chart

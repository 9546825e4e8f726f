#pragma once
// The chart part reader: one parsed chart part, seen through a bounded
// element view whose every node carries the theme the chart is drawn with,
// becomes a ChartSpace. Reading never fails: a value that is missing or does
// not parse leaves its member absent, and only a plot area without any
// recognised chart-type element gives no chart at all.
#include <optional>
#include <string>
#include <string_view>

#include "pptx/model/chart.hpp"
#include "pptx/model/theme.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::content {

// The view of a chart part: every node carries the theme in force (never null).
using ChartElementRef = xml::XmlElementRef<const model::Theme*>;

std::optional<model::ChartSpace> read_chart_part(const ChartElementRef& root);
// The same read into an empty chart in place; false, with the chart left part
// read, where read_chart_part gives nothing.
bool read_chart_part_into(const ChartElementRef& root, model::ChartSpace& space);

// ---- text checks of attribute and element values ----------------------------------------
// All three trim Unicode white space (the White_Space property) from both ends
// first; an absent text fails every check.

// A non-empty run of ASCII digits whose value fits 32 unsigned bits.
bool chart_text_is_u32(std::optional<std::string_view> text);
// A finite decimal number ("1e3", "-2.5", ".5", "5."), or an unsigned 64-bit
// integer after "0x", "0b" or "0o" (either case; one "+" allowed after the
// prefix), converted to the nearest double.
std::optional<double> parse_chart_finite_number(std::optional<std::string_view> text);
// The trimmed text, or nothing when it is empty.
std::optional<std::string> chart_trimmed_text(std::optional<std::string_view> text);

// Every member the child sets, else the parent's.
model::ChartTextProperties merge_chart_text_properties(const model::ChartTextProperties& child,
                                                       const model::ChartTextProperties& parent);

// The eight colours given to series and points that have none of their own,
// by palette index modulo 8.
std::string_view chart_palette_color(std::size_t index);

}  // namespace velmora::pptx::content

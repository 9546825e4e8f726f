#pragma once
// The flat records chart layout works on. Before a chart is drawn its model
// axes and series are converted once: axis kinds and marker symbols become
// codes, data label settings from up to four levels (series point label,
// series, plot group point label, plot group) merge into one block, and
// per-point overrides and point labels merge into one list. The records
// borrow their texts and number lists from the model, which must outlive
// them; they own only their per-point lists.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/chart.hpp"

namespace velmora::drawingml::chart {

namespace model = velmora::pptx::model;

struct ChartLayoutText {
  std::optional<double> size;     // points
  std::optional<double> spacing;  // points
  std::optional<std::string_view> font;
  std::optional<std::string_view> color;  // as the model has it, with or without "#"
  std::optional<bool> bold;
  std::optional<bool> italic;
};
ChartLayoutText layout_text(const std::optional<model::ChartTextProperties>& text);

struct ChartLayoutLine {
  bool present = false;
  std::optional<double> width;  // EMU
  std::optional<std::string_view> color;
  bool none = false;
};

enum class ChartAxisKind : std::uint8_t { category = 0, value = 1, date = 2, series = 3 };

struct ChartLayoutAxis {
  std::optional<double> min, max, logBase, majorUnit, minorUnit;
  ChartLayoutText text;
  ChartLayoutLine majorGridline, minorGridline, line;
  std::optional<std::string_view> id, majorTickMark, minorTickMark, crossBetween, numberFormat, position, title;
  bool reversed = false;
  bool majorGridlines = false;
  bool minorGridlines = false;
  bool hidden = false;
  ChartAxisKind kind = ChartAxisKind::category;
};

struct ChartLayoutLabels {
  ChartLayoutText text;
  std::optional<std::string_view> separator, position, numberFormat;
  bool showValue = false;
  bool showCategoryName = false;
  bool showSeriesName = false;
  bool showPercent = false;
  bool showLegendKey = false;
  bool showBubbleSize = false;
};

struct ChartLayoutPoint {
  std::optional<std::uint32_t> index;  // none: an unindexed point
  std::optional<double> explosion;
  std::string_view color;  // empty: no colour of its own
  std::optional<ChartLayoutLabels> labels;
  std::optional<std::string_view> labelText;
  const std::vector<model::ChartLabelRun>* labelRuns = nullptr;
};

// Marker symbol codes; kMarkerUnset for any other text or no symbol.
enum : std::uint8_t {
  kMarkerAuto = 0,
  kMarkerNone = 1,
  kMarkerCircle = 2,
  kMarkerDash = 3,
  kMarkerDiamond = 4,
  kMarkerDot = 5,
  kMarkerPlus = 6,
  kMarkerSquare = 7,
  kMarkerStar = 8,
  kMarkerTriangle = 9,
  kMarkerX = 10,
  kMarkerUnset = 255,
};
std::uint8_t chart_marker_symbol(std::optional<std::string_view> symbol);

struct ChartLayoutMarker {
  std::optional<double> size;  // points
  std::uint8_t symbol = kMarkerUnset;
  std::optional<std::string_view> color;  // its own fill, as the model has it
};

struct ChartLayoutSeries {
  std::optional<ChartLayoutMarker> marker;
  std::optional<ChartLayoutLabels> labels;
  ChartLayoutLine line;
  std::vector<ChartLayoutPoint> points;
  std::span<const std::string> categories;
  std::span<const double> values;  // non-finite entries count as missing
  std::span<const double> xValues;
  std::span<const double> bubbleSizes;
  std::optional<std::string_view> name;
  std::string_view color;
  std::optional<std::string_view> grouping;
  bool smooth = false;
};

// One plot group as chart layout sees it.
struct ChartLayoutGroup {
  std::optional<std::string_view> kind;  // its own kind; the chart's when absent
  bool varyColors = true;
  std::span<const std::string> axisIds;
  std::vector<ChartLayoutSeries> series;
  const model::ChartPlotGroup* group = nullptr;  // grouping, overlap, gap width, slices, hole
};

// What chart layout reads of one chart: its kind, its plot groups, the
// chart-level series (for charts without plot groups) and its axes.
struct ChartLayoutInput {
  std::string_view chartType;
  std::vector<ChartLayoutGroup> groups;
  std::vector<ChartLayoutSeries> series;
  std::vector<ChartLayoutAxis> axes;
};

// Never fails: a plain copy with the kind classified ("value" 1, "date" 2,
// "series" 3, anything else 0, compared exactly).
ChartLayoutAxis convert_chart_axis_for_layout(const model::ChartAxis& axis);

// The series with its labels merged against the plot group's settings
// (null for a series taken without its group). Both must outlive the result.
ChartLayoutSeries convert_chart_series_for_layout(const model::ChartSeries& series,
                                                  const model::ChartDataLabels* group_labels);

// Sources in falling priority; absent when none is present or the first that
// sets "delete" sets it true.
std::optional<ChartLayoutLabels> merge_chart_data_labels(const model::ChartDataLabels* series_point,
                                                         const model::ChartDataLabels* series,
                                                         const model::ChartDataLabels* group_point,
                                                         const model::ChartDataLabels* group);

// Merges the point labels of category `index` into `points`; `unindexed` is
// the position of the first record without index, if any.
void merge_chart_point_label(std::vector<ChartLayoutPoint>& points, std::optional<std::size_t> unindexed,
                             std::uint32_t index, const model::ChartPointLabel* group_label,
                             const model::ChartPointLabel* series_label, const model::ChartDataLabels* group_labels,
                             const model::ChartDataLabels* series_labels);

// A whole number from 0 to 4,294,967,295 (negative zero counts as 0).
std::optional<std::uint32_t> chart_index(double value);

}  // namespace velmora::drawingml::chart

#include "drawingml/chart/layout_records.hpp"

#include <array>
#include <cmath>
#include <map>
#include <set>

namespace velmora::drawingml::chart {

namespace {

constexpr std::size_t kMaxPointLabels = 4096;

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

ChartLayoutLine layout_line(const std::optional<model::ChartLine>& line) {
  ChartLayoutLine out;
  if (!line) return out;
  out.present = true;
  out.width = line->widthEmu;
  out.color = view(line->color);
  out.none = line->none;
  return out;
}

// The point labels of a settings block, at most the first 4,096.
std::span<const model::ChartPointLabel> point_labels(const model::ChartDataLabels* labels) {
  if (!labels || !labels->points) return {};
  const auto& points = *labels->points;
  return {points.data(), std::min(points.size(), kMaxPointLabels)};
}

std::optional<std::uint32_t> label_index(const model::ChartPointLabel& label) {
  return label.index ? chart_index(*label.index) : std::nullopt;
}

const model::ChartDataLabels* ptr(const std::optional<model::ChartDataLabels>& labels) {
  return labels ? &*labels : nullptr;
}

}  // namespace

ChartLayoutText layout_text(const std::optional<model::ChartTextProperties>& text) {
  ChartLayoutText out;
  if (!text) return out;
  out.size = text->sizePt;
  out.spacing = text->spacingPt;
  out.font = view(text->font);
  out.color = view(text->color);
  out.bold = text->bold;
  out.italic = text->italic;
  return out;
}

std::optional<std::uint32_t> chart_index(double value) {
  if (!std::isfinite(value) || value < 0 || value > 4294967295.0 || std::trunc(value) != value) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::uint8_t chart_marker_symbol(std::optional<std::string_view> symbol) {
  static constexpr std::array<std::string_view, 11> kNames{"auto", "none",   "circle", "dash",     "diamond", "dot",
                                                           "plus", "square", "star",   "triangle", "x"};
  if (!symbol) return kMarkerUnset;
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == *symbol) return static_cast<std::uint8_t>(i);
  return kMarkerUnset;
}

ChartLayoutAxis convert_chart_axis_for_layout(const model::ChartAxis& axis) {
  ChartLayoutAxis out;
  out.min = axis.min;
  out.max = axis.max;
  out.logBase = axis.logarithmicBase;
  out.majorUnit = axis.majorUnit;
  out.minorUnit = axis.minorUnit;
  out.text = layout_text(axis.text);
  out.majorGridline = layout_line(axis.majorGridlineLine);
  out.minorGridline = layout_line(axis.minorGridlineLine);
  out.line = layout_line(axis.line);
  out.id = view(axis.id);
  out.majorTickMark = view(axis.majorTickMark);
  out.minorTickMark = view(axis.minorTickMark);
  out.crossBetween = view(axis.crossBetween);
  out.numberFormat = view(axis.numberFormat);
  out.position = view(axis.position);
  out.title = view(axis.title);
  out.reversed = axis.reversed;
  out.majorGridlines = axis.majorGridlines;
  out.minorGridlines = axis.minorGridlines;
  out.hidden = axis.hidden;
  if (axis.axisType == "value")
    out.kind = ChartAxisKind::value;
  else if (axis.axisType == "date")
    out.kind = ChartAxisKind::date;
  else if (axis.axisType == "series")
    out.kind = ChartAxisKind::series;
  return out;
}

std::optional<ChartLayoutLabels> merge_chart_data_labels(const model::ChartDataLabels* series_point,
                                                         const model::ChartDataLabels* series,
                                                         const model::ChartDataLabels* group_point,
                                                         const model::ChartDataLabels* group) {
  const std::array<const model::ChartDataLabels*, 4> sources{series_point, series, group_point, group};
  if (!series_point && !series && !group_point && !group) return std::nullopt;
  for (const auto* s : sources) {
    if (s && s->deleted) {
      if (*s->deleted) return std::nullopt;
      break;
    }
  }
  ChartLayoutLabels out;
  // Lowest priority first, so each text field ends with the highest source that sets it.
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    if (!*it || !(*it)->text) continue;
    const ChartLayoutText t = layout_text((*it)->text);
    if (t.size) out.text.size = t.size;
    if (t.spacing) out.text.spacing = t.spacing;
    if (t.font) out.text.font = t.font;
    if (t.color) out.text.color = t.color;
    if (t.bold) out.text.bold = t.bold;
    if (t.italic) out.text.italic = t.italic;
  }
  auto first_flag = [&](std::optional<bool> model::ChartDataLabels::* member) {
    for (const auto* s : sources)
      if (s && s->*member) return *(s->*member);
    return false;
  };
  auto first_text = [&](std::optional<std::string> model::ChartDataLabels::* member) {
    for (const auto* s : sources)
      if (s && s->*member) return view(s->*member);
    return std::optional<std::string_view>();
  };
  out.showValue = first_flag(&model::ChartDataLabels::showValue);
  out.showCategoryName = first_flag(&model::ChartDataLabels::showCategoryName);
  out.showSeriesName = first_flag(&model::ChartDataLabels::showSeriesName);
  out.showPercent = first_flag(&model::ChartDataLabels::showPercent);
  out.showLegendKey = first_flag(&model::ChartDataLabels::showLegendKey);
  out.showBubbleSize = first_flag(&model::ChartDataLabels::showBubbleSize);
  out.separator = first_text(&model::ChartDataLabels::separator);
  out.position = first_text(&model::ChartDataLabels::position);
  out.numberFormat = first_text(&model::ChartDataLabels::numberFormat);
  return out;
}

void merge_chart_point_label(std::vector<ChartLayoutPoint>& points, std::optional<std::size_t> unindexed,
                             std::uint32_t index, const model::ChartPointLabel* group_label,
                             const model::ChartPointLabel* series_label, const model::ChartDataLabels* group_labels,
                             const model::ChartDataLabels* series_labels) {
  std::optional<ChartLayoutLabels> merged =
      merge_chart_data_labels(series_label ? &series_label->labels : nullptr, series_labels,
                              group_label ? &group_label->labels : nullptr, group_labels);
  std::optional<std::string_view> text;
  if (series_label && series_label->text)
    text = *series_label->text;
  else if (group_label && group_label->text)
    text = *group_label->text;
  const std::vector<model::ChartLabelRun>* runs = nullptr;
  if (series_label && series_label->runs)
    runs = &*series_label->runs;
  else if (group_label && group_label->runs)
    runs = &*group_label->runs;
  if (!merged) {
    merged = ChartLayoutLabels{};
    text.reset();
    runs = nullptr;
  }

  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].index != index) continue;
    if (!unindexed || i <= *unindexed) {
      points[i].labels = merged;
      points[i].labelText = text;
      points[i].labelRuns = runs;
      return;
    }
    break;
  }
  ChartLayoutPoint added{index, std::nullopt, std::string_view(), merged, text, runs};
  if (unindexed) {
    added.color = points[*unindexed].color;
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(*unindexed), added);
  } else {
    points.push_back(added);
  }
}

ChartLayoutSeries convert_chart_series_for_layout(const model::ChartSeries& series,
                                                  const model::ChartDataLabels* group) {
  ChartLayoutSeries out;
  const model::ChartDataLabels* own = ptr(series.dataLabels);
  const std::optional<std::string_view> value_format = view(series.valueFormat);
  auto with_value_format = [&](std::optional<ChartLayoutLabels>& labels) {
    if (labels && !labels->numberFormat && value_format) labels->numberFormat = value_format;
  };

  out.labels = merge_chart_data_labels(nullptr, own, nullptr, group);
  with_value_format(out.labels);

  if (series.points) {
    for (const model::ChartPoint& p : *series.points) {
      ChartLayoutPoint record;
      if (p.index) {
        record.index = chart_index(*p.index);
        if (!record.index) continue;
      }
      record.explosion = p.explosion;
      record.color = p.color;
      record.labels = out.labels;
      out.points.push_back(record);
    }
  }
  // The first unindexed position, kept up to date as records are inserted before it.
  std::optional<std::size_t> unindexed;
  for (std::size_t i = 0; i < out.points.size(); ++i) {
    if (!out.points[i].index) {
      unindexed = i;
      break;
    }
  }

  std::map<std::uint32_t, const model::ChartPointLabel*> group_map;
  for (const model::ChartPointLabel& label : point_labels(group))
    if (auto k = label_index(label)) group_map.emplace(*k, &label);

  auto merge = [&](std::uint32_t k, const model::ChartPointLabel* group_label,
                   const model::ChartPointLabel* series_label) {
    const std::size_t before = out.points.size();
    merge_chart_point_label(out.points, unindexed, k, group_label, series_label, group, own);
    if (unindexed && out.points.size() > before) ++*unindexed;
  };
  std::set<std::uint32_t> handled;
  for (const model::ChartPointLabel& label : point_labels(own)) {
    const auto k = label_index(label);
    if (!k) continue;
    handled.insert(*k);
    auto found = group_map.find(*k);
    merge(*k, found == group_map.end() ? nullptr : found->second, &label);
  }
  std::set<std::uint32_t> met;
  for (const model::ChartPointLabel& label : point_labels(group)) {
    const auto k = label_index(label);
    if (!k || handled.contains(*k) || !met.insert(*k).second) continue;
    merge(*k, &label, nullptr);
  }
  for (ChartLayoutPoint& p : out.points) with_value_format(p.labels);

  if (series.marker)
    out.marker = ChartLayoutMarker{series.marker->size, chart_marker_symbol(view(series.marker->symbol)),
                                   view(series.marker->color)};
  out.line = layout_line(series.line);
  out.categories = series.categories;
  out.values = series.values;
  if (series.xValues) out.xValues = *series.xValues;
  if (series.bubbleSizes) out.bubbleSizes = *series.bubbleSizes;
  out.name = view(series.name);
  out.color = series.color;
  out.grouping = view(series.grouping);
  out.smooth = series.smooth == true;
  return out;
}

}  // namespace velmora::drawingml::chart

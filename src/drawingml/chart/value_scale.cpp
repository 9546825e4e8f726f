#include "drawingml/chart/value_scale.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::drawingml::chart {

namespace {

constexpr std::size_t kMaxValues = 200000;
constexpr std::size_t kMaxTicks = 64;

double value_or_zero(const ChartSeriesSlot& slot, std::size_t i) {
  return chart_point_finite_value(slot, i).value_or(0);
}

bool usable(const std::optional<double>& v) { return v && std::isfinite(*v); }

// floor or ceil of value / step, times step, when both are finite; negative
// zero becomes 0.
double round_to_step(double value, double step, bool up) {
  const double q = up ? std::ceil(value / step - 1e-9) : std::floor(value / step + 1e-9);
  const double r = q * step;
  if (!std::isfinite(q) || !std::isfinite(r)) return value;
  return r == 0 ? 0.0 : r;
}

}  // namespace

ChartStacking chart_stacking(std::optional<std::string_view> group_grouping, std::span<const ChartSeriesSlot> slots) {
  std::optional<std::string_view> g = group_grouping;
  if (!g && !slots.empty()) g = slots.front().series->grouping;
  if (g == "percentStacked") return ChartStacking::percent;
  if (g == "stacked") return ChartStacking::stacked;
  return ChartStacking::clustered;
}

std::size_t chart_category_count(std::span<const ChartSeriesSlot> slots) {
  std::size_t n = 0;
  for (const ChartSeriesSlot& slot : slots) {
    const ChartLayoutSeries& s = *slot.series;
    n = std::max({n, s.categories.size(), s.values.size(), s.xValues.size(), s.bubbleSizes.size()});
  }
  return std::min(n, kMaxValues);
}

namespace {

struct DataRange {
  double lo = 0, hi = 0;
};

// The data range of one group by its stacking; 0 always lies inside it. A
// percent-stacked group spans the shares of its categories: from the most
// negative share (or 0) to the largest positive one (1 when none is above 0).
DataRange group_data_range(ChartStacking stacking, std::span<const ChartSeriesSlot> slots) {
  DataRange r;
  switch (stacking) {
    case ChartStacking::clustered: {
      std::size_t budget = kMaxValues;
      for (const ChartSeriesSlot& slot : slots) {
        const std::size_t n = std::min(budget, std::max(slot.series->values.size(), slot.series->points.size()));
        budget -= n;
        for (std::size_t i = 0; i < n; ++i) {
          const double v = value_or_zero(slot, i);
          r.lo = std::min(r.lo, v);
          r.hi = std::max(r.hi, v);
        }
      }
      break;
    }
    case ChartStacking::stacked: {
      const std::size_t count = chart_category_count(slots);
      for (std::size_t i = 0; i < count; ++i) {
        double positive = 0, negative = 0;
        for (const ChartSeriesSlot& slot : slots) {
          const double v = value_or_zero(slot, i);
          (v >= 0 ? positive : negative) += v;
        }
        r.hi = std::max(r.hi, positive);
        r.lo = std::min(r.lo, negative);
      }
      break;
    }
    case ChartStacking::percent: {
      const std::size_t count = chart_category_count(slots);
      bool any_share = false;
      for (std::size_t i = 0; i < count; ++i) {
        double total = 0, negative = 0;
        for (const ChartSeriesSlot& slot : slots) {
          const double v = value_or_zero(slot, i);
          total += std::fabs(v);
          if (v < 0) negative += v;
        }
        if (total == 0) continue;
        const double negative_share = negative / total;
        const double positive_share = negative_share + 1;
        if (positive_share > 0) {
          r.hi = any_share ? std::max(r.hi, positive_share) : positive_share;
          any_share = true;
        }
        r.lo = std::min(r.lo, negative_share);
      }
      if (!any_share) r.hi = 1;
      break;
    }
  }
  return r;
}

}  // namespace

ChartValueScale compute_chart_value_scale(std::optional<std::string_view> grouping,
                                          std::span<const ChartSeriesSlot> slots, const ChartLayoutAxis* axis,
                                          const std::optional<ChartRangeOverride>& range) {
  const ChartScaleGroup group{grouping, slots};
  return compute_chart_shared_value_scale(std::span(&group, 1), axis, range);
}

ChartValueScale compute_chart_shared_value_scale(std::span<const ChartScaleGroup> groups, const ChartLayoutAxis* axis,
                                                 const std::optional<ChartRangeOverride>& range) {
  double lo = 0, hi = 0;
  bool percent = !groups.empty();
  for (const ChartScaleGroup& group : groups) {
    const ChartStacking stacking = chart_stacking(group.grouping, group.slots);
    const DataRange r = group_data_range(stacking, group.slots);
    lo = std::min(lo, r.lo);
    hi = std::max(hi, r.hi);
    percent = percent && stacking == ChartStacking::percent;
  }

  std::optional<double> fixed_min, fixed_max;
  if (axis) {
    fixed_min = axis->min;
    fixed_max = axis->max;
  } else if (range) {
    fixed_min = range->min;
    fixed_max = range->max;
  }
  const bool min_fixed = usable(fixed_min);
  const bool max_fixed = usable(fixed_max);
  double min = min_fixed ? *fixed_min : lo;
  double max = max_fixed ? *fixed_max : hi;
  if (min >= max) max = min + 1;
  if (!std::isfinite(max - min) || !(min < max)) {
    min = 0;
    max = 1;
  }

  ChartValueScale scale;
  scale.logarithmic = axis && usable(axis->logBase) && *axis->logBase > 1 && min > 0;
  if (scale.logarithmic) scale.logBase = *axis->logBase;
  // Automatic ends get a margin and are rounded to the step.
  const bool padded = !scale.logarithmic;
  if (padded) {
    const double p = (max - min) * 0.05;
    if (!max_fixed && max > 0) max += p;
    if (!min_fixed && min < 0) min -= p;
  }
  if (axis && usable(axis->majorUnit) && *axis->majorUnit > 0) {
    scale.step = *axis->majorUnit;
  } else {
    const double r = max - min;
    if (!(r > 0) || !std::isfinite(r)) {
      scale.step = 1;
    } else {
      const double h = std::pow(10.0, std::round(std::log10(r)) - 1);
      scale.step = r / h >= 20 ? 5 * h : r / h >= 10 ? 2 * h : h;
    }
  }
  if (padded) {
    if (!min_fixed) min = round_to_step(min, scale.step, false);
    if (!max_fixed) max = round_to_step(max, scale.step, true);
  }
  // No share passes 100 % either way, so no automatic end of a percent-stacked
  // scale goes beyond it (without negative shares the scale runs exactly from
  // 0 to 100 %), unless the other end is fixed beyond the bound.
  if (percent) {
    if (!max_fixed && max > 1 && min < 1) max = 1;
    if (!min_fixed && min < -1 && max > -1) min = -1;
  }
  scale.min = min;
  scale.max = max;
  scale.reversed = axis && axis->reversed;
  scale.percent = percent;
  return scale;
}

ChartValueScale compute_chart_x_scale(std::span<const ChartSeriesSlot> slots, const ChartLayoutAxis* axis,
                                      double axis_length) {
  std::size_t budget = kMaxValues;
  bool any = false;
  double min = 0, max = 1;
  for (const ChartSeriesSlot& slot : slots) {
    const auto& xs = slot.series->xValues;
    const std::size_t n = std::min(budget, xs.size());
    budget -= n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(xs[i]) || !chart_point_finite_value(slot, i)) continue;
      min = any ? std::min(min, xs[i]) : xs[i];
      max = any ? std::max(max, xs[i]) : xs[i];
      any = true;
    }
  }
  if (axis && usable(axis->min)) min = *axis->min;
  if (axis && usable(axis->max)) max = *axis->max;
  if (!(min < max) || !std::isfinite(max - min)) {
    min = min < 0 ? min : 0;
    max = min + 1;
  }

  ChartValueScale scale;
  scale.logarithmic = axis && usable(axis->logBase) && *axis->logBase > 1 && min > 0;
  if (scale.logarithmic) scale.logBase = *axis->logBase;
  if (axis && usable(axis->majorUnit) && *axis->majorUnit > 0) {
    scale.step = *axis->majorUnit;
  } else {
    double n = axis_length / 20;
    n = std::isfinite(n) ? std::clamp(n, 2.0, 12.0) : 4.0;
    const double r = (max - min) / n;
    scale.step = 1;
    if (r > 0 && std::isfinite(r)) {
      const double t = std::pow(10.0, std::floor(std::log10(r)));
      const double u = r / t * 0.999999999;
      const double step = t * (u <= 1 ? 1 : u <= 2 ? 2 : u <= 5 ? 5 : 10);
      if (step != 0 && std::isfinite(step)) scale.step = step;
    }
  }
  if (!scale.logarithmic) {
    if (!(axis && axis->min)) min = round_to_step(min, scale.step, false);
    if (!(axis && axis->max)) max = round_to_step(max, scale.step, true);
  }
  scale.min = min;
  scale.max = max;
  scale.reversed = axis && axis->reversed;
  return scale;
}

std::vector<double> list_chart_ticks(const ChartValueScale& scale, std::optional<double> step) {
  std::vector<double> ticks;
  if (scale.logarithmic) {
    const double lo = std::ceil(std::log(scale.min) / std::log(scale.logBase));
    const double hi = std::floor(std::log(scale.max) / std::log(scale.logBase));
    if (lo <= hi && hi - lo < static_cast<double>(kMaxTicks)) {
      for (double k = lo; k <= hi; ++k) {
        const double v = std::pow(scale.logBase, k);
        if (std::isfinite(v)) ticks.push_back(v);
      }
      if (ticks.size() >= 2) return ticks;
      ticks.clear();
    }
  }
  const double s = step && *step > 0 && std::isfinite(*step) ? *step : scale.step;
  if (s > 0 && std::isfinite(s)) {
    const double count = std::floor((scale.max - scale.min) / s);
    if (count >= 1 && count < static_cast<double>(kMaxTicks)) {
      for (std::size_t i = 0; i < kMaxTicks; ++i) {
        const double v = scale.min + static_cast<double>(i) * s;
        if (!std::isfinite(v) || v > scale.max + 1e-9 * s) break;
        ticks.push_back(v);
      }
      if (ticks.size() >= 2) return ticks;
      ticks.clear();
    }
  }
  const double r = scale.max - scale.min;
  return {scale.min, scale.min + r / 4, scale.min + r / 2, scale.min + r * 3 / 4, scale.max};
}

std::vector<std::pair<double, double>> stack_chart_category(ChartStacking stacking,
                                                            std::span<const ChartSeriesSlot> slots,
                                                            std::size_t category) {
  std::vector<std::pair<double, double>> out;
  out.reserve(slots.size());
  double divisor = 1;
  if (stacking == ChartStacking::percent) {
    double total = 0;
    for (const ChartSeriesSlot& slot : slots) total += std::fabs(value_or_zero(slot, category));
    if (!(total > 0)) return std::vector<std::pair<double, double>>(slots.size(), {0.0, 0.0});
    divisor = total;
  }
  double positive = 0, negative = 0;
  for (const ChartSeriesSlot& slot : slots) {
    const double v = value_or_zero(slot, category) / divisor;
    if (stacking == ChartStacking::clustered) {
      out.emplace_back(0.0, v);
    } else if (v >= 0) {
      out.emplace_back(positive, positive + v);
      positive += v;
    } else {
      out.emplace_back(negative, negative + v);
      negative += v;
    }
  }
  return out;
}

double map_chart_value(const ChartValueScale& scale, const ChartRect& rect, ChartOrientation orientation, double v) {
  double t;
  if (scale.logarithmic && scale.logBase > 1 && 0 < scale.min && scale.min < scale.max) {
    constexpr double kTiny = std::numeric_limits<double>::min();
    auto log_b = [&](double x) { return std::log(std::max(x, kTiny)) / std::log(scale.logBase); };
    t = (log_b(std::max(v, scale.min)) - log_b(scale.min)) / (log_b(scale.max) - log_b(scale.min));
  } else {
    t = (v - scale.min) / (scale.max - scale.min);
  }
  if (!std::isfinite(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  const double u = scale.reversed ? 1 - t : t;
  if (orientation == ChartOrientation::horizontal) return rect.x + u * rect.w;
  return rect.y + (1 - u) * rect.h;
}

}  // namespace velmora::drawingml::chart

// Reading a chart part into the chart model. The walk goes over the bounded
// element view only, so an element left out of the view is never seen.
#include "pptx/content/chart_part.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "pptx/content/readers.hpp"
#include "pptx/style/color_resolution.hpp"

namespace velmora::pptx::content {

namespace {

using Ref = ChartElementRef;
using model::ChartTextProperties;

constexpr std::size_t kMaxPlotGroups = 64;
constexpr std::size_t kMaxAxes = 128;
constexpr std::size_t kMaxPointLabels = 4096;
// A cached point list runs to its last point present: missing points between
// present ones stay in place, but a point count past the last point adds
// nothing, so that a claimed count costs no work without points behind it.
// One list holds at most the 200,000 points that chart layout ever reads, and
// one chart at most 4,000,000 entries in all: a point past them is left out
// and does not lengthen its list.
constexpr std::size_t kMaxListPoints = 200000;
constexpr std::size_t kMaxChartPoints = 4000000;

std::string_view local(const Ref& r) { return xml::local_name(r.element->name); }
// Whether the element's local name is `name`, decided from the name's end.
// Both are always inlined, so that a name known where they are called is
// compared in a few loads instead of a call.
[[gnu::always_inline]] inline bool named(const Ref& r, std::string_view name) {
  return xml::has_local_name(r.element->name, name);
}

[[gnu::always_inline]] inline const Ref* kid(const Ref* r, std::string_view name) {
  if (!r) return nullptr;
  for (const Ref& c : r->children)
    if (named(c, name)) return &c;
  return nullptr;
}

// A local name and where the first child of that name goes.
struct KidSlot {
  std::string_view name;
  const Ref** slot;
};

// Points each slot at the first child of its local name, found in one pass
// over the children; a slot whose name no child has is left as it is.
[[gnu::always_inline]] inline void find_kids(const Ref& r, std::initializer_list<KidSlot> wanted) {
  for (const Ref& c : r.children) {
    const std::string_view name = local(c);
    for (const KidSlot& w : wanted) {
      if (!local_is(name, w.name)) continue;
      if (!*w.slot) *w.slot = &c;
      break;
    }
  }
}

template <class F>
void each_kid(const Ref* r, std::string_view name, F&& f) {
  if (!r) return;
  for (const Ref& c : r->children)
    if (named(c, name)) f(c);
}

std::optional<std::string_view> attr_of(const Ref* r, std::string_view name) {
  const xml::XmlName* v = r ? xml::attribute(*r->element, name) : nullptr;
  return v ? std::optional<std::string_view>(*v) : std::nullopt;
}
std::optional<std::string_view> val(const Ref* r) { return attr_of(r, "val"); }

std::optional<std::string> copy(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// "1"/"true" and "0"/"false"; anything else (or nothing) leaves it unset.
std::optional<bool> flag(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  if (*text == "1" || *text == "true") return true;
  if (*text == "0" || *text == "false") return false;
  return std::nullopt;
}

std::optional<double> number_of(const Ref* r) { return parse_chart_finite_number(val(r)); }

// The value of a text that chart_text_is_u32 accepts, found by the same
// check; none for any other text.
std::optional<std::size_t> u32_value(std::optional<std::string_view> text);

// Text of the element and of every element below it in the view, in document
// order.
void append_view_text(const Ref& r, std::string& out) {
  for (const xml::XmlNode& node : r.element->children)
    if (const xml::XmlName* t = node.text()) out += *t;
  // Element children are visited in view order; text interleaving between
  // elements does not matter for the leaf texts this is used on.
  for (const Ref& c : r.children) append_view_text(c, out);
}

void collect_named(const Ref& r, std::string_view name, std::vector<const Ref*>& out) {
  for (const Ref& c : r.children) {
    if (named(c, name)) out.push_back(&c);
    collect_named(c, name, out);
  }
}

const Ref* first_named(const Ref& r, std::string_view name) {
  for (const Ref& c : r.children) {
    if (named(c, name)) return &c;
    if (const Ref* d = first_named(c, name)) return d;
  }
  return nullptr;
}

// ---- colours, fills, lines, text -------------------------------------------------------

std::optional<std::string> color_text(const model::ColorValue& color, const model::Theme* theme) {
  if (color.alpha && std::isfinite(*color.alpha) && *color.alpha < 1)
    return style::format_color_with_alpha(color, theme);
  return style::resolve_color_hex(color, theme);
}

// The colour of the first colour element below `holder` (a solidFill, fgClr, gs...).
std::optional<std::string> color_below(const Ref* holder) {
  if (!holder) return std::nullopt;
  for (const Ref& c : holder->children)
    if (auto color = read_color(*c.element)) return color_text(*color, c.context);
  return std::nullopt;
}

std::optional<std::string> solid_fill_color(const Ref* sp_pr) { return color_below(kid(sp_pr, "solidFill")); }

std::optional<model::ChartFill> read_chart_fill(const Ref* sp_pr) {
  if (!sp_pr) return std::nullopt;
  for (const Ref& c : sp_pr->children) {
    const std::string_view name = local(c);
    if (name == "noFill") return model::ChartFillNone{};
    if (name == "solidFill") {
      // A solid fill whose colour does not resolve is not drawable.
      if (auto color = color_below(&c)) return model::ChartFillSolid{*color};
      return model::ChartFillUnsupported{};
    }
    if (name == "pattFill")
      return model::ChartFillPattern{color_below(kid(&c, "fgClr")), color_below(kid(&c, "bgClr"))};
    if (name == "gradFill") {
      model::ChartFillGradient gradient;
      each_kid(kid(&c, "gsLst"), "gs", [&](const Ref& gs) {
        if (auto color = color_below(&gs)) gradient.colors.push_back(std::move(*color));
      });
      if (gradient.colors.empty()) return model::ChartFillUnsupported{};
      return gradient;
    }
    if (name == "grpFill" || name == "blipFill") return model::ChartFillUnsupported{};
  }
  return std::nullopt;
}

std::optional<model::ChartLine> read_line(const Ref* sp_pr) {
  const Ref* ln = kid(sp_pr, "ln");
  if (!ln) return std::nullopt;
  model::ChartLine line;
  line.none = kid(ln, "noFill") != nullptr;
  line.color = solid_fill_color(ln);
  line.widthEmu = parse_chart_finite_number(attr_of(ln, "w"));
  return line;
}

ChartTextProperties read_chart_run_properties(const Ref& r) {
  ChartTextProperties t;
  if (const Ref* latin = kid(&r, "latin")) t.font = copy(attr_of(latin, "typeface"));
  if (auto size = parse_chart_finite_number(attr_of(&r, "sz")); size && *size > 0) t.sizePt = *size / 100;
  t.bold = flag(attr_of(&r, "b"));
  t.italic = flag(attr_of(&r, "i"));
  t.color = solid_fill_color(&r);
  if (auto spacing = parse_chart_finite_number(attr_of(&r, "spc")); spacing && std::fabs(*spacing) <= 400000)
    t.spacingPt = *spacing / 100;
  return t;
}

// The default run properties of the first paragraph of a text-properties or
// rich-text element.
std::optional<ChartTextProperties> paragraph_defaults(const Ref* body) {
  const Ref* def = kid(kid(kid(body, "p"), "pPr"), "defRPr");
  if (!def) return std::nullopt;
  return read_chart_run_properties(*def);
}

std::optional<ChartTextProperties> read_text_properties(const Ref* holder) {
  return paragraph_defaults(kid(holder, "txPr"));
}

// ---- titles ------------------------------------------------------------------------------

// The t texts of the title's rich text joined and trimmed; else the trimmed
// text of its first cached value.
std::optional<std::string> title_text(const Ref* title) {
  if (!title) return std::nullopt;
  if (const Ref* rich = kid(kid(title, "tx"), "rich")) {
    std::vector<const Ref*> runs;
    collect_named(*rich, "t", runs);
    std::string text;
    for (const Ref* t : runs) append_view_text(*t, text);
    if (auto trimmed = chart_trimmed_text(text)) return trimmed;
  }
  if (const Ref* v = first_named(*title, "v")) {
    std::string text;
    append_view_text(*v, text);
    return chart_trimmed_text(text);
  }
  return std::nullopt;
}

// The title's look: its text properties, under the properties of the first
// run of its rich text.
std::optional<ChartTextProperties> title_properties(const Ref* title) {
  if (!title) return std::nullopt;
  const Ref* rich = kid(kid(title, "tx"), "rich");
  std::optional<ChartTextProperties> base = read_text_properties(title);
  if (auto defaults = paragraph_defaults(rich)) base = base ? merge_chart_text_properties(*defaults, *base) : defaults;
  if (rich) {
    if (const Ref* r_pr = first_named(*rich, "rPr")) {
      ChartTextProperties run = read_chart_run_properties(*r_pr);
      base = base ? merge_chart_text_properties(run, *base) : run;
    }
  }
  return base;
}

// ---- cached data -----------------------------------------------------------------------

struct Cache {
  const Ref* formula = nullptr;
  const Ref* points = nullptr;  // the element holding ptCount and pt
  const Ref* format = nullptr;  // formatCode
};

// The data source below a series' cat, val, xVal, yVal or bubbleSize: a
// reference's cache, or a literal list. A multi-level category reference
// gives its first level (the labels next to the axis).
Cache data_source(const Ref* holder) {
  Cache c;
  if (!holder) return c;
  for (const Ref& src : holder->children) {
    const std::string_view name = local(src);
    if (name == "numRef" || name == "strRef") {
      c.formula = kid(&src, "f");
      c.points = kid(&src, name == "numRef" ? "numCache" : "strCache");
    } else if (name == "multiLvlStrRef") {
      c.formula = kid(&src, "f");
      c.points = kid(kid(&src, "multiLvlStrCache"), "lvl");
    } else if (name == "numLit" || name == "strLit") {
      c.points = &src;
    } else {
      continue;
    }
    c.format = kid(c.points, "formatCode");
    return c;
  }
  return c;
}

bool is_numeric(const Ref* holder) {
  if (!holder) return false;
  for (const Ref& src : holder->children) {
    const std::string_view name = local(src);
    if (name == "numRef" || name == "numLit") return true;
    if (name == "strRef" || name == "strLit" || name == "multiLvlStrRef") return false;
  }
  return false;
}

std::optional<std::string> text_of(const Ref* r) {
  if (!r) return std::nullopt;
  std::string text;
  append_view_text(*r, text);
  return text;
}

// Walks the cached points: the list is as long as the highest point index
// + 1 among the points the caps leave room for, whatever the point count
// claims; `put` receives each point's slot and value text.
template <class T, class Put>
std::vector<T> cached_points(const Cache& cache, T missing, std::size_t& chart_budget, Put&& put) {
  std::vector<T> out;
  if (!cache.points) return out;
  const std::size_t room = std::min(kMaxListPoints, chart_budget);
  std::size_t length = 0;
  each_kid(cache.points, "pt", [&](const Ref& pt) {
    const auto idx = u32_value(attr_of(&pt, "idx"));
    if (idx && *idx < room) length = std::max(length, *idx + 1);
  });
  chart_budget -= length;
  out.assign(length, missing);
  each_kid(cache.points, "pt", [&](const Ref& pt) {
    const auto idx = u32_value(attr_of(&pt, "idx"));
    if (!idx) return;
    const std::size_t i = *idx;
    if (i >= out.size()) return;
    std::string text;
    if (const Ref* v = kid(&pt, "v")) append_view_text(*v, text);
    put(out[i], text);
  });
  return out;
}

std::vector<double> number_list(const Cache& cache, std::size_t& budget) {
  return cached_points<double>(cache, std::numeric_limits<double>::quiet_NaN(), budget,
                               [](double& slot, const std::string& text) {
                                 if (auto v = parse_chart_finite_number(text)) slot = *v;
                               });
}

std::vector<std::string> text_list(const Cache& cache, std::size_t& budget) {
  return cached_points<std::string>(cache, std::string(), budget,
                                    [](std::string& slot, std::string& text) { slot = std::move(text); });
}

// ---- data labels ------------------------------------------------------------------------

void read_label_settings(const Ref& d, model::ChartDataLabels& out) {
  out.deleted = flag(val(kid(&d, "delete")));
  out.showValue = flag(val(kid(&d, "showVal")));
  out.showCategoryName = flag(val(kid(&d, "showCatName")));
  out.showSeriesName = flag(val(kid(&d, "showSerName")));
  out.showPercent = flag(val(kid(&d, "showPercent")));
  out.showLegendKey = flag(val(kid(&d, "showLegendKey")));
  out.showBubbleSize = flag(val(kid(&d, "showBubbleSize")));
  if (const Ref* sep = kid(&d, "separator")) {
    std::string text;
    append_view_text(*sep, text);
    if (!text.empty()) out.separator = std::move(text);
  }
  out.position = copy(val(kid(&d, "dLblPos")));
  out.numberFormat = copy(attr_of(kid(&d, "numFmt"), "formatCode"));
  out.text = read_text_properties(&d);
}

// One label's rich text: its text (paragraphs joined by line feeds) and, when
// a field occurs, its runs.
void read_label_rich_text(const Ref* rich, model::ChartPointLabel& label) {
  if (!rich) return;
  std::vector<model::ChartLabelRun> runs;
  std::string text;
  bool any_field = false;
  bool first_paragraph = true;
  each_kid(rich, "p", [&](const Ref& p) {
    if (!first_paragraph) {
      text += '\n';
      if (!runs.empty()) runs.push_back({model::ChartLabelRun::Kind::text, "\n"});
    }
    first_paragraph = false;
    for (const Ref& c : p.children) {
      const std::string_view name = local(c);
      if (name == "r") {
        std::string t = text_of(kid(&c, "t")).value_or("");
        text += t;
        runs.push_back({model::ChartLabelRun::Kind::text, std::move(t)});
      } else if (name == "fld") {
        any_field = true;
        text += text_of(kid(&c, "t")).value_or("");
        runs.push_back({model::ChartLabelRun::Kind::field, copy(attr_of(&c, "type")).value_or("")});
      }
    }
  });
  if (!text.empty()) label.text = std::move(text);
  if (any_field) label.runs = std::move(runs);
}

model::ChartDataLabels read_data_labels(const Ref& d) {
  model::ChartDataLabels out;
  read_label_settings(d, out);
  std::vector<model::ChartPointLabel> points;
  for (const Ref& c : d.children) {
    if (!named(c, "dLbl")) continue;
    if (points.size() == kMaxPointLabels) break;
    model::ChartPointLabel label;
    label.index = number_of(kid(&c, "idx"));
    read_label_settings(c, label.labels);
    const Ref* tx = kid(&c, "tx");
    read_label_rich_text(kid(tx, "rich"), label);
    if (!label.text) {
      if (const Ref* v = tx ? first_named(*tx, "v") : nullptr) label.text = text_of(v);
    }
    points.push_back(std::move(label));
  }
  if (!points.empty()) out.points = std::move(points);
  return out;
}

// ---- series -------------------------------------------------------------------------------

std::optional<std::string> known_grouping(std::optional<std::string_view> text) {
  if (text && (*text == "standard" || *text == "stacked" || *text == "clustered" || *text == "percentStacked"))
    return std::string(*text);
  return std::nullopt;
}

struct GroupFacts {
  const std::vector<std::string>* axisIds;
  std::optional<std::string> grouping;
};

model::ChartSeries read_series(const Ref& ser, const GroupFacts& group, std::size_t position, std::size_t& budget) {
  model::ChartSeries s;
  // The first child of each name that is read, found in one pass.
  const Ref* tx = nullptr;
  const Ref* idx = nullptr;
  const Ref* order = nullptr;
  const Ref* cat = nullptr;
  const Ref* x_val = nullptr;
  const Ref* values = nullptr;
  const Ref* y_val = nullptr;
  const Ref* sizes = nullptr;
  const Ref* sp_pr = nullptr;
  const Ref* m = nullptr;
  const Ref* smooth = nullptr;
  const Ref* labels = nullptr;
  find_kids(ser, {{"tx", &tx},
                  {"idx", &idx},
                  {"order", &order},
                  {"cat", &cat},
                  {"xVal", &x_val},
                  {"val", &values},
                  {"yVal", &y_val},
                  {"bubbleSize", &sizes},
                  {"spPr", &sp_pr},
                  {"marker", &m},
                  {"smooth", &smooth},
                  {"dLbls", &labels}});
  if (tx) {
    if (const Ref* v = first_named(*tx, "v")) {
      const std::optional<std::string> text = text_of(v);
      s.name = chart_trimmed_text(text);
    }
  }
  s.index = number_of(idx);
  s.order = number_of(order);

  // Scatter and bubble series hold y values in yVal and x values in xVal;
  // an x list of texts gives the categories instead.
  if (!values) values = y_val;
  const Cache categories = data_source(cat ? cat : x_val);
  if (x_val && is_numeric(x_val)) {
    s.xValues = number_list(data_source(x_val), budget);
  } else {
    s.categories = text_list(categories, budget);
  }
  if (categories.formula) s.categoryFormula = text_of(categories.formula);
  const Cache value_source = data_source(values);
  s.values = number_list(value_source, budget);
  if (value_source.formula) s.valueFormula = text_of(value_source.formula);
  if (value_source.format) s.valueFormat = text_of(value_source.format);
  if (sizes) s.bubbleSizes = number_list(data_source(sizes), budget);

  // The colour: the series' own fill, else its line's colour (line, scatter
  // and radar series are stroked), else the palette by the series' index.
  auto color = solid_fill_color(sp_pr);
  if (!color) color = solid_fill_color(kid(sp_pr, "ln"));
  std::size_t palette_index = position;
  if (const auto index = u32_value(val(idx))) palette_index = *index;
  s.color = color ? std::move(*color) : std::string(chart_palette_color(palette_index));
  s.line = read_line(sp_pr);

  s.axisIds = *group.axisIds;
  s.grouping = group.grouping;

  std::vector<model::ChartPoint> points;
  each_kid(&ser, "dPt", [&](const Ref& d) {
    model::ChartPoint p;
    p.index = number_of(kid(&d, "idx"));
    p.explosion = number_of(kid(&d, "explosion"));
    p.color = solid_fill_color(kid(&d, "spPr")).value_or("");
    points.push_back(std::move(p));
  });
  if (!points.empty()) s.points = std::move(points);

  if (m) {
    model::ChartMarker marker;
    marker.symbol = copy(val(kid(m, "symbol")));
    marker.size = number_of(kid(m, "size"));
    marker.color = solid_fill_color(kid(m, "spPr"));
    s.marker = std::move(marker);
  }
  // A smooth element without a value means smoothed.
  if (smooth) s.smooth = val(smooth) ? flag(val(smooth)) : std::optional<bool>(true);
  if (labels) s.dataLabels = read_data_labels(*labels);
  return s;
}

// ---- plot groups and axes -----------------------------------------------------------------

// The group kind of a chart-type element, or nothing for another element.
std::optional<std::string> group_kind(const Ref& r) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kKinds{{
      {"barChart", "bar"},
      {"bar3DChart", "bar"},
      {"lineChart", "line"},
      {"line3DChart", "line"},
      {"pieChart", "pie"},
      {"pie3DChart", "pie"},
      {"areaChart", "area"},
      {"area3DChart", "area"},
      {"radarChart", "radar"},
      {"stockChart", "stock"},
      {"ofPieChart", "ofPie"},
      {"bubbleChart", "bubble"},
      {"scatterChart", "scatter"},
      {"surfaceChart", "surface"},
      {"surface3DChart", "surface"},
      {"doughnutChart", "doughnut"},
  }};
  const std::string_view name = local(r);
  for (const auto& [element, kind] : kKinds) {
    if (element != name) continue;
    if (kind == "bar") {
      const auto dir = val(kid(&r, "barDir"));
      return std::string(dir && *dir == "bar" ? "bar" : "column");
    }
    return std::string(kind);
  }
  return std::nullopt;
}

model::ChartPlotGroup read_plot_group(const Ref& g, std::string kind, std::size_t& position, std::size_t& budget) {
  model::ChartPlotGroup group;
  group.chartType = std::move(kind);
  group.grouping = known_grouping(val(kid(&g, "grouping")));
  group.overlap = number_of(kid(&g, "overlap"));
  group.gapWidth = number_of(kid(&g, "gapWidth"));
  each_kid(&g, "axId", [&](const Ref& a) {
    if (const auto id = val(&a)) group.axisIds.emplace_back(*id);
  });
  const GroupFacts facts{&group.axisIds, group.grouping};
  each_kid(&g, "ser", [&](const Ref& s) { group.series.push_back(read_series(s, facts, position++, budget)); });
  group.varyColors = !(flag(val(kid(&g, "varyColors"))) == false);
  group.firstSliceAngle = number_of(kid(&g, "firstSliceAng"));
  group.holeSize = number_of(kid(&g, "holeSize"));
  if (const Ref* d = kid(&g, "dLbls")) {
    group.dataLabels = read_data_labels(*d);
    group.showDataLabels = group.dataLabels->deleted != true;
  }
  group.scatterStyle = copy(val(kid(&g, "scatterStyle")));
  group.radarStyle = copy(val(kid(&g, "radarStyle")));
  group.bubbleScale = number_of(kid(&g, "bubbleScale"));
  group.sizeRepresents = copy(val(kid(&g, "sizeRepresents")));
  group.wireframe = flag(val(kid(&g, "wireframe")));
  group.hiLowLines = kid(&g, "hiLowLines") != nullptr;
  group.upDownBars = kid(&g, "upDownBars") != nullptr;
  group.marker = flag(val(kid(&g, "marker")));
  return group;
}

std::optional<std::string> axis_type(std::string_view name) {
  if (name == "catAx") return "category";
  if (name == "valAx") return "value";
  if (name == "dateAx") return "date";
  if (name == "serAx") return "series";
  return std::nullopt;
}

std::optional<std::string> side_name(std::optional<std::string_view> text, bool with_top_right) {
  if (!text) return std::nullopt;
  if (*text == "b") return "bottom";
  if (*text == "l") return "left";
  if (*text == "r") return "right";
  if (*text == "t") return "top";
  if (with_top_right && *text == "tr") return "topRight";
  return std::nullopt;
}

// Reads an axis element into an empty axis in place: an axis is a large
// record, and each move of one moves each of its many members.
void read_axis(const Ref& a, std::string type, model::ChartAxis& axis) {
  axis.axisType = std::move(type);
  axis.id = copy(val(kid(&a, "axId")));
  axis.title = title_text(kid(&a, "title"));
  const Ref* scaling = kid(&a, "scaling");
  axis.min = number_of(kid(scaling, "min"));
  axis.max = number_of(kid(scaling, "max"));
  axis.logarithmicBase = number_of(kid(scaling, "logBase"));
  const auto orientation = val(kid(scaling, "orientation"));
  axis.reversed = orientation && *orientation == "maxMin";
  axis.position = side_name(val(kid(&a, "axPos")), false);
  axis.crossAxisId = copy(val(kid(&a, "crossAx")));
  axis.crosses = copy(val(kid(&a, "crosses")));
  axis.crossesAt = number_of(kid(&a, "crossesAt"));
  if (const auto between = val(kid(&a, "crossBetween")); between && (*between == "between" || *between == "midCat"))
    axis.crossBetween = *between;
  axis.majorUnit = number_of(kid(&a, "majorUnit"));
  axis.minorUnit = number_of(kid(&a, "minorUnit"));
  axis.numberFormat = copy(attr_of(kid(&a, "numFmt"), "formatCode"));
  axis.majorTickMark = copy(val(kid(&a, "majorTickMark")));
  axis.minorTickMark = copy(val(kid(&a, "minorTickMark")));
  axis.tickLabelPosition = copy(val(kid(&a, "tickLblPos")));
  const auto deleted = val(kid(&a, "delete"));
  axis.hidden = deleted && *deleted == "1";
  const Ref* major = kid(&a, "majorGridlines");
  const Ref* minor = kid(&a, "minorGridlines");
  axis.majorGridlines = major != nullptr;
  axis.minorGridlines = minor != nullptr;
  axis.majorGridlineLine = read_line(kid(major, "spPr"));
  axis.minorGridlineLine = read_line(kid(minor, "spPr"));
  axis.text = read_text_properties(&a);
  axis.line = read_line(kid(&a, "spPr"));
}

std::optional<model::ChartManualLayout> read_plot_layout(const Ref* layout) {
  const Ref* manual = kid(layout, "manualLayout");
  if (!manual) return std::nullopt;
  const auto target = val(kid(manual, "layoutTarget"));
  const auto x_mode = val(kid(manual, "xMode"));
  const auto y_mode = val(kid(manual, "yMode"));
  if (!target || *target != "inner" || !x_mode || *x_mode != "edge" || !y_mode || *y_mode != "edge")
    return std::nullopt;
  auto x = number_of(kid(manual, "x"));
  auto y = number_of(kid(manual, "y"));
  auto w = number_of(kid(manual, "w"));
  auto h = number_of(kid(manual, "h"));
  if (!x || !y || !w || !h) return std::nullopt;
  if (*x < 0 || *x > 1 || *y < 0 || *y > 1 || !(*w > 0) || !(*h > 0)) return std::nullopt;
  return model::ChartManualLayout{*x, *y, *w, *h};
}

std::string summary_kind(const std::optional<std::string>& kind) {
  if (!kind) return "line";
  if (*kind == "bar" || *kind == "column" || *kind == "line" || *kind == "pie" || *kind == "doughnut") return *kind;
  if (*kind == "ofPie") return "pie";
  return "line";
}

bool is_white_space(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// An ASCII byte that is no white space: a character of its own in UTF-8.
bool is_ascii_non_space(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 && b != ' ' && (b < '\t' || b > '\r');
}

std::string_view trim_unicode(std::string_view text) {
  // Most texts begin and end with such a byte: nothing to look up then.
  if (!text.empty() && is_ascii_non_space(text.front()) && is_ascii_non_space(text.back())) return text;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !is_white_space(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    std::int32_t prev = end;
    UChar32 c;
    U8_PREV(s, begin, prev, c);
    if (c < 0 || !is_white_space(c)) break;
    end = prev;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace

// ---- text checks --------------------------------------------------------------------------

namespace {

// The digits are summed as they are checked: a text that passes has the
// value parse_chart_finite_number gives it, as an integer.
std::optional<std::size_t> u32_value(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view t = trim_unicode(*text);
  if (t.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::size_t>(value);
}

}  // namespace

bool chart_text_is_u32(std::optional<std::string_view> text) { return u32_value(text).has_value(); }

std::optional<double> parse_chart_finite_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = trim_unicode(*text);
  if (t.empty()) return std::nullopt;
  if (t.size() >= 2 && t[0] == '0') {
    int base = 0;
    switch (t[1]) {
      case 'x':
      case 'X':
        base = 16;
        break;
      case 'b':
      case 'B':
        base = 2;
        break;
      case 'o':
      case 'O':
        base = 8;
        break;
      default:
        break;
    }
    if (base != 0) {
      std::string_view digits = t.substr(2);
      if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
      if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
      std::uint64_t value = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
      if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
      return static_cast<double>(value);
    }
  }
  // A decimal number, read as the package readers read one: an underflow
  // keeps its rounded value (zero with the text's sign), an overflow is
  // infinite and gives nothing.
  return parse_finite(t);
}

std::optional<std::string> chart_trimmed_text(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view t = trim_unicode(*text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

model::ChartTextProperties merge_chart_text_properties(const model::ChartTextProperties& child,
                                                       const model::ChartTextProperties& parent) {
  model::ChartTextProperties out;
  out.font = child.font ? child.font : parent.font;
  out.sizePt = child.sizePt ? child.sizePt : parent.sizePt;
  out.bold = child.bold ? child.bold : parent.bold;
  out.italic = child.italic ? child.italic : parent.italic;
  out.color = child.color ? child.color : parent.color;
  out.spacingPt = child.spacingPt ? child.spacingPt : parent.spacingPt;
  return out;
}

std::string_view chart_palette_color(std::size_t index) {
  static constexpr std::array<std::string_view, 8> kPalette{"#4472C4", "#ED7D31", "#A5A5A5", "#FFC000",
                                                            "#5B9BD5", "#70AD47", "#264478", "#9E480E"};
  return kPalette[index % kPalette.size()];
}

// ---- the chart -----------------------------------------------------------------------------

std::optional<model::ChartSpace> read_chart_part(const ChartElementRef& root) {
  std::optional<model::ChartSpace> space(std::in_place);
  if (!read_chart_part_into(root, *space)) space.reset();
  return space;
}

bool read_chart_part_into(const ChartElementRef& root, model::ChartSpace& space) {
  const Ref* chart = kid(&root, "chart");
  const Ref* plot_area = kid(chart, "plotArea");
  if (!plot_area) return false;

  std::size_t budget = kMaxChartPoints;
  std::size_t position = 0;
  // The axes are read in place, into a list with room for all of them.
  std::vector<model::ChartAxis> axes;
  axes.reserve(std::min(static_cast<std::size_t>(std::ranges::count_if(
                            plot_area->children, [](const Ref& c) { return axis_type(local(c)).has_value(); })),
                        kMaxAxes));
  // The first axis of each kind the primary axes come from, and its place
  // in `axes` when the list holds it.
  struct FirstAxis {
    const Ref* element = nullptr;
    std::optional<std::size_t> listed;
  };
  FirstAxis first_category, first_date, first_value;
  for (const Ref& c : plot_area->children) {
    if (auto kind = group_kind(c)) {
      if (space.plotGroups.size() < kMaxPlotGroups)
        space.plotGroups.push_back(read_plot_group(c, std::move(*kind), position, budget));
    } else if (auto type = axis_type(local(c))) {
      FirstAxis* first = local(c) == "catAx"    ? &first_category
                         : local(c) == "dateAx" ? &first_date
                         : local(c) == "valAx"  ? &first_value
                                                : nullptr;
      const bool listed = axes.size() < kMaxAxes;
      if (first && !first->element) *first = {&c, listed ? std::optional(axes.size()) : std::nullopt};
      if (listed) read_axis(c, std::move(*type), axes.emplace_back());
    }
  }
  if (space.plotGroups.empty()) return false;

  space.chartType = summary_kind(space.plotGroups.front().chartType);
  std::size_t series_count = 0;
  for (const model::ChartPlotGroup& g : space.plotGroups) series_count += g.series.size();
  space.series.reserve(series_count);
  for (const model::ChartPlotGroup& g : space.plotGroups)
    space.series.insert(space.series.end(), g.series.begin(), g.series.end());

  if (!first_category.element) first_category = first_date;
  // A primary axis is the listed axis again, copied rather than read twice.
  const auto set_primary_axis = [&](const FirstAxis& first, std::optional<model::ChartAxis>& slot) {
    if (first.listed)
      slot = axes[*first.listed];
    else
      read_axis(*first.element, *axis_type(local(*first.element)), slot.emplace());
  };
  if (first_category.element || first_value.element) {
    model::ChartAxes& primary = space.axes.emplace();
    if (first_category.element) {
      set_primary_axis(first_category, primary.category);
      if (!space.series.empty() && !space.series.front().categories.empty())
        primary.category->labels = space.series.front().categories;
    }
    if (first_value.element) set_primary_axis(first_value, primary.value);
  }
  if (!axes.empty()) space.axisList = std::move(axes);

  const Ref* title = kid(chart, "title");
  space.title = title_text(title);
  space.titleText = title_properties(title);
  // A title element without text of its own shows the name of a chart's
  // only series, as office applications do.
  if (title && !space.title && space.series.size() == 1) space.title = space.series.front().name;

  if (const Ref* legend = kid(chart, "legend")) {
    model::ChartLegend l;
    l.visible = true;
    l.position = side_name(val(kid(legend, "legendPos")), true);
    if (const Ref* overlay = kid(legend, "overlay")) {
      const auto v = val(overlay);
      l.overlay = !(v && (*v == "false" || *v == "0"));
    }
    l.text = read_text_properties(legend);
    space.legend = std::move(l);
  }
  space.plotLayout = read_plot_layout(kid(plot_area, "layout"));
  space.text = read_text_properties(&root);
  space.fill = read_chart_fill(kid(&root, "spPr"));
  return true;
}

}  // namespace velmora::pptx::content

#pragma once
// The chart model: what one chart part says, as the package keeps it. The
// chart part reader fills these records once; the package JSON stores them
// and every peer reads them back. Colours are texts ("#RRGGBB", or
// "#RRGGBBAA" when the alpha is below 1) resolved against the chart's theme
// when the part was read. Numbers that the reader stores are finite; only the
// number lists of a series use NaN, for a missing value (written as null).
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace velmora::pptx::model {

// ---- looks ------------------------------------------------------------------------------

struct ChartFillNone {
  bool operator==(const ChartFillNone&) const = default;
};
struct ChartFillSolid {
  std::string color;
  bool operator==(const ChartFillSolid&) const = default;
};
struct ChartFillPattern {
  std::optional<std::string> foreground;
  std::optional<std::string> background;
  bool operator==(const ChartFillPattern&) const = default;
};
struct ChartFillGradient {
  std::vector<std::string> colors;  // the stop colours in stop order
  bool operator==(const ChartFillGradient&) const = default;
};
// A picture or group fill, or a gradient without stops.
struct ChartFillUnsupported {
  bool operator==(const ChartFillUnsupported&) const = default;
};
// Tagged by "kind": none, solid, pattern, gradient, unsupported.
using ChartFill =
    std::variant<ChartFillNone, ChartFillSolid, ChartFillPattern, ChartFillGradient, ChartFillUnsupported>;

struct ChartLine {
  bool none = false;  // the line is explicitly switched off
  std::optional<std::string> color;
  std::optional<double> widthEmu;
  bool operator==(const ChartLine&) const = default;
};

struct ChartTextProperties {
  std::optional<std::string> font;  // Latin typeface
  std::optional<double> sizePt;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<std::string> color;
  std::optional<double> spacingPt;
  bool operator==(const ChartTextProperties&) const = default;
};

struct ChartLegend {
  std::optional<std::string> position;  // "bottom", "left", "right", "top", "topRight"
  bool visible = false;
  bool overlay = false;
  std::optional<ChartTextProperties> text;
  bool operator==(const ChartLegend&) const = default;
};

// The inner plot area as fractions of the chart's width and height.
struct ChartManualLayout {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const ChartManualLayout&) const = default;
};

// ---- data labels ------------------------------------------------------------------------

// One run of a point label's rich text: literal text, or a field that the
// chart fills in ("VALUE", "SERIESNAME", "CATEGORYNAME", "PERCENTAGE", ...).
struct ChartLabelRun {
  enum class Kind : std::uint8_t { text, field };
  Kind kind = Kind::text;
  std::string value;
  bool operator==(const ChartLabelRun&) const = default;
};

struct ChartPointLabel;

// Absent members are "not set at this level", which the layout tells apart
// from false when it merges the levels.
struct ChartDataLabels {
  std::optional<bool> deleted;  // JSON member "delete"
  std::optional<bool> showValue;
  std::optional<bool> showCategoryName;
  std::optional<bool> showSeriesName;
  std::optional<bool> showPercent;
  std::optional<bool> showLegendKey;
  std::optional<bool> showBubbleSize;
  std::optional<std::string> separator;
  std::optional<std::string> position;
  std::optional<std::string> numberFormat;
  std::optional<ChartTextProperties> text;
  std::optional<std::vector<ChartPointLabel>> points;
  bool operator==(const ChartDataLabels&) const;
};

struct ChartPointLabel {
  std::optional<double> index;
  std::optional<std::string> text;
  std::optional<std::vector<ChartLabelRun>> runs;  // present only when the rich text holds a field
  ChartDataLabels labels;
  bool operator==(const ChartPointLabel&) const = default;
};

inline bool ChartDataLabels::operator==(const ChartDataLabels& o) const {
  return deleted == o.deleted && showValue == o.showValue && showCategoryName == o.showCategoryName &&
         showSeriesName == o.showSeriesName && showPercent == o.showPercent && showLegendKey == o.showLegendKey &&
         showBubbleSize == o.showBubbleSize && separator == o.separator && position == o.position &&
         numberFormat == o.numberFormat && text == o.text && points == o.points;
}

// ---- series ------------------------------------------------------------------------------

struct ChartPoint {
  std::optional<double> index;
  std::optional<double> explosion;
  std::string color;  // empty: no colour of its own
  bool operator==(const ChartPoint&) const = default;
};

struct ChartMarker {
  std::optional<std::string> symbol;
  std::optional<double> size;  // points
  std::optional<std::string> color;
  bool operator==(const ChartMarker&) const = default;
};

struct ChartSeries {
  std::optional<std::string> name;
  std::vector<std::string> categories;
  std::vector<double> values;  // NaN marks a missing value
  std::string color;
  std::optional<double> index;
  std::optional<double> order;
  std::optional<std::string> categoryFormula;
  std::optional<std::string> valueFormula;
  std::optional<std::string> valueFormat;
  std::optional<std::vector<std::string>> axisIds;
  std::optional<std::vector<ChartPoint>> points;
  std::optional<std::string> grouping;
  std::optional<ChartMarker> marker;
  std::optional<bool> smooth;
  std::optional<std::vector<double>> xValues;
  std::optional<std::vector<double>> bubbleSizes;
  std::optional<ChartDataLabels> dataLabels;
  std::optional<ChartLine> line;

  // Lists compare element by element with NaN equal to NaN, so a series read
  // back from JSON equals the one written.
  bool operator==(const ChartSeries& o) const;
};

// ---- axes --------------------------------------------------------------------------------

struct ChartAxis {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::vector<std::string>> labels;
  std::string axisType;  // "category", "date", "series", "value"
  std::optional<std::string> position;
  std::optional<std::string> crossAxisId;
  std::optional<std::string> crosses;
  std::optional<double> crossesAt;
  std::optional<std::string> crossBetween;
  std::optional<double> majorUnit;
  std::optional<double> minorUnit;
  std::optional<double> logarithmicBase;
  bool reversed = false;
  std::optional<std::string> numberFormat;
  std::optional<std::string> majorTickMark;
  std::optional<std::string> minorTickMark;
  std::optional<std::string> tickLabelPosition;
  bool hidden = false;
  bool majorGridlines = false;
  bool minorGridlines = false;
  std::optional<ChartLine> majorGridlineLine;
  std::optional<ChartLine> minorGridlineLine;
  std::optional<ChartTextProperties> text;
  std::optional<ChartLine> line;
  bool operator==(const ChartAxis&) const = default;
};

struct ChartAxes {
  std::optional<ChartAxis> category;
  std::optional<ChartAxis> value;
  bool operator==(const ChartAxes&) const = default;
};

// ---- plot groups and the chart ----------------------------------------------------------

struct ChartPlotGroup {
  std::optional<std::string> chartType;
  std::optional<std::string> grouping;
  std::optional<double> overlap;
  std::optional<double> gapWidth;
  std::vector<std::string> axisIds;
  std::vector<ChartSeries> series;
  bool varyColors = true;
  std::optional<double> firstSliceAngle;
  std::optional<double> holeSize;
  bool showDataLabels = false;
  std::optional<std::string> scatterStyle;
  std::optional<std::string> radarStyle;
  std::optional<double> bubbleScale;
  std::optional<std::string> sizeRepresents;
  std::optional<bool> wireframe;
  bool hiLowLines = false;
  bool upDownBars = false;
  std::optional<bool> marker;
  std::optional<ChartDataLabels> dataLabels;
  bool operator==(const ChartPlotGroup&) const = default;
};

struct ChartSpace {
  std::string chartType = "line";  // "bar", "column", "line", "pie", "doughnut"
  std::optional<std::string> title;
  std::optional<ChartLegend> legend;
  std::vector<ChartSeries> series;  // every group's series, in group order
  std::optional<ChartAxes> axes;
  std::vector<ChartPlotGroup> plotGroups;
  std::optional<std::vector<ChartAxis>> axisList;
  std::optional<ChartTextProperties> text;
  std::optional<ChartTextProperties> titleText;
  std::optional<ChartFill> fill;
  std::optional<ChartManualLayout> plotLayout;
  bool operator==(const ChartSpace&) const = default;
};

// Equal lengths and elements, NaN equal to NaN.
inline bool same_chart_numbers(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (a[i] != a[i] && b[i] != b[i]))) return false;
  return true;
}
inline bool same_chart_numbers(const std::optional<std::vector<double>>& a,
                               const std::optional<std::vector<double>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_chart_numbers(*a, *b);
}

inline bool ChartSeries::operator==(const ChartSeries& o) const {
  return name == o.name && categories == o.categories && same_chart_numbers(values, o.values) && color == o.color &&
         index == o.index && order == o.order && categoryFormula == o.categoryFormula &&
         valueFormula == o.valueFormula && valueFormat == o.valueFormat && axisIds == o.axisIds && points == o.points &&
         grouping == o.grouping && marker == o.marker && smooth == o.smooth && same_chart_numbers(xValues, o.xValues) &&
         same_chart_numbers(bubbleSizes, o.bubbleSizes) && dataLabels == o.dataLabels && line == o.line;
}

}  // namespace velmora::pptx::model

// ---- JSON descriptions --------------------------------------------------------------------

namespace velmora::pptx::model::chart_json {

// A number of a series' number list: NaN and the infinities are written as
// null, and null reads back as NaN. A sink that tells these numbers from the
// others (one with a number_or_missing member) is given them there.
struct nan_number_codec {
  template <class Sink>
  static void write(Sink& s, double v) {
    if constexpr (requires { s.number_or_missing(v); })
      s.number_or_missing(v);
    else
      s.number(v);
  }
  static bool read(json::Reader& r, double& out) {
    if (r.peek() == 'n') {
      out = std::numeric_limits<double>::quiet_NaN();
      return r.parse_null();
    }
    return json::codec<double>::read(r, out);
  }
  template <class C>
    requires std::is_same_v<std::remove_const_t<C>, json::Content>
  static bool read(C& c, double& out, json::Error& err) {
    if (c.is_null()) {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    return json::codec<double>::read(c, out, err);
  }
};
using number_list_codec = json::list_codec<double, nan_number_codec>;
using optional_number_list_codec = json::optional_codec<std::vector<double>, number_list_codec>;

// A label run is an object with one member named after its case.
struct label_run_codec {
  static constexpr std::array<std::string_view, 2> names{"text", "field"};
  using Run = ChartLabelRun;

  template <class Sink>
  static void write(Sink& s, const Run& v) {
    s.begin_object();
    s.key(names[static_cast<std::size_t>(v.kind)]);
    s.string(v.value);
    s.end_object();
  }
  static int find(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  static bool read(json::Reader& r, Run& out) {
    const int c = r.peek();
    std::string_view name;
    if (c == '"') {
      if (!r.read_string_view(name)) return false;
      if (find(name) >= 0) return r.fail_here(json::invalid_type_message("unit variant", "newtype variant"));
      return r.fail_here(json::unknown_variant_message(name, names));
    }
    if (c != '{') {
      if (c == -1) return r.fail_eof("EOF while parsing a value");
      return r.fail_syntax("expected value");
    }
    if (!r.begin_object()) return false;
    if (r.peek() == '}') return r.fail_syntax("expected value");
    bool first = true;
    if (r.next_key(first, name) == json::KeyStatus::failed) return false;
    const int index = find(name);
    if (index < 0) return r.fail_here(json::unknown_variant_message(name, names));
    out.kind = static_cast<Run::Kind>(index);
    if (!json::codec<std::string>::read(r, out.value)) return false;
    const int after = r.peek();
    if (after == '}') {
      r.advance();
      r.leave();
      return true;
    }
    if (after == -1) return r.fail_eof("EOF while parsing an object");
    return r.fail_syntax("expected value");
  }
  template <class C>
    requires std::is_same_v<std::remove_const_t<C>, json::Content>
  static bool read(C& c, Run& out, json::Error& err) {
    if (c.kind() == json::Content::Kind::string) {
      if (find(c.as_string()) >= 0)
        return json::content_fail(err, json::invalid_type_message("unit variant", "newtype variant"));
      return json::content_fail(err, json::unknown_variant_message(c.as_string(), names));
    }
    if (c.kind() != json::Content::Kind::object || c.as_object().size() != 1)
      return json::content_fail(err, json::invalid_type_message(c.describe(), "map with a single key"));
    const auto& member = c.as_object()[0];
    const int index = find(member.key);
    if (index < 0) return json::content_fail(err, json::unknown_variant_message(member.key, names));
    out.kind = static_cast<Run::Kind>(index);
    return json::codec<std::string>::read(member.value, out.value, err);
  }
};

}  // namespace velmora::pptx::model::chart_json

template <>
struct velmora::json::codec<velmora::pptx::model::ChartLabelRun> : velmora::pptx::model::chart_json::label_run_codec {};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartFillNone> {
  static constexpr std::string_view name = "variant ChartFill::None";
  static constexpr auto members = std::tuple{};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartFillSolid> {
  using F = velmora::pptx::model::ChartFillSolid;
  static constexpr std::string_view name = "variant ChartFill::Solid";
  static constexpr auto members = std::tuple{json::member("color", &F::color)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartFillPattern> {
  using F = velmora::pptx::model::ChartFillPattern;
  static constexpr std::string_view name = "variant ChartFill::Pattern";
  static constexpr auto members = std::tuple{
      json::member("foreground", &F::foreground).omit_absent().defaulted(),
      json::member("background", &F::background).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartFillGradient> {
  using F = velmora::pptx::model::ChartFillGradient;
  static constexpr std::string_view name = "variant ChartFill::Gradient";
  static constexpr auto members = std::tuple{json::member("colors", &F::colors)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartFillUnsupported> {
  static constexpr std::string_view name = "variant ChartFill::Unsupported";
  static constexpr auto members = std::tuple{};
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::ChartFill> {
  static constexpr std::string_view name = "ChartFill";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 5> variants{"none", "solid", "pattern", "gradient", "unsupported"};
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartLine> {
  using L = velmora::pptx::model::ChartLine;
  static constexpr std::string_view name = "ChartLine";
  static constexpr auto members = std::tuple{
      json::member("none", &L::none),
      json::member("color", &L::color).omit_absent().defaulted(),
      json::member("widthEmu", &L::widthEmu).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartTextProperties> {
  using T = velmora::pptx::model::ChartTextProperties;
  static constexpr std::string_view name = "ChartTextProperties";
  static constexpr auto members = std::tuple{
      json::member("font", &T::font).omit_absent().defaulted(),
      json::member("sizePt", &T::sizePt).omit_absent().defaulted(),
      json::member("bold", &T::bold).omit_absent().defaulted(),
      json::member("italic", &T::italic).omit_absent().defaulted(),
      json::member("color", &T::color).omit_absent().defaulted(),
      json::member("spacingPt", &T::spacingPt).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartLegend> {
  using L = velmora::pptx::model::ChartLegend;
  static constexpr std::string_view name = "ChartLegend";
  static constexpr auto members = std::tuple{
      json::member("position", &L::position).omit_absent(),
      json::member("visible", &L::visible),
      json::member("overlay", &L::overlay).omit_if_equal<false>().defaulted(),
      json::member("text", &L::text).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartManualLayout> {
  using M = velmora::pptx::model::ChartManualLayout;
  static constexpr std::string_view name = "ChartManualLayout";
  static constexpr auto members = std::tuple{
      json::member("x", &M::x),
      json::member("y", &M::y),
      json::member("w", &M::w),
      json::member("h", &M::h),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartPointLabel> {
  using P = velmora::pptx::model::ChartPointLabel;
  static constexpr std::string_view name = "ChartPointLabel";
  static constexpr auto members = std::tuple{
      json::member("index", &P::index).omit_absent().defaulted(),
      json::member("text", &P::text).omit_absent().defaulted(),
      json::member("runs", &P::runs).omit_absent().defaulted(),
      json::member("labels", &P::labels),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartDataLabels> {
  using D = velmora::pptx::model::ChartDataLabels;
  static constexpr std::string_view name = "ChartDataLabels";
  static constexpr auto members = std::tuple{
      json::member("delete", &D::deleted).omit_absent().defaulted(),
      json::member("showValue", &D::showValue).omit_absent().defaulted(),
      json::member("showCategoryName", &D::showCategoryName).omit_absent().defaulted(),
      json::member("showSeriesName", &D::showSeriesName).omit_absent().defaulted(),
      json::member("showPercent", &D::showPercent).omit_absent().defaulted(),
      json::member("showLegendKey", &D::showLegendKey).omit_absent().defaulted(),
      json::member("showBubbleSize", &D::showBubbleSize).omit_absent().defaulted(),
      json::member("separator", &D::separator).omit_absent().defaulted(),
      json::member("position", &D::position).omit_absent().defaulted(),
      json::member("numberFormat", &D::numberFormat).omit_absent().defaulted(),
      json::member("text", &D::text).omit_absent().defaulted(),
      json::member("points", &D::points).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartPoint> {
  using P = velmora::pptx::model::ChartPoint;
  static constexpr std::string_view name = "ChartPoint";
  static constexpr auto members = std::tuple{
      json::member("index", &P::index).omit_absent(),
      json::member("explosion", &P::explosion).omit_absent(),
      json::member("color", &P::color),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartMarker> {
  using M = velmora::pptx::model::ChartMarker;
  static constexpr std::string_view name = "ChartMarker";
  static constexpr auto members = std::tuple{
      json::member("symbol", &M::symbol).omit_absent(),
      json::member("size", &M::size).omit_absent(),
      json::member("color", &M::color).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartSeries> {
  using S = velmora::pptx::model::ChartSeries;
  using numbers = velmora::pptx::model::chart_json::number_list_codec;
  using optional_numbers = velmora::pptx::model::chart_json::optional_number_list_codec;
  static constexpr std::string_view name = "ChartSeries";
  static constexpr auto members = std::tuple{
      json::member("name", &S::name).omit_absent(),
      json::member("categories", &S::categories),
      json::member("values", &S::values).with_codec<numbers>(),
      json::member("color", &S::color),
      json::member("index", &S::index).omit_absent(),
      json::member("order", &S::order).omit_absent(),
      json::member("categoryFormula", &S::categoryFormula).omit_absent(),
      json::member("valueFormula", &S::valueFormula).omit_absent(),
      json::member("valueFormat", &S::valueFormat).omit_absent(),
      json::member("axisIds", &S::axisIds).omit_absent(),
      json::member("points", &S::points).omit_absent(),
      json::member("grouping", &S::grouping).omit_absent(),
      json::member("marker", &S::marker).omit_absent(),
      json::member("smooth", &S::smooth).omit_absent(),
      json::member("xValues", &S::xValues).omit_absent().defaulted().with_codec<optional_numbers>(),
      json::member("bubbleSizes", &S::bubbleSizes).omit_absent().defaulted().with_codec<optional_numbers>(),
      json::member("dataLabels", &S::dataLabels).omit_absent().defaulted(),
      json::member("line", &S::line).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartAxis> {
  using A = velmora::pptx::model::ChartAxis;
  static constexpr std::string_view name = "ChartAxis";
  static constexpr auto members = std::tuple{
      json::member("id", &A::id).omit_absent(),
      json::member("title", &A::title).omit_absent(),
      json::member("min", &A::min).omit_absent(),
      json::member("max", &A::max).omit_absent(),
      json::member("labels", &A::labels).omit_absent(),
      json::member("axisType", &A::axisType),
      json::member("position", &A::position).omit_absent(),
      json::member("crossAxisId", &A::crossAxisId).omit_absent(),
      json::member("crosses", &A::crosses).omit_absent(),
      json::member("crossesAt", &A::crossesAt).omit_absent(),
      json::member("crossBetween", &A::crossBetween).omit_absent(),
      json::member("majorUnit", &A::majorUnit).omit_absent(),
      json::member("minorUnit", &A::minorUnit).omit_absent(),
      json::member("logarithmicBase", &A::logarithmicBase).omit_absent(),
      json::member("reversed", &A::reversed),
      json::member("numberFormat", &A::numberFormat).omit_absent(),
      json::member("majorTickMark", &A::majorTickMark).omit_absent(),
      json::member("minorTickMark", &A::minorTickMark).omit_absent(),
      json::member("tickLabelPosition", &A::tickLabelPosition).omit_absent(),
      json::member("hidden", &A::hidden),
      json::member("majorGridlines", &A::majorGridlines).defaulted(),
      json::member("minorGridlines", &A::minorGridlines).defaulted(),
      json::member("majorGridlineLine", &A::majorGridlineLine).omit_absent().defaulted(),
      json::member("minorGridlineLine", &A::minorGridlineLine).omit_absent().defaulted(),
      json::member("text", &A::text).omit_absent().defaulted(),
      json::member("line", &A::line).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartAxes> {
  using A = velmora::pptx::model::ChartAxes;
  static constexpr std::string_view name = "ChartAxes";
  static constexpr auto members = std::tuple{
      json::member("category", &A::category).omit_absent(),
      json::member("value", &A::value).omit_absent(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartPlotGroup> {
  using G = velmora::pptx::model::ChartPlotGroup;
  static constexpr std::string_view name = "ChartPlotGroup";
  static constexpr auto members = std::tuple{
      json::member("chartType", &G::chartType).omit_absent(),
      json::member("grouping", &G::grouping).omit_absent(),
      json::member("overlap", &G::overlap).omit_absent(),
      json::member("gapWidth", &G::gapWidth).omit_absent(),
      json::member("axisIds", &G::axisIds),
      json::member("series", &G::series),
      json::member("varyColors", &G::varyColors),
      json::member("firstSliceAngle", &G::firstSliceAngle).omit_absent(),
      json::member("holeSize", &G::holeSize).omit_absent(),
      json::member("showDataLabels", &G::showDataLabels),
      json::member("scatterStyle", &G::scatterStyle).omit_absent().defaulted(),
      json::member("radarStyle", &G::radarStyle).omit_absent().defaulted(),
      json::member("bubbleScale", &G::bubbleScale).omit_absent().defaulted(),
      json::member("sizeRepresents", &G::sizeRepresents).omit_absent().defaulted(),
      json::member("wireframe", &G::wireframe).omit_absent().defaulted(),
      json::member("hiLowLines", &G::hiLowLines).defaulted(),
      json::member("upDownBars", &G::upDownBars).defaulted(),
      json::member("marker", &G::marker).omit_absent().defaulted(),
      json::member("dataLabels", &G::dataLabels).omit_absent().defaulted(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ChartSpace> {
  using C = velmora::pptx::model::ChartSpace;
  static constexpr std::string_view name = "ChartSpace";
  static constexpr auto members = std::tuple{
      json::member("chartType", &C::chartType),
      json::member("title", &C::title).omit_absent(),
      json::member("legend", &C::legend).omit_absent(),
      json::member("series", &C::series),
      json::member("axes", &C::axes).omit_absent(),
      json::member("plotGroups", &C::plotGroups),
      json::member("axisList", &C::axisList).omit_absent(),
      json::member("text", &C::text).omit_absent().defaulted(),
      json::member("titleText", &C::titleText).omit_absent().defaulted(),
      json::member("fill", &C::fill).omit_absent().defaulted(),
      json::member("plotLayout", &C::plotLayout).omit_absent().defaulted(),
  };
};

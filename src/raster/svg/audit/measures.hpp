#pragma once
// The measures of one SVG element that the audit's budgets use: outline
// size of path data, ellipses and rounded corners, and the length readers.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"
#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

struct SvgPathMeasure {
  double segments = 0;
  double subpaths = 0;
  double curves = 0;
  double length = 0;  // control polygon length of the curves
  double extent = 0;  // largest |x| + |y| over the curves' points
  double arc_segments = 0;
};

// Pixels per unit of a length unit; em, ex and % have none (nothing).
std::optional<double> svg_unit_factor(std::uint8_t unit);

// Measures path data segment by segment, as the path reader yields them.
class SvgPathMeasurer {
 public:
  // False once the data is over budget; later segments are not looked at.
  bool add(const PathSegment& seg);
  std::expected<SvgPathMeasure, SvgReason> finish() const;

 private:
  SvgPathMeasure m_;
  double cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0, lx_ = 0, ly_ = 0, q_ = 0;
  bool was_cubic_ = false, was_quad_ = false, was_close_ = false, over_ = false;
};

std::expected<SvgPathMeasure, SvgReason> measure_svg_path_data(std::string_view text);

// Path data as the rewrite wrote and measured it: its place in the new text
// and its measure.
struct SvgWrittenPath {
  std::size_t offset = 0, bytes = 0;
  std::expected<SvgPathMeasure, SvgReason> measure;
};

// The rewrite's measures, taken in document order by the audit of the new
// text in place of reading the same data again. A measure is taken only for
// a value that is byte for byte the data it was taken of; after the first
// value that is not, none is.
class SvgKnownPathMeasures {
 public:
  SvgKnownPathMeasures() = default;
  SvgKnownPathMeasures(std::string_view text, std::span<const SvgWrittenPath> paths) : text_(text), paths_(paths) {}
  const std::expected<SvgPathMeasure, SvgReason>* take(std::string_view value);

 private:
  std::string_view text_;
  std::span<const SvgWrittenPath> paths_;
  std::size_t next_ = 0;
};

SvgReason estimate_svg_ellipse_cost(SvgPathMeasure& m, double a, double b, double c);
// The largest length of the attributes of that local name (no namespace or
// SVG) that read as one length; nothing when none does.
std::expected<std::optional<double>, SvgReason> read_svg_attribute_length(const XmlDocument& doc, std::uint32_t element,
                                                                          std::string_view local);
std::expected<double, SvgReason> sum_svg_rect_extent(const XmlDocument& doc, std::uint32_t element);
// A stroke width in pixels; a value that does not read is 0.
std::expected<double, SvgReason> read_svg_stroke_width(std::string_view value);
// The byte length of a dash list once no entry is in em or ex.
std::expected<std::uint64_t, SvgReason> measure_svg_dash_list(std::string_view value);
// The outline measure of an element by its local name.
// Path data comes from `known` where it holds it.
std::expected<SvgPathMeasure, SvgReason> measure_svg_element_outline(const XmlDocument& doc, std::uint32_t element,
                                                                     SvgKnownPathMeasures* known = nullptr);

}  // namespace velmora::raster::svg

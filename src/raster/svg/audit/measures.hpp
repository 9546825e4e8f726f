#pragma once
// The measures of one SVG element that the audit's budgets use: outline
// size of path data, ellipses and rounded corners, and the length readers.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"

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

std::expected<SvgPathMeasure, SvgReason> measure_svg_path_data(std::string_view text);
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
std::expected<SvgPathMeasure, SvgReason> measure_svg_element_outline(const XmlDocument& doc, std::uint32_t element);

}  // namespace velmora::raster::svg

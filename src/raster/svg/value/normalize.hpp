#pragma once
// Values and declaration blocks rewritten into one canonical text form, with
// references checked against the document's id index.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "raster/svg/reason.hpp"
#include "raster/svg/reference/references.hpp"

namespace velmora::raster::svg {

enum class SvgValueKind : std::uint8_t {
  length,
  number,
  paint,
  color,
  stop_color,
  reference,
  keyword,
  transform,
  dash_list,
  paint_order,
  view_box,
  aspect_ratio,
  font_size,
  path_data,
  points,
};

// The kind of a kept presentation property, by exact name; nothing for a
// property that is not kept.
std::optional<SvgValueKind> svg_property_kind(std::string_view name);
// Appends the canonical form of `value`; `name` is the reference kind of any
// reference it holds. A value that does not read is written "x" (or the part
// that read, for lists and path data).
SvgReason normalize_svg_value(SvgValueKind kind, std::string_view name, std::string_view value, std::string& out,
                              const SvgReferenceIndex& index);
// Appends the kept declarations of a block as "name:value" joined by ";".
// `cost` is the running declaration cost of one rewrite.
SvgReason sanitize_svg_declarations(std::string_view text, std::string& out, const SvgReferenceIndex& index,
                                    std::uint64_t& cost);

}  // namespace velmora::raster::svg

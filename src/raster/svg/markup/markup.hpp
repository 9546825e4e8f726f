#pragma once
// The markup check that runs on raw SVG text before any parse.
#include <string_view>

#include "raster/svg/reason.hpp"

namespace velmora::raster::svg {

inline constexpr std::size_t kSvgMaxMarkupBytes = 131072;  // "<" bytes and "=" bytes each
inline constexpr std::size_t kSvgMaxNesting = 64;
inline constexpr std::size_t kSvgMaxTagAttributes = 64;
inline constexpr std::size_t kSvgMaxNamespaces = 64;

// Refuses texts with too much markup (1), declarations (2), nesting deeper
// than 64 elements (3) or malformed markup (5); ok otherwise. Text between
// tags is not looked at.
SvgReason check_svg_markup(std::string_view text);

}  // namespace velmora::raster::svg

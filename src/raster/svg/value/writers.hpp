#pragma once
// The canonical text forms of SVG values.
#include <cstdint>
#include <string>
#include <string_view>

#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

// Whole values below 1e15 as integers; others from 1e-5 up to 1e16 as the
// shortest round-trip decimal; the rest (and negative zero) in exponent form.
void write_svg_number(std::string& out, double x);
void write_svg_length(std::string& out, double number, LengthUnit unit);
// The command letter (lower case when relative) and the values, spaced.
void write_svg_path_segment(std::string& out, const PathSegment& seg);
// "#rrggbb", with "aa" appended when alpha is not 255.
void write_svg_color(std::string& out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// 1 to 32 ASCII letters and "-" as is; anything else "x".
void write_svg_keyword(std::string& out, std::string_view text);
// Tab, line feed and carriage return as numeric references; quote,
// ampersand, "<" and ">" as entity references.
void escape_svg_text(std::string& out, std::string_view text);

}  // namespace velmora::raster::svg

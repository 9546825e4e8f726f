#pragma once
// PNG output: 8-bit RGBA with straight alpha, chunks IHDR, IDAT, IEND and
// nothing else, rows filtered by a per-row choice and deflated in one pass
// by the writer in deflate.hpp.
#include <cairo.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "raster/error.hpp"

namespace velmora::raster {

// Encodes an ARGB32 canvas. The canvas is consumed: rows are
// un-premultiplied and reordered to R, G, B, A in place (a row equal to the
// one above may be left as it was), so its pixels mean nothing afterwards.
std::expected<std::vector<std::uint8_t>, RasterError> encode_png(cairo_surface_t* canvas);

// The un-premultiplied form of one colour byte: the integer part of
// c / (a / 255) + 0.5 in double precision, held within 0..255.
std::uint8_t unpremultiply_channel(std::uint8_t c, std::uint8_t a);

}  // namespace velmora::raster

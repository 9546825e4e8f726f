#pragma once
// Byte arithmetic shared by masks, shadows and pictures, and the canvas the
// rasteriser paints: a cairo ARGB32 image surface (premultiplied, one 32-bit
// word a pixel, alpha in the top byte).
#include <cairo.h>

#include <cstdint>
#include <memory>

namespace velmora::raster {

// x * y / 255 rounded to nearest, exact for bytes.
constexpr std::uint8_t mul_div255(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t t = x * y + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// A colour byte of a straight pixel premultiplied by its alpha.
constexpr std::uint8_t premultiply_channel(std::uint8_t c, std::uint8_t a) { return a == 255 ? c : mul_div255(c, a); }

// A half away from zero rounding of a non-negative double, held within
// 0..255.
std::uint8_t round_byte(double v);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

struct PatternDeleter {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// A zeroed image surface of the format, or null when cairo cannot make one.
Surface make_surface(cairo_format_t format, int width, int height);

// An image surface whose pixels are left as the allocator gives them, for a
// caller that writes every pixel before reading any; null when it cannot be
// made.
Surface make_unfilled_surface(cairo_format_t format, int width, int height);

// The pixel words of an ARGB32 surface.
inline std::uint32_t* argb_row(cairo_surface_t* surface, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                          static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}
inline std::uint8_t* a8_row(cairo_surface_t* surface, int y) {
  return cairo_image_surface_get_data(surface) +
         static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
}

constexpr std::uint32_t pack_argb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace velmora::raster

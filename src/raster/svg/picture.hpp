#pragma once
// SVG pictures: recognition, the chain of checks from bytes to an audited
// render tree, the choice of render size by cost estimate, and the drawing.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "raster/svg/reason.hpp"
#include "raster/svg/render/tree.hpp"

namespace velmora::raster::svg {

inline constexpr std::size_t kSvgMaxBytes = 4194304;
inline constexpr std::uint32_t kSvgMaxRenderSide = 8191;
inline constexpr double kSvgStrokeBudget = 786432;

struct SvgRenderSize {
  std::uint32_t width = 0, height = 0;
  std::uint64_t pixels = 0;
};

struct PreparedSvg {
  SvgRenderTree tree;  // its width and height are the document size
  SvgRenderSize size;
};

struct SvgPixels {
  std::vector<std::uint8_t> rgba;  // straight RGBA8, rows top to bottom
  std::uint32_t width = 0, height = 0;
};

// Whether the bytes are to be treated as SVG: after an optional byte order
// mark and blanks the first byte is "<", and "<svg" occurs within the first
// 1,024 bytes.
bool sniff_svg(std::span<const std::uint8_t> bytes);
bool sniff_svg(std::string_view bytes);

// The checks, rewrite, audit, tree build and size choice; a reason code for
// every refusal.
std::expected<PreparedSvg, SvgReason> render_svg_picture(std::string_view bytes, std::uint64_t pixel_allowance);
std::expected<SvgRenderSize, SvgReason> choose_svg_render_size(const SvgRenderTree& tree,
                                                               std::uint64_t pixel_allowance);
// The tree drawn at the render size, as straight RGBA8; reason 6 or 13.
std::expected<SvgPixels, SvgReason> rasterize_svg_tree(const PreparedSvg& prepared);

// Premultiplied to straight alpha in place: a pixel whose colour exceeds
// its alpha, or which is opaque or clear, is left as it is.
inline void unpremultiply_svg_pixel(std::uint8_t* rgba) {
  const std::uint8_t a = rgba[3];
  if (a == 255 || a == 0 || rgba[0] > a || rgba[1] > a || rgba[2] > a) return;
  const double scale = a / 255.0;
  for (int c = 0; c < 3; ++c)
    rgba[c] = static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, rgba[c] / scale + 0.5)));
}
void unpremultiply_svg_pixels(std::span<std::uint8_t> rgba);

}  // namespace velmora::raster::svg

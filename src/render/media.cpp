#include "render/media.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::render {

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }

std::optional<float> png_dpi(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  std::size_t at = 8;
  while (at <= n && n - at >= 8) {
    const std::uint32_t length = be32(b, at);
    const bool phys = b[at + 4] == 'p' && b[at + 5] == 'H' && b[at + 6] == 'Y' && b[at + 7] == 's';
    if (phys && length >= 9 && n - (at + 8) >= 9) {
      const std::uint32_t per_unit = be32(b, at + 8);
      if (b[at + 16] == 1 && per_unit != 0) return static_cast<float>(per_unit) * 0.0254f;
      return std::nullopt;
    }
    const std::uint64_t next = std::uint64_t{at} + 12 + length;
    if (next > n) break;
    at = static_cast<std::size_t>(next);
  }
  return std::nullopt;
}

std::optional<float> jpeg_dpi(std::span<const std::uint8_t> b) {
  const std::size_t n = b.size();
  std::size_t at = 2;
  while (at <= n && n - at >= 4) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint32_t length = be16(b, at + 2);
    if (b[at + 1] == 0xE0 && length > 13 && n - at >= 2 + std::size_t{length}) {
      const std::uint8_t units = b[at + 11];
      const std::uint32_t density = be16(b, at + 12);
      if (density == 0) return std::nullopt;
      if (units == 1) return static_cast<float>(density);
      if (units == 2) return static_cast<float>(density) * 2.54f;
      return std::nullopt;
    }
    at += 2 + std::size_t{length};
  }
  return std::nullopt;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

std::optional<float> image_dpi(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return png_dpi(bytes);
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return jpeg_dpi(bytes);
  return std::nullopt;
}

float tile_factor(std::optional<float> dpi) {
  if (dpi && std::isfinite(*dpi) && *dpi > 1) return 96.0f / *dpi;
  return 1;
}

ImageCrop clamped_crop(const pptx::model::PictureCrop& crop) {
  ImageCrop c{clamp01(static_cast<float>(crop.left) / 100000.0f), clamp01(static_cast<float>(crop.top) / 100000.0f),
              clamp01(static_cast<float>(crop.right) / 100000.0f),
              clamp01(static_cast<float>(crop.bottom) / 100000.0f)};
  if (1 - c.left <= c.right || 1 - c.top <= c.bottom) return ImageCrop{};
  return c;
}

ImageCrop picture_crop(const pptx::model::PictureFill& fill) {
  const ImageCrop base = clamped_crop(fill.crop);
  // Only negative fill insets (the picture reaching past the fill box) cut.
  auto extension = [](std::int32_t first, std::int32_t second) {
    const float a = static_cast<float>(first) / 100000.0f;
    const float b = static_cast<float>(second) / 100000.0f;
    const float w = 1 - a - b;
    if (!(w > 0)) return std::pair<float, float>{0, 0};
    return std::pair<float, float>{std::max(0.0f, -a) / w, std::max(0.0f, -b) / w};
  };
  const auto [xl, xr] = extension(fill.fillRect.left, fill.fillRect.right);
  const auto [yt, yb] = extension(fill.fillRect.top, fill.fillRect.bottom);
  const float width_left = 1 - base.left - base.right;
  const float height_left = 1 - base.top - base.bottom;
  const ImageCrop c{base.left + width_left * xl, base.top + height_left * yt, base.right + width_left * xr,
                    base.bottom + height_left * yb};
  if (1 - c.left - c.right > 0 && 1 - c.top - c.bottom > 0) return c;
  return base;
}

}  // namespace velmora::render

#pragma once
// Raster picture decoding: format recognition from the leading bytes, the
// dimensions before any pixel is decoded, the recorded orientation, and
// straight RGBA8 output.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::raster {

enum class ImageFormat : std::uint8_t { png, jpeg, gif, webp, tiff, bmp };

std::optional<ImageFormat> sniff_image(std::span<const std::uint8_t> bytes);

// The size a decoder reports before decoding, and the bytes it will output.
struct ImageHeader {
  std::uint32_t width = 0, height = 0;
  std::uint64_t output_bytes = 0;
};

std::optional<ImageHeader> read_image_header(ImageFormat format, std::span<const std::uint8_t> bytes);

struct DecodedImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// Decodes and turns the picture upright by its recorded orientation.
std::optional<DecodedImage> decode_image(ImageFormat format, std::span<const std::uint8_t> bytes);

// The largest allocation any decoder may make.
inline constexpr std::uint64_t decoder_allocation_limit = 536'870'912;

// The orientation (1..8) of an EXIF block (a TIFF structure, with or without
// the "Exif\0\0" prefix); 1 when absent or unreadable.
int exif_orientation(std::span<const std::uint8_t> exif);

// Turns an image by an EXIF orientation; 2..8 flip and rotate, 5..8 swap
// width and height.
DecodedImage apply_orientation(DecodedImage image, int orientation);

}  // namespace velmora::raster

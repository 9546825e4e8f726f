#include "raster/png/encode.hpp"

#include <libdeflate.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "raster/pixels.hpp"
#include "raster/png/deflate.hpp"
#include "raster/png/row_filter.hpp"

namespace velmora::raster {
namespace {

// Every (alpha, colour) pair, so the per-pixel pass is three look-ups.
struct UnpremultiplyTable {
  std::array<std::array<std::uint8_t, 256>, 256> values{};
  UnpremultiplyTable() {
    for (int a = 1; a < 255; ++a) {
      for (int c = 0; c < 256; ++c) {
        const double v = static_cast<double>(c) / (a / 255.0) + 0.5;
        values[a][c] = v >= 255.0 ? 255 : static_cast<std::uint8_t>(v);
      }
    }
  }
};

const UnpremultiplyTable& unpremultiply_table() {
  static const UnpremultiplyTable table;
  return table;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t length) {
  put_u32(out, static_cast<std::uint32_t>(length));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (length > 0) out.insert(out.end(), data, data + length);
  put_u32(out, libdeflate_crc32(0, out.data() + start, length + 4));
}

// Un-premultiplies a row of ARGB words in place, writing the bytes R, G, B,
// A over each word. Runs of opaque pixels only swap two bytes, eight words
// at a time.
void straighten_row(std::uint32_t* row, std::size_t width) {
  static_assert(std::endian::native == std::endian::little);
  const auto& table = unpremultiply_table();
  auto opaque = [](std::uint32_t p) { return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16); };
  auto straight = [&](std::uint32_t p) -> std::uint32_t {
    const std::uint32_t a = p >> 24;
    if (a == 255) return opaque(p);
    if (a == 0) return 0;
    const auto& values = table.values[a];
    return (a << 24) | static_cast<std::uint32_t>(values[p & 0xffu]) << 16 |
           static_cast<std::uint32_t>(values[(p >> 8) & 0xffu]) << 8 | values[(p >> 16) & 0xffu];
  };
  std::size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    std::uint32_t all = 0xffffffffu;
    for (std::size_t k = 0; k < 8; ++k) all &= row[x + k];
    if ((all >> 24) == 255) {
      for (std::size_t k = 0; k < 8; ++k) row[x + k] = opaque(row[x + k]);
    } else {
      for (std::size_t k = 0; k < 8; ++k) row[x + k] = straight(row[x + k]);
    }
  }
  for (; x < width; ++x) row[x] = straight(row[x]);
}

}  // namespace

std::uint8_t unpremultiply_channel(std::uint8_t c, std::uint8_t a) {
  if (a == 255) return c;
  if (a == 0) return 0;
  return unpremultiply_table().values[a][c];
}

std::expected<std::vector<std::uint8_t>, RasterError> encode_png(cairo_surface_t* canvas) {
  const int width = cairo_image_surface_get_width(canvas);
  const int height = cairo_image_surface_get_height(canvas);
  if (width <= 0 || height <= 0 || cairo_image_surface_get_format(canvas) != CAIRO_FORMAT_ARGB32) {
    return raster_failure(RasterErrorKind::Encode, "png encoding error: invalid image size");
  }
  cairo_surface_flush(canvas);
  const std::size_t row_bytes = 4 * static_cast<std::size_t>(width);
  const std::size_t filtered_size = (row_bytes + 1) * static_cast<std::size_t>(height);
  const auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(filtered_size);
  const std::vector<std::uint8_t> zeros(row_bytes, 0);
  // Rows are compared before they are un-premultiplied: a row equal to the
  // one above filters Up to zeros and is left as it is, and the prior row
  // stays the last one rewritten. Each other row is rewritten just before
  // it is filtered, while it is in cache.
  const std::uint8_t* prior = zeros.data();
  bool same_as_prior = false;
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = argb_row(canvas, y);
    const bool next_same = y + 1 < height && std::memcmp(argb_row(canvas, y + 1), row, row_bytes) == 0;
    std::uint8_t* out = filtered.get() + static_cast<std::size_t>(y) * (row_bytes + 1);
    if (same_as_prior) {
      out[0] = kUp;
      std::memset(out + 1, 0, row_bytes);
    } else {
      straighten_row(row, static_cast<std::size_t>(width));
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
      out[0] = filter_row(bytes, prior, row_bytes, out + 1);
      prior = bytes;
    }
    same_as_prior = next_same;
  }
  cairo_surface_mark_dirty(canvas);

  const std::vector<std::uint8_t> stream = zlib_compress({filtered.get(), filtered_size}, row_bytes + 1);
  const std::size_t stream_size = stream.size();
  if (stream_size > 2'147'483'647u)
    return raster_failure(RasterErrorKind::Encode, "png encoding error: image too large");

  std::vector<std::uint8_t> png;
  png.reserve(stream_size + 64);
  static constexpr std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  png.insert(png.end(), signature, signature + 8);
  std::uint8_t header[13];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
    header[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
  }
  header[8] = 8;   // bit depth
  header[9] = 6;   // colour type: RGB with alpha
  header[10] = 0;  // compression
  header[11] = 0;  // filter method
  header[12] = 0;  // no interlace
  put_chunk(png, "IHDR", header, sizeof header);
  put_chunk(png, "IDAT", stream.data(), stream_size);
  put_chunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace velmora::raster

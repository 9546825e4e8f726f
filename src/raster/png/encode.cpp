#include "raster/png/encode.hpp"

#include <libdeflate.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "raster/pixels.hpp"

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

// A filtered byte read as signed 8-bit, by its absolute value.
inline std::uint32_t cost(std::uint8_t v) {
  const int s = static_cast<std::int8_t>(v);
  return static_cast<std::uint32_t>(s < 0 ? -s : s);
}

// Branch-free, so the row loops vectorise.
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int pa = std::abs(b - c);          // |p - a| with p = a + b - c
  const int pb = std::abs(a - c);          // |p - b|
  const int pc = std::abs(a + b - c - c);  // |p - c|
  const std::uint8_t bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

enum Filter : std::uint8_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Predictor from the byte to the left, the byte above and the byte above
// the left one.
template <Filter filter>
inline std::uint8_t predict(std::uint8_t left, std::uint8_t up, std::uint8_t up_left) {
  if constexpr (filter == kSub) return left;
  if constexpr (filter == kUp) return up;
  if constexpr (filter == kAverage) return static_cast<std::uint8_t>((left + up) >> 1);
  if constexpr (filter == kPaeth) return paeth(left, up, up_left);
}

// Calls visit(i, filtered byte) for every byte of the row; the first pixel
// has nothing to its left.
template <Filter filter, typename Visit>
inline void filter_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, Visit&& visit) {
  const std::size_t head = n < 4 ? n : 4;
  for (std::size_t i = 0; i < head; ++i) visit(i, static_cast<std::uint8_t>(row[i] - predict<filter>(0, prior[i], 0)));
  for (std::size_t i = head; i < n; ++i) {
    visit(i, static_cast<std::uint8_t>(row[i] - predict<filter>(row[i - 4], prior[i], prior[i - 4])));
  }
}

template <Filter filter>
std::uint64_t filter_cost(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  std::uint32_t sum = 0;  // at most 128 a byte; cairo rows hold at most 131,068 bytes
  filter_row<filter>(row, prior, n, [&](std::size_t, std::uint8_t v) { sum += cost(v); });
  return sum;
}

template <Filter filter>
void apply_filter(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  filter_row<filter>(row, prior, n, [&](std::size_t i, std::uint8_t v) { out[i] = v; });
}

void apply_filter(Filter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  switch (filter) {
    case kSub:
      return apply_filter<kSub>(row, prior, n, out);
    case kUp:
      return apply_filter<kUp>(row, prior, n, out);
    case kAverage:
      return apply_filter<kAverage>(row, prior, n, out);
    case kPaeth:
      return apply_filter<kPaeth>(row, prior, n, out);
  }
}

// Up, Sub, Average, Paeth in that order; the smallest sum wins, a later
// filter winning a tie, and a zero sum is taken at once.
Filter choose_filter(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  // A row equal to the one above filters Up to zeros.
  if (std::memcmp(row, prior, n) == 0) return kUp;
  Filter best = kUp;
  std::uint64_t best_cost = filter_cost<kUp>(row, prior, n);
  if (best_cost == 0) return kUp;
  auto consider = [&](Filter filter, std::uint64_t c) {
    if (c <= best_cost) {
      best = filter;
      best_cost = c;
    }
    return c == 0;
  };
  if (consider(kSub, filter_cost<kSub>(row, prior, n))) return kSub;
  if (consider(kAverage, filter_cost<kAverage>(row, prior, n))) return kAverage;
  consider(kPaeth, filter_cost<kPaeth>(row, prior, n));
  return best;
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::uint8_t unpremultiply_channel(std::uint8_t c, std::uint8_t a) {
  if (a == 255) return c;
  if (a == 0) return 0;
  return unpremultiply_table().values[a][c];
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(cairo_surface_t* canvas) {
  const int width = cairo_image_surface_get_width(canvas);
  const int height = cairo_image_surface_get_height(canvas);
  if (width <= 0 || height <= 0 || cairo_image_surface_get_format(canvas) != CAIRO_FORMAT_ARGB32) {
    return std::unexpected("png encoding error: invalid image size");
  }
  cairo_surface_flush(canvas);
  const auto& table = unpremultiply_table();
  // Un-premultiply in place, writing the bytes R, G, B, A over each word.
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = argb_row(canvas, y);
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint8_t a = static_cast<std::uint8_t>(p >> 24);
      std::uint8_t r = static_cast<std::uint8_t>(p >> 16), g = static_cast<std::uint8_t>(p >> 8),
                   b = static_cast<std::uint8_t>(p);
      if (a == 0) {
        r = g = b = 0;
      } else if (a != 255) {
        r = table.values[a][r];
        g = table.values[a][g];
        b = table.values[a][b];
      }
      std::uint8_t* px = bytes + 4 * static_cast<std::size_t>(x);
      px[0] = r;
      px[1] = g;
      px[2] = b;
      px[3] = a;
    }
  }
  cairo_surface_mark_dirty(canvas);

  const std::size_t row_bytes = 4 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t> filtered((row_bytes + 1) * static_cast<std::size_t>(height));
  const std::vector<std::uint8_t> zeros(row_bytes, 0);
  const std::uint8_t* prior = zeros.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = reinterpret_cast<const std::uint8_t*>(argb_row(canvas, y));
    std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y) * (row_bytes + 1);
    const Filter filter = choose_filter(row, prior, row_bytes);
    out[0] = filter;
    apply_filter(filter, row, prior, row_bytes, out + 1);
    prior = row;
  }

  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(1));
  if (!compressor) return std::unexpected("png encoding error: out of memory");
  std::vector<std::uint8_t> stream(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
  const std::size_t stream_size =
      libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), stream.data(), stream.size());
  if (stream_size == 0 || stream_size > 2'147'483'647u) return std::unexpected("png encoding error: image too large");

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

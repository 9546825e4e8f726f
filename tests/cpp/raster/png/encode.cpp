#include "raster/png/encode.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster/pixels.hpp"

namespace velmora::raster {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A canvas from premultiplied (r, g, b, a) quadruples, row by row.
Surface canvas_of(int width, int height, const Bytes& rgba) {
  Surface surface = make_surface(CAIRO_FORMAT_ARGB32, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
      argb_row(surface.get(), y)[x] = pack_argb(p[0], p[1], p[2], p[3]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

Bytes encode(int width, int height, const Bytes& rgba) {
  Surface canvas = canvas_of(width, height, rgba);
  auto png = encode_png(canvas.get());
  EXPECT_TRUE(png);
  return png ? *png : Bytes{};
}

// libpng's reading of the file as straight RGBA.
Bytes decode_with_libpng(const Bytes& png, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

struct Chunk {
  std::string type;
  Bytes data;
};

std::vector<Chunk> chunks_of(const Bytes& png) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

Bytes inflate_idat(const Bytes& png, std::size_t expected_size) {
  Bytes out(expected_size);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  const Bytes idat = chunks_of(png).at(1).data;
  const auto result = libdeflate_zlib_decompress(d, idat.data(), idat.size(), out.data(), out.size(), nullptr);
  libdeflate_free_decompressor(d);
  EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
  return out;
}

TEST(EncodePng, StraightPixelsComeBackExactly) {
  struct Case {
    const char* name;
    Bytes premultiplied, straight;
  };
  const Case cases[] = {
      {"transparent", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"opaque", {10, 20, 30, 255}, {10, 20, 30, 255}},
      {"half alpha", {64, 0, 0, 128}, {128, 0, 0, 128}},
      {"low alpha", {1, 2, 3, 3}, {85, 170, 255, 3}},
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    EXPECT_EQ(decode_with_libpng(encode(1, 1, c.premultiplied), width, height), c.straight) << c.name;
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
  }
}

TEST(EncodePng, RandomCanvasRoundTripsThroughLibpng) {
  const int width = 37, height = 23;
  std::mt19937 random(7);
  Bytes premultiplied(4 * width * height), straight(premultiplied.size());
  for (std::size_t i = 0; i < premultiplied.size(); i += 4) {
    const std::uint8_t a = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random() % 256);
    for (int c = 0; c < 3; ++c) {
      premultiplied[i + c] = static_cast<std::uint8_t>(a == 0 ? 0 : random() % (a + 1u));
      straight[i + c] = unpremultiply_channel(premultiplied[i + c], a);
    }
    premultiplied[i + 3] = straight[i + 3] = a;
  }
  int w = 0, h = 0;
  EXPECT_EQ(decode_with_libpng(encode(width, height, premultiplied), w, h), straight);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
}

TEST(EncodePng, ChunksAreExactlyHeaderDataEnd) {
  const Bytes png = encode(2, 1, {1, 2, 3, 255, 4, 5, 6, 255});
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{137, 80, 78, 71, 13, 10, 26, 10}));
  const auto chunks = chunks_of(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 8, 6, 0, 0, 0}));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());
  EXPECT_EQ(encode(2, 1, {1, 2, 3, 255, 4, 5, 6, 255}), png);
}

TEST(EncodePng, FilterChoicePerRow) {
  // Three identical rows: every row after the first filters Up. The first row
  // of a flat colour costs least with Sub and Paeth alike (zero after the
  // first pixel); Paeth, the later, takes the tie.
  Bytes flat;
  for (int i = 0; i < 4 * 3; ++i) flat.insert(flat.end(), {50, 100, 150, 255});
  const Bytes rows = inflate_idat(encode(4, 3, flat), 3 * (1 + 16));
  EXPECT_EQ(rows[0], 4);
  EXPECT_EQ(rows[17], 2);
  EXPECT_EQ(rows[34], 2);
  // A single transparent pixel: filter byte and the pixel 0, 0, 0, 0.
  EXPECT_EQ(inflate_idat(encode(1, 1, {0, 0, 0, 0}), 5), (Bytes{2, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace velmora::raster

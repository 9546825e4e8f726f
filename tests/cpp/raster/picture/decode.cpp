#include "raster/picture/decode.hpp"

#include <gtest/gtest.h>

#include "raster/picture/fixtures.hpp"

namespace velmora::raster {
namespace {

using test::Bytes;

void put_le(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A BMP with a 40-byte header; `rows` holds the stored rows, padding
// included, in file order.
Bytes bmp(std::int32_t width, std::int32_t height, int bits, const Bytes& palette, const Bytes& rows) {
  Bytes out = {'B', 'M'};
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size());
  put_le(out, offset + static_cast<std::uint32_t>(rows.size()), 4);
  put_le(out, 0, 4);
  put_le(out, offset, 4);
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(width), 4);
  put_le(out, static_cast<std::uint32_t>(height), 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(bits), 2);
  for (int i = 0; i < 6; ++i) put_le(out, 0, 4);
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

std::optional<DecodedImage> decode(const Bytes& bytes) {
  const auto format = sniff_image(bytes);
  if (!format) return std::nullopt;
  return decode_image(*format, bytes);
}

TEST(DecodeImage, LosslessFormatsGiveTheExactPixels) {
  const test::Picture picture = test::two_colour(4, 3, {255, 0, 0, 255}, {0, 0, 255, 128});
  struct Case {
    const char* name;
    Bytes bytes;
    ImageFormat format;
  };
  const Case cases[] = {
      {"png", test::png_of(picture), ImageFormat::png},
      {"webp", test::webp_of(picture), ImageFormat::webp},
      {"tiff", test::tiff_of(picture), ImageFormat::tiff},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sniff_image(c.bytes), c.format) << c.name;
    const auto header = read_image_header(c.format, c.bytes);
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(header->width, 4u);
    EXPECT_EQ(header->height, 3u);
    EXPECT_EQ(header->output_bytes, 48u);
    const auto image = decode(c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->rgba, picture.rgba) << c.name;
  }
}

TEST(DecodeImage, GifFirstFrameWithTransparency) {
  const Bytes gif = test::gif_of(3, 2, {0, 1, 2, 2, 1, 0}, {10, 20, 30}, {40, 50, 60});
  EXPECT_EQ(sniff_image(gif), ImageFormat::gif);
  const auto image = decode(gif);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->rgba,
            (Bytes{0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 255, 0, 0, 0, 0}));
}

TEST(DecodeImage, Bmp) {
  // 2 x 2, 24 bits, bottom row first, rows padded to 8 bytes.
  const Bytes rgb = bmp(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
  EXPECT_EQ(sniff_image(rgb), ImageFormat::bmp);
  EXPECT_EQ(decode(rgb)->rgba, (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
  // Top-down one-bit palette picture: 0b10 per row.
  const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
  const Bytes mono = bmp(2, -2, 1, palette, {0x80, 0, 0, 0, 0x40, 0, 0, 0});
  EXPECT_EQ(decode(mono)->rgba, (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}));
  // Refused: pixel data cut short, an unknown bit depth, run-length
  // compression, zero width.
  Bytes truncated = rgb;
  truncated.resize(truncated.size() - 1);
  Bytes compressed = rgb;
  compressed[30] = 1;
  for (const Bytes& bad : {truncated, bmp(2, 2, 7, {}, Bytes(16)), compressed, bmp(0, 2, 24, {}, {})}) {
    EXPECT_FALSE(decode(bad));
  }
}

TEST(DecodeImage, ExifOrientationTurnsJpegUpright) {
  // 8 x 4, left half red, right half blue, stored with orientation 6
  // (shown turned a quarter clockwise): upright it is 4 x 8, red on top.
  const Bytes jpeg = test::jpeg_of(test::two_colour(8, 4, {255, 0, 0, 255}, {0, 0, 255, 255}), 6);
  const auto header = read_image_header(ImageFormat::jpeg, jpeg);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 8u);
  const auto image = decode(jpeg);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 4u);
  EXPECT_EQ(image->height, 8u);
  EXPECT_GT(image->rgba[0], 200);           // top row red
  EXPECT_GT(image->rgba[4 * 28 + 2], 200);  // bottom row blue
}

TEST(Orientation, EveryTurnAndFlip) {
  // A 2 x 1 picture: pixels A, B.
  const DecodedImage ab{2, 1, {1, 1, 1, 1, 2, 2, 2, 2}};
  struct Case {
    int orientation;
    std::uint32_t width;
    Bytes firsts;  // first byte of each pixel
  };
  const Case cases[] = {{1, 2, {1, 2}}, {2, 2, {2, 1}}, {3, 2, {2, 1}}, {4, 2, {1, 2}},
                        {5, 1, {1, 2}}, {6, 1, {1, 2}}, {7, 1, {2, 1}}, {8, 1, {2, 1}}};
  for (const Case& c : cases) {
    const DecodedImage out = apply_orientation(ab, c.orientation);
    EXPECT_EQ(out.width, c.width) << c.orientation;
    EXPECT_EQ((Bytes{out.rgba[0], out.rgba[4]}), c.firsts) << c.orientation;
  }
  EXPECT_EQ(exif_orientation(test::exif_with_orientation(8)), 8);
  EXPECT_EQ(exif_orientation(test::exif_with_orientation(9)), 1);
  const Bytes big_endian = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 3, 0, 0};
  EXPECT_EQ(exif_orientation(big_endian), 3);
  EXPECT_EQ(exif_orientation(Bytes{'I', 'I', 42, 0, 200, 0, 0, 0}), 1);
}

TEST(DecodeImage, UnknownAndBrokenBytes) {
  EXPECT_FALSE(sniff_image(Bytes{'<', 's', 'v', 'g'}));
  Bytes png = test::png_of(test::two_colour(4, 4, {1, 2, 3, 255}, {4, 5, 6, 255}));
  png.resize(png.size() / 2);
  EXPECT_FALSE(decode(png));
  for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::gif, ImageFormat::webp,
                             ImageFormat::tiff, ImageFormat::bmp}) {
    EXPECT_FALSE(read_image_header(format, Bytes{1, 2, 3}));
    EXPECT_FALSE(decode_image(format, Bytes{}));
  }
}

}  // namespace
}  // namespace velmora::raster

#include "render/media.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::render {
namespace {

using MediaBytes = std::vector<std::uint8_t>;

void put32(MediaBytes& b, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG signature followed by the given chunks (type, data); CRCs are not
// checked and are written as zeros.
MediaBytes png(const std::vector<std::pair<std::string, MediaBytes>>& chunks) {
  MediaBytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& [type, data] : chunks) {
    put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), type.begin(), type.end());
    b.insert(b.end(), data.begin(), data.end());
    put32(b, 0);
  }
  return b;
}
MediaBytes phys(std::uint32_t per_unit, std::uint8_t unit) {
  MediaBytes d;
  put32(d, per_unit);
  put32(d, per_unit);
  d.push_back(unit);
  return d;
}
// A JPEG start marker and one APP0 segment with the given units and density.
MediaBytes jpeg(std::uint8_t units, std::uint16_t density) {
  return {0xFF,
          0xD8,
          0xFF,
          0xE0,
          0x00,
          0x10,
          'J',
          'F',
          'I',
          'F',
          0,
          1,
          1,
          units,
          static_cast<std::uint8_t>(density >> 8),
          static_cast<std::uint8_t>(density),
          0,
          1,
          0,
          0};
}

TEST(ImageDpi, ReadsOnlyTheDecidingHeader) {
  MediaBytes short_phys = phys(7000, 1);
  short_phys.pop_back();
  MediaBytes truncated = png({{"pHYs", phys(3780, 1)}});
  truncated.resize(20);
  const std::vector<std::tuple<const char*, MediaBytes, std::optional<float>>> cases = {
      {"pHYs in metres", png({{"IHDR", MediaBytes(13)}, {"pHYs", phys(3780, 1)}}), 96.012f},
      {"pHYs without unit", png({{"pHYs", phys(3780, 0)}}), std::nullopt},
      {"pHYs density 0", png({{"pHYs", phys(0, 1)}}), std::nullopt},
      {"short pHYs skipped", png({{"pHYs", short_phys}, {"pHYs", phys(3780, 1)}}), 96.012f},
      {"no pHYs", png({{"IHDR", MediaBytes(13)}, {"IEND", {}}}), std::nullopt},
      {"truncated chunk", truncated, std::nullopt},
      {"JFIF dots per inch", jpeg(1, 300), 300.0f},
      {"JFIF dots per cm", jpeg(2, 118), 299.72f},
      {"JFIF aspect only", jpeg(0, 72), std::nullopt},
      {"segment without marker", MediaBytes{0xFF, 0xD8, 0x00, 0xE0, 0x00, 0x10}, std::nullopt},
      {"GIF", MediaBytes{'G', 'I', 'F', '8', '9', 'a'}, std::nullopt},
      {"one byte", MediaBytes{0x89}, std::nullopt},
  };
  for (const auto& [name, bytes, expected] : cases) EXPECT_EQ(image_dpi(bytes), expected) << name;
}

TEST(ImageDpi, TileFactorUsesOnlyResolutionsAboveOne) {
  EXPECT_EQ(tile_factor(192.0f), 0.5f);
  EXPECT_EQ(tile_factor(1.0f), 1.0f);
  EXPECT_EQ(tile_factor(std::nullopt), 1.0f);
  EXPECT_EQ(tile_factor(std::numeric_limits<float>::infinity()), 1.0f);
}

TEST(PictureCrop, SourceRectangleClampsAndNegativeFillInsetsExtend) {
  struct Case {
    const char* name;
    pptx::model::PictureCrop crop, fill_rect;
    ImageCrop expected;
  };
  const std::vector<Case> cases = {
      {"left and right", {25000, 0, 25000, 0}, {}, {0.25f, 0, 0.25f, 0}},
      {"nothing left", {60000, 0, 50000, 0}, {}, {}},
      {"negative crop", {-10000, 0, 0, 0}, {}, {}},
      {"fill extends left", {}, {-50000, 0, 0, 0}, {0.33333334f, 0, 0, 0}},
      {"fill box larger than picture", {10000, 0, 0, 0}, {20000, 20000, 20000, 20000}, {0.1f, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    pptx::model::PictureFill fill;
    fill.crop = c.crop;
    fill.fillRect = c.fill_rect;
    EXPECT_EQ(picture_crop(fill), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velmora::render

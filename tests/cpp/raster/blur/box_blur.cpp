#include "raster/blur/box_blur.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::raster {
namespace {

std::uint32_t grey(std::uint32_t v) { return v * 0x01010101u; }

TEST(BoxBlur, OnePassThenSixOnAFiveByOneCanvas) {
  const std::vector<std::uint32_t> source = {0, 0, grey(255), 0, 0};
  std::vector<std::uint32_t> once(5);
  box_blur_pass(source.data(), once.data(), 5, 1, 1);
  EXPECT_EQ(once, (std::vector<std::uint32_t>{0, grey(85), grey(85), grey(85), 0}));

  std::vector<std::uint32_t> pixels = source;
  box_blur(pixels, 5, 1, 1);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{grey(38), grey(57), grey(66), grey(57), grey(38)}));
}

TEST(BoxBlur, RadiusZeroAndFlatImagesStayUnchanged) {
  std::vector<std::uint32_t> pixels = {1, 2, 3, 4, 5, 6};
  box_blur(pixels, 3, 2, 0);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  std::vector<std::uint32_t> flat(7 * 5, 0x80402010u);
  box_blur(flat, 7, 5, 128);
  EXPECT_EQ(flat, std::vector<std::uint32_t>(7 * 5, 0x80402010u));
}

TEST(BoxBlur, ColumnsBlurLikeRows) {
  // A bright pixel in a tall single column spreads as it does along a row.
  std::vector<std::uint32_t> column = {0, 0, grey(255), 0, 0};
  box_blur(column, 1, 5, 1);
  EXPECT_EQ(column, (std::vector<std::uint32_t>{grey(38), grey(57), grey(66), grey(57), grey(38)}));
  // Channels blur independently.
  std::vector<std::uint32_t> row = {0, 0, 0xFF000000u, 0, 0};
  box_blur(row, 5, 1, 1);
  EXPECT_EQ(row[2], 66u << 24);
}

}  // namespace
}  // namespace velmora::raster

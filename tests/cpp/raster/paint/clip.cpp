#include "raster/paint/clip.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/paint/path.hpp"
#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using test::Rgba;

render::DisplayItem chart(float x, float y, float w, float h, std::vector<render::DisplayItem> children) {
  render::ChartItem item;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.primitives = std::move(children);
  return {item};
}

TEST(ClipMasks, NestedMasksMultiply) {
  // The outer chart covers pixel column 5 by half, the inner one row 5 by
  // half: the pixel at (5, 5) shows its child at about a quarter. Moved away
  // from the canvas origin, the masks' own pixels start elsewhere and the
  // picture moves with them.
  for (const int shift : {0, 3}) {
    test::RenderBench bench;
    const float s = static_cast<float>(shift);
    const auto inner = chart(s, s, 20, 5.5f, {test::shape_item(0, 0, 30, 30, "#000")});
    auto out =
        bench.render(test::slide(30, 30, {chart(s, s, 5.5f, 20, {inner})}), 1, {BackgroundMode::Kind::transparent, ""});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->at(shift + 2, shift + 2)[3], 255) << shift;
    EXPECT_NEAR(out->at(shift + 5, shift + 5)[3], 64, 2) << shift;
    EXPECT_NEAR(out->at(shift + 5, shift + 2)[3], 128, 2) << shift;
    EXPECT_EQ(out->at(shift + 8, shift + 2)[3], 0) << shift;
    EXPECT_EQ(out->at(shift + 2, shift + 8)[3], 0) << shift;
    if (shift > 0) {
      EXPECT_EQ(out->at(shift + 2, shift - 1)[3], 0);
      EXPECT_EQ(out->at(shift - 1, shift + 2)[3], 0);
    }
  }
}

TEST(ClipMasks, BoxesThatShowNothing) {
  test::RenderBench bench;
  const auto child = test::shape_item(0, 0, 20, 20, "#000");
  const std::vector<render::DisplayItem> items = {chart(0, 0, -5, 20, {child}), chart(-30, 0, 10, 20, {child}),
                                                  chart(0, 0, std::nanf(""), 20, {child})};
  for (const auto& item : items) {
    auto out = bench.render(test::slide(20, 20, {item}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->at(10, 10), (Rgba{255, 255, 255, 255}));
  }
}

TEST(ClipMasks, ProductRoundsToNearest) {
  const std::uint8_t e[] = {255, 128, 128, 0, 1};
  const std::uint8_t n[] = {77, 128, 255, 255, 128};
  std::uint8_t out[5];
  multiply_coverage(e, n, out, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{77, 64, 128, 0, 1}));
}

TEST(ClipMaskCache, OneEntryReusedOnlyWithoutAnEnclosingClip) {
  Surface canvas = make_surface(CAIRO_FORMAT_ARGB32, 30, 30);
  ClipMaskCache cache;
  const auto commands = test::unit_rect_path();
  const Affine t;
  const ClipRef first = shape_clip(canvas.get(), cache, commands, 2, 2, 10, 10, t, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(shape_clip(canvas.get(), cache, commands, 2, 2, 10, 10, t, nullptr), first);
  const ClipRef other = shape_clip(canvas.get(), cache, commands, 3, 2, 10, 10, t, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(cache.mask, other);
  // Inside an enclosing clip the mask is built each time and not cached.
  const ClipRef nested = shape_clip(canvas.get(), cache, commands, 3, 2, 10, 10, t, other.get());
  EXPECT_NE(nested, other);
  EXPECT_EQ(cache.mask, other);
  // A clip wholly off the canvas shows nothing.
  EXPECT_FALSE(shape_clip(canvas.get(), cache, commands, 40, 2, 10, 10, t, nullptr));
}

}  // namespace
}  // namespace velmora::raster

#include "raster/render.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using test::Rgba;

TEST(CanvasSize, RoundsUpAndHoldsTheLimits) {
  EXPECT_EQ(canvas_size(100.5f, 20, 1)->width, 101);
  EXPECT_EQ(canvas_size(0, 0, 1)->height, 1);
  EXPECT_EQ(canvas_size(1280, 720, 2)->width, 2560);
  for (float width : {16385.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(canvas_size(width, 1, 1).error().message, "invalid pixmap size");
  }
  EXPECT_FALSE(canvas_size(4097, 4097, 1));
}

TEST(RenderSequence, BackgroundModesAndSlideBackground) {
  struct Case {
    const char* name;
    BackgroundMode mode;
    bool slide_background;
    Rgba expected;
  };
  const Case cases[] = {
      {"slide", {BackgroundMode::Kind::slide, ""}, false, {255, 255, 255, 255}},
      {"transparent", {BackgroundMode::Kind::transparent, ""}, false, {0, 0, 0, 0}},
      {"colour", {BackgroundMode::Kind::color, "#ff000080"}, false, {255, 0, 0, 128}},
      {"transparent under an opaque background", {BackgroundMode::Kind::transparent, ""}, true, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    test::RenderBench bench;
    render::DisplayList list = test::slide(4, 3, {});
    if (c.slide_background) list.background = render::SolidPaint{"#0000ff"};
    auto out = bench.render(list, 1, c.mode);
    ASSERT_TRUE(out) << c.name << ": " << out.error();
    EXPECT_EQ(out->at(2, 1), c.expected) << c.name;
  }
  test::RenderBench bench;
  EXPECT_EQ(bench.render(test::slide(4, 3, {}), 1, {BackgroundMode::Kind::color, "#12345"}).error(),
            "bad color: #12345");
}

TEST(RenderSequence, HalfPixelSlideEdge) {
  // A slide 100.5 pixels wide gets 101 columns; the background covers the
  // last one by half and the rest keeps the mode's fill.
  test::RenderBench bench;
  render::DisplayList list = test::slide(100.5f, 2, {});
  list.background = render::SolidPaint{"#000000"};
  auto out = bench.render(list, 1, {BackgroundMode::Kind::transparent, ""});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->width, 101);
  EXPECT_EQ(out->at(99, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_NEAR(out->at(100, 0)[3], 128, 2);
}

TEST(RenderSequence, SlideRectangleOnlyCheckedForABackground) {
  test::RenderBench bench;
  const raster::RenderInputs inputs{std::nullopt, &bench.fonts, &bench.media};
  render::DisplayList list = test::slide(std::numeric_limits<float>::quiet_NaN(), 720, {});
  EXPECT_TRUE(render_display_list(list, 1, {4, 4}, {}, inputs, bench.glyphs, bench.pictures));
  list.background = render::SolidPaint{"#ffffff"};
  EXPECT_EQ(render_display_list(list, 1, {4, 4}, {}, inputs, bench.glyphs, bench.pictures).error().message,
            "invalid rectangle 0,0 NaNx720");
}

TEST(RenderSequence, FirstFailureEndsTheRender) {
  test::RenderBench bench;
  auto out = bench.render(test::slide(10, 10,
                                      {test::shape_item(0, 0, 5, 5, "#000"), test::shape_item(0, 0, 5, 5, "#zz"),
                                       test::shape_item(0, 0, 5, 5, "#nope")}));
  EXPECT_EQ(out.error(), "bad color: #zz");
}

TEST(RenderSequence, SameBytesEveryTime) {
  test::RenderBench bench;
  const auto list = test::slide(30, 20, {test::shape_item(3.3f, 2.2f, 20, 10, "#3366cc80")});
  const raster::RenderInputs inputs{std::nullopt, &bench.fonts, &bench.media};
  auto a = render_display_list(list, 1.5f, *canvas_size(30, 20, 1.5f), {}, inputs, bench.glyphs, bench.pictures);
  auto b = render_display_list(list, 1.5f, *canvas_size(30, 20, 1.5f), {}, inputs, bench.glyphs, bench.pictures);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes, b->bytes);
  EXPECT_EQ(a->width, 45u);
}

}  // namespace
}  // namespace velmora::raster

#include "raster/error.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "raster/png/encode.hpp"
#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

render::DisplayItem run_box(text::FontId font, float font_size_px) {
  text::GlyphRun run;
  run.font_id = font;
  run.font_size_px = font_size_px;
  run.color = "#000000";
  run.glyphs = {{1, 0, 2, 10, 0, 0}};
  text::TextLine line;
  line.baseline = 18;
  line.runs = {std::move(run)};
  render::TextBoxItem box;
  box.w = 30;
  box.h = 30;
  box.lines = {std::move(line)};
  return {std::move(box)};
}

render::DisplayItem shadowed_square() {
  auto item = test::shape_item(5, 5, 10, 10, "#ffffff");
  render::DropShadow shadow;
  shadow.color = "#000000";
  shadow.dx = 1;
  shadow.dy = 1;
  std::get<render::ShapeItem>(item.value).shadow = shadow;
  return item;
}

// Each failure a render can end with keeps the kind that says what failed,
// with the message the host sees, through the whole render call.
TEST(RasterErrors, EveryRenderFailureCarriesItsKind) {
  struct Case {
    const char* name;
    render::DisplayList list;
    std::uint64_t shadow_area_limit;
    RasterError expected;
  };
  render::DisplayList unsized = test::slide(std::numeric_limits<float>::quiet_NaN(), 30, {});
  unsized.background = render::SolidPaint{"#ffffff"};
  render::DisplayList stopless = test::slide(30, 30, {});
  stopless.background = render::GradientPaint{};
  const Case cases[] = {
      {"colour",
       test::slide(30, 30, {test::shape_item(0, 0, 5, 5, "#zz")}),
       default_shadow_area_limit,
       {RasterErrorKind::BadColor, "bad color: #zz"}},
      {"slide rectangle",
       unsized,
       default_shadow_area_limit,
       {RasterErrorKind::InvalidSize, "invalid rectangle 0,0 NaNx30"}},
      {"font",
       test::slide(30, 30, {run_box(9, 20)}),
       default_shadow_area_limit,
       {RasterErrorKind::Font, "unknown FontId for this FontStore"}},
      {"run size",
       test::slide(30, 30, {run_box(9, 0)}),
       default_shadow_area_limit,
       {RasterErrorKind::InvalidItem, "run font size must be finite and positive"}},
      {"gradient", stopless, default_shadow_area_limit, {RasterErrorKind::InvalidItem, "gradient has no stops"}},
      {"shadow area",
       test::slide(30, 30, {shadowed_square()}),
       143,
       {RasterErrorKind::ShadowLimit, "shadows cover more than 143px on one slide"}},
  };
  for (const Case& c : cases) {
    test::RenderBench bench;
    const RenderInputs inputs{std::nullopt, &bench.fonts, &bench.media};
    auto png = render_display_list(c.list, 1, {30, 30}, {}, inputs, bench.glyphs, bench.pictures, c.shadow_area_limit);
    ASSERT_FALSE(png) << c.name;
    EXPECT_EQ(png.error().kind, c.expected.kind) << c.name;
    EXPECT_EQ(png.error().message, c.expected.message) << c.name;
  }
}

TEST(RasterErrors, SizeAndEncodingKinds) {
  const auto canvas = canvas_size(16385, 1, 1);
  ASSERT_FALSE(canvas);
  EXPECT_EQ(canvas.error(), (RasterError{RasterErrorKind::InvalidSize, "invalid pixmap size"}));
  const Surface mask = make_surface(CAIRO_FORMAT_A8, 4, 4);
  const auto png = encode_png(mask.get());
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), (RasterError{RasterErrorKind::Encode, "png encoding error: invalid image size"}));
}

}  // namespace
}  // namespace velmora::raster

#include "raster/paint/shape.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using namespace pptx::model;
using test::Rgba;

render::DisplayItem shadowed(float x, float y, float w, float h, std::optional<std::string> fill,
                             render::DropShadow shadow) {
  auto item = test::shape_item(x, y, w, h, fill.value_or("#000"));
  auto& shape = std::get<render::ShapeItem>(item.value);
  if (!fill) shape.fill.reset();
  shape.shadow = std::move(shadow);
  return item;
}

render::DropShadow shadow_of(std::string color, float dx, float dy, float blur = 0) {
  render::DropShadow s;
  s.color = std::move(color);
  s.dx = dx;
  s.dy = dy;
  s.blur = blur;
  return s;
}

TEST(Shadows, OffsetUnblurredUnderTheShape) {
  test::RenderBench bench;
  auto out = bench.render(test::slide(40, 40, {shadowed(5, 5, 10, 10, "#ff0000", shadow_of("#0000ff", 10, 10))}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at(7, 7), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(out->at(22, 22), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(out->at(12, 12), (Rgba{255, 0, 0, 255}));  // the shape covers its own shadow
  EXPECT_EQ(out->at(30, 30), (Rgba{255, 255, 255, 255}));
}

TEST(Shadows, StrengthFollowsTheFillsAlpha) {
  test::RenderBench bench;
  auto out = bench.render(test::slide(40, 40, {shadowed(0, 0, 10, 10, "#ff000080", shadow_of("#000000", 20, 20))}), 1,
                          {BackgroundMode::Kind::transparent, ""});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at(25, 25), (Rgba{0, 0, 0, 128}));
}

TEST(Shadows, WhichShapesCast) {
  struct Case {
    const char* name;
    render::DisplayItem item;
    Rgba at_shadow_centre, at_shadow_edge;
  };
  const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
  auto stroked = shadowed(0, 0, 10, 10, std::nullopt, shadow_of("#000000", 20, 20));
  std::get<render::ShapeItem>(stroked.value).stroke =
      render::StrokeStyle{"#00ff00", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2, false};
  // A ring wound even-odd casts its shadow without the hole.
  auto ring = shadowed(0, 0, 10, 10, "#00ff00", shadow_of("#000000", 20, 20));
  std::get<render::ShapeItem>(ring.value).path = {
      PathMove{0, 0},     PathLine{1, 0},     PathLine{1, 1},     PathLine{0, 1},     PathClose{},
      PathMove{0.2, 0.2}, PathLine{0.8, 0.2}, PathLine{0.8, 0.8}, PathLine{0.2, 0.8}, PathClose{}};
  std::get<render::ShapeItem>(ring.value).even_odd = true;
  const Case cases[] = {
      {"no fill, no stroke", shadowed(0, 0, 10, 10, std::nullopt, shadow_of("#000000", 20, 20)), white, white},
      {"stroke only casts its outline", stroked, white, black},
      {"even-odd hole filled in the shadow", ring, black, black},
      {"transparent shadow colour", shadowed(0, 0, 10, 10, "#00ff00", shadow_of("#00000000", 20, 20)), white, white},
  };
  for (const Case& c : cases) {
    test::RenderBench bench;
    auto out = bench.render(test::slide(40, 40, {c.item}));
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->at(25, 25), c.at_shadow_centre) << c.name;
    EXPECT_EQ(out->at(20, 25), c.at_shadow_edge) << c.name;
  }
}

TEST(Shadows, BlurSpreadsAndScaleGrowsFromTheCanvasOrigin) {
  test::RenderBench bench;
  auto blurred =
      bench.render(test::slide(60, 60, {shadowed(0, 0, 20, 20, std::string("#fff"), shadow_of("#000", 30, 30, 6))}));
  ASSERT_TRUE(blurred);
  // Radius 3: the edge at x = 30 is soft over several pixels.
  EXPECT_GT(blurred->at(28, 40)[0], 128);
  EXPECT_LT(blurred->at(28, 40)[0], 255);
  EXPECT_LT(blurred->at(32, 40)[0], 128);
  EXPECT_EQ(blurred->at(40, 40), (Rgba{0, 0, 0, 255}));

  auto shadow = shadow_of("#000", 0, 0);
  shadow.scale_x = 2;
  shadow.scale_y = 2;
  auto scaled = bench.render(test::slide(60, 60, {shadowed(10, 10, 10, 10, std::string("#fff"), shadow)}));
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->at(35, 35), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(scaled->at(42, 42), (Rgba{255, 255, 255, 255}));
}

TEST(Shadows, AreaBudgetPerRender) {
  test::RenderBench bench;
  // Each unblurred 10 x 10 shadow costs 12 x 12 pixels with its one-pixel
  // margin on each side.
  const raster::RenderInputs inputs{std::nullopt, &bench.fonts, &bench.media};
  const auto list = test::slide(40, 40,
                                {shadowed(5, 5, 10, 10, "#fff", shadow_of("#000", 1, 1)),
                                 shadowed(5, 5, 10, 10, "#fff", shadow_of("#000", 1, 1))});
  EXPECT_TRUE(render_display_list(list, 1, {40, 40}, {}, inputs, bench.glyphs, bench.pictures, 288));
  EXPECT_EQ(render_display_list(list, 1, {40, 40}, {}, inputs, bench.glyphs, bench.pictures, 287).error().message,
            "shadows cover more than 287px on one slide");
}

TEST(Shadows, BadColourFails) {
  test::RenderBench bench;
  EXPECT_EQ(bench.render(test::slide(10, 10, {shadowed(0, 0, 5, 5, "#fff", shadow_of("#0000", 1, 1))})).has_value(),
            true);
  EXPECT_EQ(bench.render(test::slide(10, 10, {shadowed(0, 0, 5, 5, "#fff", shadow_of("#00000", 1, 1))})).error(),
            "bad color: #00000");
}

TEST(Strokes, Settings) {
  struct Case {
    const char* name;
    render::StrokeStyle style;
    bool drawn;
    cairo_line_join_t join;
    double on, off;
  };
  auto style = [](float width, bool dashed, std::optional<std::string> join = std::nullopt) {
    return render::StrokeStyle{"#000", std::move(join), std::nullopt, std::nullopt, std::nullopt, width, dashed};
  };
  const Case cases[] = {
      {"round", style(1, false, "round"), true, CAIRO_LINE_JOIN_ROUND, 0, 0},
      {"Round is a miter", style(1, false, "Round"), true, CAIRO_LINE_JOIN_MITER, 0, 0},
      {"bevel", style(1, false, "bevel"), true, CAIRO_LINE_JOIN_BEVEL, 0, 0},
      {"dashed thin", style(0.5f, true), true, CAIRO_LINE_JOIN_MITER, 3, 2},
      {"dashed 4", style(4, true), true, CAIRO_LINE_JOIN_MITER, 8, 4},
      {"zero width", style(0, false), false, CAIRO_LINE_JOIN_MITER, 0, 0},
      {"NaN width", style(std::nanf(""), false), false, CAIRO_LINE_JOIN_MITER, 0, 0},
  };
  for (const Case& c : cases) {
    auto built = build_stroke(c.style, 0, 0, 1, 1);
    ASSERT_TRUE(built) << c.name;
    ASSERT_EQ(built->has_value(), c.drawn) << c.name;
    if (!c.drawn) continue;
    EXPECT_EQ((*built)->settings.join, c.join) << c.name;
    EXPECT_EQ((*built)->settings.dash_on, c.on) << c.name;
    EXPECT_EQ((*built)->settings.dash_off, c.off) << c.name;
  }
  // The paint wins over a bad colour; a bad colour at width 0 is never read.
  auto painted = style(1, false);
  painted.color = "#bad";
  painted.paint = render::SolidPaint{"#123"};
  EXPECT_TRUE(build_stroke(painted, 0, 0, 1, 1));
  auto unread = style(0, false);
  unread.color = "nope";
  EXPECT_TRUE(build_stroke(unread, 0, 0, 1, 1));
  unread.width = 1;
  EXPECT_EQ(build_stroke(unread, 0, 0, 1, 1).error().message, "bad color: nope");
}

}  // namespace
}  // namespace velmora::raster

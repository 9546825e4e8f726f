#include "raster/svg/render/build.hpp"

#include <gtest/gtest.h>

#include "raster/svg/picture.hpp"
#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::svg_wrap;

// The first path of the tree in drawing order.
const RenderPath* first_path(const RenderGroup& g) {
  for (const auto& child : g.children) {
    if (const auto* p = std::get_if<std::unique_ptr<RenderPath>>(&child)) return p->get();
    if (const RenderPath* found = first_path(*std::get<std::unique_ptr<RenderGroup>>(child))) return found;
  }
  return nullptr;
}

PreparedSvg prepare(const std::string& inner) {
  auto r = render_svg_picture(svg_wrap(inner, "width='100' height='100'"), 1ull << 40);
  EXPECT_TRUE(r) << inner;
  return r ? std::move(*r) : PreparedSvg{};
}

TEST(SvgBuild, TheCascadeDecidesEachPaint) {
  const std::pair<std::string, Rgba> cases[] = {
      {"<rect width='1' height='1' fill='red' style='fill:blue'/>", {0, 0, 255, 255}},
      {"<style>rect{fill:red} .c{fill:lime} #i{fill:blue}</style><rect class='c' id='i' width='1' height='1'/>",
       {0, 0, 255, 255}},
      {"<style>#i{fill:blue} .c{fill:lime}</style><rect class='c' id='i' width='1' height='1'/>", {0, 0, 255, 255}},
      {"<style>rect{fill:red !important}</style><rect style='fill:blue' width='1' height='1'/>", {255, 0, 0, 255}},
      {"<g fill='red'><rect width='1' height='1'/></g>", {255, 0, 0, 255}},
      {"<g fill='red'><rect fill='inherit' width='1' height='1'/></g>", {255, 0, 0, 255}},
      {"<rect fill='red' fill-opacity='0.5' width='1' height='1'/>", {255, 0, 0, 128}},
      {"<g color='lime'><rect fill='currentColor' width='1' height='1'/></g>", {0, 255, 0, 255}},
      {"<rect fill='url(#none) blue' width='1' height='1'/>", {0, 0, 255, 255}},
      {"<rect width='1' height='1'/>", {0, 0, 0, 255}},
  };
  for (const auto& [inner, color] : cases) {
    PreparedSvg p = prepare(inner);
    const RenderPath* path = first_path(p.tree.root);
    ASSERT_TRUE(path && path->fill) << inner;
    EXPECT_EQ(path->fill->paint.color, color) << inner;
  }
}

TEST(SvgBuild, ViewportsAndReferencesPlaceTheirContent) {
  PreparedSvg p = prepare(
      "<defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol></defs>"
      "<use href='#s' x='5' width='20' height='20'/>");
  const RenderPath* path = first_path(p.tree.root);
  ASSERT_TRUE(path);
  EXPECT_FLOAT_EQ(path->transform.sx, 2);
  EXPECT_FLOAT_EQ(path->transform.tx, 5);
  EXPECT_FLOAT_EQ(path->bbox.right, 25);

  p = prepare(
      "<linearGradient id='a'><stop offset='0'/><stop offset='1' stop-color='red'/></linearGradient>"
      "<linearGradient id='b' href='#a' x2='0.5'/><rect width='10' height='10' fill='url(#b)'/>");
  path = first_path(p.tree.root);
  ASSERT_TRUE(path && path->fill);
  EXPECT_EQ(path->fill->paint.type, PaintType::linear_gradient);
  EXPECT_EQ(path->fill->paint.stops.size(), 2u);
  EXPECT_FLOAT_EQ(path->fill->paint.x2, 0.5f);

  p = prepare("<path d='M0 0 A10 10 0 0 1 20 0' stroke='red' stroke-linejoin='round' stroke-dasharray='1 2 3'/>");
  path = first_path(p.tree.root);
  ASSERT_TRUE(path && path->stroke);
  EXPECT_EQ(path->stroke->join, LineJoin::round);
  EXPECT_EQ(*path->stroke->dashes, (std::vector<float>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(path->data.segments.back().kind, SegmentKind::cubic);
  EXPECT_FLOAT_EQ(path->data.segments.back().x[2], 20);
}

}  // namespace

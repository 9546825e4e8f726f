#include "raster/svg/render/estimate.hpp"

#include <gtest/gtest.h>

namespace {

using namespace velmora::raster::svg;

std::unique_ptr<RenderPath> rect_path(float x0, float y0, float x1, float y1) {
  auto p = std::make_unique<RenderPath>();
  auto point = [&](SegmentKind k, float x, float y) {
    Segment s{k};
    s.x[0] = x, s.y[0] = y;
    p->data.segments.push_back(s);
  };
  point(SegmentKind::move, x0, y0);
  point(SegmentKind::line, x1, y0);
  point(SegmentKind::line, x1, y1);
  point(SegmentKind::line, x0, y1);
  p->data.segments.push_back(Segment{SegmentKind::close});
  p->bbox = p->stroke_bbox = {x0, y0, x1, y1};
  p->fill = RenderFill{};
  return p;
}

std::unique_ptr<RenderGroup> layer(float opacity, Box box) {
  auto g = std::make_unique<RenderGroup>();
  g->opacity = opacity;
  g->layer_bbox = box;
  g->has_layer_bbox = true;
  return g;
}

SvgReason estimate_code(const std::expected<SvgRenderCost, SvgReason>& r) { return r ? SvgReason::ok : r.error(); }

TEST(SvgEstimate, FilledRectanglesCostTheirAreaAndCoverage) {
  SvgRenderTree tree;
  tree.root.children.emplace_back(rect_path(10, 10, 30, 30));
  auto r = estimate_svg_render_cost(tree, 100, 100, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pixels, 10000u);
  // 128 + area 400 + coverage: three lines and the close, inside, weigh 4,
  // so V = 2 x 4 x 4; the mapped length is the perimeter 80.
  EXPECT_EQ(r->cost, 128u + 400u + static_cast<std::uint64_t>(32 * 0.25 + 80 * 4));
}

TEST(SvgEstimate, LayersChargeTheirPixels) {
  SvgRenderTree tree;
  auto g = layer(0.5f, {0, 0, 100, 100});
  g->children.emplace_back(rect_path(0, 0, 1, 1));
  tree.root.children.emplace_back(std::move(g));
  auto plain = estimate_svg_render_cost(tree, 100, 100, nullptr);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixels, 10000u + 11025u);

  auto& clipped = std::get<std::unique_ptr<RenderGroup>>(tree.root.children[0]);
  clipped->clip = std::make_unique<RenderClip>();
  auto with_clip = estimate_svg_render_cost(tree, 100, 100, nullptr);
  ASSERT_TRUE(with_clip);
  EXPECT_EQ(with_clip->pixels, 10000u + 22050u);
  EXPECT_EQ(with_clip->cost - plain->cost, 33075u - 11025u);
}

TEST(SvgEstimate, RefusalsByTree) {
  auto nested = [](int depth) {
    SvgRenderTree tree;
    std::vector<RenderNode>* at = &tree.root.children;
    for (int i = 0; i < depth; ++i) {
      at->emplace_back(layer(0.5f, {0, 0, 10, 10}));
      at = &std::get<std::unique_ptr<RenderGroup>>(at->back())->children;
    }
    at->emplace_back(rect_path(0, 0, 1, 1));
    return tree;
  };
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(nested(8), 100, 100, nullptr)), SvgReason::ok);
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(nested(9), 100, 100, nullptr)), SvgReason::too_many_layers);

  SvgRenderTree wide;
  auto path = rect_path(0, 0, 10, 10);
  path->stroke = RenderStroke{};
  path->stroke->width = 200000;
  wide.root.children.emplace_back(std::move(path));
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(wide, 100, 100, nullptr)), SvgReason::too_costly);

  SvgRenderTree many;
  for (int i = 0; i < 32769; ++i) many.root.children.emplace_back(std::make_unique<RenderGroup>());
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(many, 100, 100, nullptr)), SvgReason::over_budget);
  many.root.children.pop_back();
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(many, 100, 100, nullptr)), SvgReason::ok);

  SvgRenderTree masked;
  masked.root.children.emplace_back(std::make_unique<RenderGroup>());
  std::get<std::unique_ptr<RenderGroup>>(masked.root.children[0])->has_mask = true;
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(masked, 100, 100, nullptr)), SvgReason::unsupported);

  SvgRenderTree pattern;
  pattern.root.children.emplace_back(rect_path(0, 0, 1, 1));
  std::get<std::unique_ptr<RenderPath>>(pattern.root.children[0])->fill->paint.type = PaintType::pattern;
  EXPECT_EQ(estimate_code(estimate_svg_render_cost(pattern, 100, 100, nullptr)), SvgReason::unsupported);

  SvgRenderTree broad;
  broad.root.children.emplace_back(layer(0.5f, {0, 0, 9000, 10}));
  std::get<std::unique_ptr<RenderGroup>>(broad.root.children[0])->children.emplace_back(rect_path(0, 0, 1, 1));
  EXPECT_EQ(estimate_svg_render_cost(broad, 9000, 100, nullptr)->cost, kU64Max);
}

TEST(SvgEstimate, StrokesArePricedOrOutlinedWithinTheBudget) {
  SvgRenderTree tree;
  auto path = rect_path(10, 10, 90, 90);
  path->stroke = RenderStroke{};
  path->stroke->width = 4;
  tree.root.children.emplace_back(std::move(path));
  double budget = 786432;
  auto real = estimate_svg_render_cost(tree, 100, 100, &budget);
  ASSERT_TRUE(real);
  // A closed square outlines as two rings: the outer one through the four
  // miter tips (move, three lines, close), the inner one through three
  // points at each corner (move, eleven lines, close).
  EXPECT_EQ(786432 - budget, 18);
  EXPECT_LE(real->cost, kSvgCostLimit);

  budget = 10;  // below the estimated outline size: over budget before stroking
  EXPECT_EQ(estimate_svg_render_cost(tree, 100, 100, &budget)->cost, kU64Max);
  EXPECT_EQ(budget, 10);

  // A hairline is priced by its mapped length and never outlined.
  std::get<std::unique_ptr<RenderPath>>(tree.root.children[0])->stroke->width = 0.5f;
  budget = 786432;
  ASSERT_TRUE(estimate_svg_render_cost(tree, 100, 100, &budget));
  EXPECT_EQ(budget, 786432);
}

TEST(SvgEstimate, ClosingSegmentsAndControlPolygons) {
  PathData d;
  auto point = [&](SegmentKind k, float x, float y) {
    Segment s{k};
    s.x[0] = x, s.y[0] = y;
    d.segments.push_back(s);
  };
  point(SegmentKind::move, 0, 0);
  point(SegmentKind::line, 3, 4);
  point(SegmentKind::move, 10, 0);
  point(SegmentKind::line, 10, 1);
  auto closed = closing_segments(d);
  ASSERT_EQ(closed.size(), 6u);
  EXPECT_EQ(closed[2].kind, SegmentKind::close);
  EXPECT_EQ(closed[5].kind, SegmentKind::close);
  EXPECT_DOUBLE_EQ(control_polygon_length(d, Transform{}), 6);
  EXPECT_DOUBLE_EQ(control_polygon_length(d, Transform{2, 0, 0, 2, 7, 7}), 12);
}

}  // namespace

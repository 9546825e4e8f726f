#include "render/paint.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "layout_fixture.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "render/layout_context.hpp"

namespace velmora::render {
namespace {

using testing::theme;

model::ColorValue rgb(const char* hex) {
  model::ColorValue c;
  c.rgb = hex;
  return c;
}

model::ShapeOutline line(std::optional<double> width, const char* color) {
  model::ShapeOutline o;
  o.width = width;
  if (color) o.color = rgb(color);
  return o;
}

TEST(OutlineStroke, WidthColourDashAndEnds) {
  struct Case {
    const char* name;
    std::optional<double> width;
    float expected;
  };
  const std::vector<Case> widths = {
      {"one point", 12700, 1.3333334f},
      {"absent", std::nullopt, 1.0f},
      {"negative", -5, 1.0f},
      {"zero", 0, 0.0f},
      {"finite as f64, infinite as f32", 1e39, 1.0f},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 1.0f},
  };
  for (const Case& c : widths) {
    auto stroke = convert_outline_stroke(line(c.width, "FF0000"), theme());
    ASSERT_TRUE(stroke) << c.name;
    EXPECT_EQ(stroke->width, c.expected) << c.name;
    EXPECT_EQ(stroke->color, "#FF0000");
  }

  model::ShapeOutline dashed = line(12700, "00FF00");
  dashed.color->alpha = 0.5;
  dashed.style = "dash";
  dashed.join = "bevel";
  dashed.cap = "rnd";
  dashed.tailEnd = model::LineEnd{"triangle", "sm", "lg"};
  dashed.headEnd = model::LineEnd{"none", std::nullopt, std::nullopt};
  auto stroke = convert_outline_stroke(dashed, theme());
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->color, "#00FF0080");
  EXPECT_TRUE(stroke->dashed);
  EXPECT_EQ(stroke->join, "bevel");
  EXPECT_FALSE(stroke->head_end);
  EXPECT_EQ(stroke->tail_end, (StrokeEnd{"triangle", 5.2913384f, 13.228346f}));
  EXPECT_FALSE(convert_outline_stroke(line(12700, nullptr), theme())) << "nothing to stroke with";
}

TEST(OutlineStroke, GradientOutlineStrokesWithItsLowestStop) {
  model::ShapeOutline o;
  o.gradient =
      model::GradientFill{"linear", 90.0, {{100000, rgb("0000FF")}, {0, rgb("FF0000")}, {50000, rgb("00FF00")}}};
  auto stroke = convert_outline_stroke(o, theme());
  ASSERT_TRUE(stroke);
  EXPECT_EQ(stroke->color, "#FF0000");
  EXPECT_EQ(stroke->paint,
            (Paint{GradientPaint{GradientType::linear, 90.0f, {{"#FF0000", 0}, {"#00FF00", 0.5f}, {"#0000FF", 1}}}}));
}

TEST(OuterShadow, OffsetScaleAndVisibility) {
  model::OuterShadow s;
  s.color = rgb("000000");
  s.distance = 38100;
  s.direction = 2700000;
  s.rotateWithShape = false;
  const ShadowPlacement top_level{0, 0, 100, 50, kPxPerEmu, kPxPerEmu};
  auto shadow = convert_outer_shadow(s, theme(), top_level);
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->dx, 2.8284268f);
  EXPECT_EQ(shadow->dy, 2.8284268f);
  EXPECT_EQ(shadow->color, "#000000");

  // Half size about the bottom centre anchor: the shadow moves by half the anchor.
  s.distance = 0;
  s.scaleX = s.scaleY = 0.5;
  shadow = convert_outer_shadow(s, theme(), top_level);
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow->dx, 25.0f);
  EXPECT_EQ(shadow->dy, 25.0f);

  s.scaleX = 0;
  EXPECT_FALSE(convert_outer_shadow(s, theme(), top_level));
  s.scaleX = 1;
  s.color->alpha = 0;
  EXPECT_FALSE(convert_outer_shadow(s, theme(), top_level));
}

// Chains of one shape node built from a few settings.
model::ShapeNode shape_node(std::optional<model::ShapeFill> fill, std::optional<model::ShapeOutline> outline,
                            std::optional<model::ShapeStyle> style) {
  model::Shape shape;
  shape.fill = std::move(fill);
  if (outline) shape.outline = *outline;
  if (style) shape.style = *style;
  return model::ShapeNode{std::move(shape)};
}

TEST(ShapeFillAndOutline, ResolveOverTheChainAndTheTheme) {
  model::ThemeFormatScheme scheme;
  scheme.lines.push_back(line(28575, "FF0000"));
  model::ShapeStyle line_ref;
  line_ref.line = model::StyleReference{2, rgb("00FF00")};
  line_ref.fill = model::StyleReference{1, rgb("00FF00")};

  // A line index past the list: a 9525 EMU line in the reference colour.
  const model::ShapeNode own = shape_node(std::nullopt, std::nullopt, line_ref);
  auto outline = resolve_shape_outline(theme(), scheme, SourceChain{{&own, nullptr, nullptr}});
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->width, 9525);
  EXPECT_EQ(convert_outline_stroke(*outline, theme())->color, "#00FF00");

  // lineDisabled drops the theme line but keeps the node's own colour.
  model::ShapeStyle disabled = line_ref;
  disabled.line->index = 1;
  disabled.lineDisabled = true;
  const model::ShapeNode own_line = shape_node(std::nullopt, line(std::nullopt, "0000FF"), disabled);
  outline = resolve_shape_outline(theme(), scheme, SourceChain{{&own_line, nullptr, nullptr}});
  ASSERT_TRUE(outline);
  auto stroke = convert_outline_stroke(*outline, theme());
  EXPECT_EQ(stroke->color, "#0000FF");
  EXPECT_EQ(stroke->width, 1.0f);

  // Own members over the layout's over the master's.
  const model::ShapeNode master = shape_node(std::nullopt, line(25400, "111111"), std::nullopt);
  model::ShapeOutline dash_only;
  dash_only.style = "dash";
  const model::ShapeNode layout = shape_node(std::nullopt, dash_only, std::nullopt);
  const model::ShapeNode plain = shape_node(std::nullopt, std::nullopt, std::nullopt);
  outline = resolve_shape_outline(theme(), scheme, SourceChain{{&plain, &layout, &master}});
  EXPECT_EQ(outline, (model::ShapeOutline{25400.0, rgb("111111"), {}, "dash", {}, {}, {}, {}}));
  // The own line reference leaves out the outlines of the nodes after it.
  outline = resolve_shape_outline(theme(), scheme, SourceChain{{&own, &layout, &master}});
  EXPECT_EQ(outline, (model::ShapeOutline{9525.0, rgb("00FF00"), {}, {}, {}, {}, {}, {}}));

  // An explicit fill of the layout placeholder gives way to the own style
  // reference, and wins when the own node has none.
  const model::ShapeNode layout_fill = shape_node(model::ShapeFill{"solid", rgb("ABCDEF"), {}}, std::nullopt, {});
  auto fill = resolve_shape_fill(theme(), scheme, SourceChain{{&own, &layout_fill, nullptr}});
  EXPECT_EQ(fill_paint(fill, theme()), (Paint{SolidPaint{"#00FF00"}}));
  fill = resolve_shape_fill(theme(), scheme, SourceChain{{&plain, &layout_fill, &own}});
  EXPECT_EQ(fill_paint(fill, theme()), (Paint{SolidPaint{"#ABCDEF"}}));
  model::ShapeStyle no_fill;
  no_fill.fillDisabled = true;
  const model::ShapeNode disabled_fill = shape_node(std::nullopt, std::nullopt, no_fill);
  fill = resolve_shape_fill(theme(), scheme, SourceChain{{&disabled_fill, &layout_fill, nullptr}});
  EXPECT_FALSE(fill_paint(fill, theme()));
}

}  // namespace
}  // namespace velmora::render

// Shape edits: the argument checks and their order, what each edit stores
// and returns, the kinds and geometries it refuses, and the render read.
#include "edit/shape_edits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "json/record.hpp"

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

using deck_test::kSlide;
std::string shape_id(int i) { return kSlide + ":shape:" + std::to_string(i); }

model::ShapeNode preset(std::uint32_t id, std::string geometry) {
  model::Shape s;
  s.common.id = id;
  s.common.transform = {10, 20, 100, 50};
  s.geometry = std::move(geometry);
  return s;
}

// 0 roundRect, 1 ellipse, 2 picture, 3 custom geometry, 4 a shape whose
// outline is a gradient, 5 a group with one child, 6 a preset shape whose
// source has no preset element.
model::PptxPackage shapes_package() {
  model::Picture picture;
  picture.common.id = 4;
  picture.common.transform = {0, 0, 10, 10};
  model::ShapeNode gradient = preset(6, "rect");
  model::ShapeOutline outline;
  outline.gradient = model::GradientFill{"linear", 90.0, {}};
  outline.style = "dash";
  std::get<model::Shape>(gradient.as_variant()).outline = outline;
  model::GroupShape group;
  group.common.id = 7;
  group.children.push_back(preset(8, "rect"));
  model::ShapeNode bare = preset(9, "rect");
  std::get<model::Shape>(bare.as_variant()).hasPresetGeometry = false;
  return deck_test::one_slide_package(
      {preset(2, "roundRect"), preset(3, "ellipse"), picture, preset(5, "custom"), gradient, group, bare});
}

struct ShapeDeck {
  SessionPtr session = *open_deck_session(shapes_package(), std::string(64, 'a'), 3);
  DeckSession& s() { return *session; }
  ShapeSnapshot shape(int i) { return read_deck_snapshot(s().document, *s().package)->slides[0].shapes[i]; }
  std::optional<std::string> stored(int i, const std::string& key) {
    auto txn = s().document.transact();
    return get_map_string(*get_shape_map(txn->store(), shape_id(i)), key);
  }
};

template <class T>
std::string outcome(const DeckResult<T>& r) {
  return r ? "ok" : r.error().display();
}

}  // namespace

TEST(ShapeEdits, RectChecksInOrder) {
  const std::int64_t over = kSafeCoordinate + 1;
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Rect rect;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {{kSafeCoordinate, -kSafeCoordinate, 1, kSafeCoordinate}, "ok"},
           {{over, over, 0, 0}, "invalid shape geometry: coordinate 1000000000000001 exceeds the safe range"},
           {{lowest, 0, 1, 1}, "invalid shape geometry: coordinate -9223372036854775808 exceeds the safe range"},
           {{0, -over, 0, 0}, "invalid shape geometry: coordinate -1000000000000001 exceeds the safe range"},
           {{0, 0, 0, over}, "invalid shape geometry: shape width and height must be positive"},
           {{0, 0, 5, -1}, "invalid shape geometry: shape width and height must be positive"},
           {{0, 0, over, over + 1}, "invalid shape geometry: coordinate 1000000000000001 exceeds the safe range"},
           {{0, 0, 1, over + 1}, "invalid shape geometry: coordinate 1000000000000002 exceeds the safe range"},
       }) {
    EXPECT_EQ(outcome(check_rect_safe_range(c.rect)), c.expected);
  }
}

TEST(ShapeEdits, ColourAndStrokeArguments) {
  for (const auto& [text, rgb] : std::vector<std::pair<std::string, std::string>>{
           {"#1a2B3c", "1A2B3C"},
           {"1a2B3c", "1A2B3C"},
           {"#1a2b3", "invalid shape geometry: color #1a2b3 must be a six-digit hex value"},
           {"##1a2b3c", "invalid shape geometry: color ##1a2b3c must be a six-digit hex value"},
           {"1a2b3g", "invalid shape geometry: color 1a2b3g must be a six-digit hex value"}}) {
    auto color = parse_rrggbb_argument(text);
    EXPECT_EQ(color ? *color->rgb : color.error().display(), rgb);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [width, expected] : std::vector<std::pair<double, std::string>>{
           {1000.0, "ok"},
           {0.0, "ok"},
           {1000.5, "invalid shape geometry: stroke width 1000.5pt is outside the safe range"},
           {-0.0001, "invalid shape geometry: stroke width -0.0001pt is outside the safe range"},
           {nan, "invalid shape geometry: stroke width NaNpt is outside the safe range"}}) {
    EXPECT_EQ(outcome(outline_from_stroke(std::nullopt, {std::nullopt, width})), expected);
  }
}

TEST(ShapeEdits, AdjustmentChecksNeedNoShape) {
  model::AdjustValueMap many;
  for (int i = 1; i <= 33; ++i) many["adj" + std::to_string(i)] = 0.1;
  ShapeDeck d;
  EXPECT_EQ(outcome(edit_set_shape_adjust(d.s(), EditOrigin::local, "slide:none", "x", many)),
            "invalid shape adjustment: at most 32 values are allowed");
  for (const std::string name : {"adj0", "adj33", "adj07", "adj+7", "Adj1", "adj1x", "ad"}) {
    EXPECT_EQ(outcome(check_adjustments({{name, 0.1}})), "invalid shape adjustment: unrecognized guide name " + name);
  }
  EXPECT_TRUE(check_adjustments({{"adj", 0.1}, {"adj7", 0.1}, {"adj32", 0.1}}));
  EXPECT_EQ(outcome(check_adjustments({{"adj1", std::numeric_limits<double>::infinity()}})),
            "invalid shape adjustment: guide adj1 must be finite");
}

TEST(ShapeEdits, AdjustClampsAndReplaces) {
  ShapeDeck d;
  auto round = edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(0), {{"adj", 2.0}});
  ASSERT_TRUE(round) << round.error().display();
  EXPECT_EQ(round->before, (model::AdjustValueMap{{"adj", 0.16667}}));
  EXPECT_EQ(round->after, (model::AdjustValueMap{{"adj", 0.5}}));
  EXPECT_EQ(d.shape(0).adjustValues, (model::AdjustValueMap{{"adj", 0.5}}));
  auto ellipse = edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(1), {{"adj", 2.0}, {"adj1", -3.0}});
  ASSERT_TRUE(ellipse);
  EXPECT_EQ(d.shape(1).adjustValues, (model::AdjustValueMap{{"adj", 1.0}, {"adj1", 0.0}}));
  ASSERT_TRUE(edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(1), {{"adj1", 0.25}}));
  EXPECT_EQ(d.shape(1).adjustValues, (model::AdjustValueMap{{"adj1", 0.25}}));
}

TEST(ShapeEdits, RefusedKindsAndGeometries) {
  ShapeDeck d;
  const DeckSnapshot before = *read_deck_snapshot(d.s().document, *d.s().package);
  const std::string styling = "invalid shape geometry: only preset shapes support shape styling";
  EXPECT_EQ(outcome(edit_set_shape_fill(d.s(), EditOrigin::local, kSlide, shape_id(2), "#FF0000")), styling);
  EXPECT_EQ(outcome(edit_set_shape_stroke(d.s(), EditOrigin::local, kSlide, shape_id(2), {"#FF0000", {}})), styling);
  EXPECT_EQ(outcome(edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(2), {})), styling);
  EXPECT_EQ(outcome(edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(3), {})),
            "invalid shape geometry: custom geometry does not support shape adjustments");
  EXPECT_EQ(outcome(edit_set_shape_adjust(d.s(), EditOrigin::local, kSlide, shape_id(6), {})),
            "invalid shape geometry: shape without preset geometry does not support shape adjustments");
  EXPECT_EQ(outcome(edit_set_shape_fill(d.s(), EditOrigin::local, kSlide, shape_id(5) + ".0", "#FF0000")),
            "shape \"" + shape_id(5) + ".0\" was not found");
  EXPECT_EQ(outcome(edit_set_shape_rect(d.s(), EditOrigin::local, "slide:none", shape_id(0), {0, 0, 1, 1})),
            "slide \"slide:none\" was not found");
  EXPECT_EQ(*read_deck_snapshot(d.s().document, *d.s().package), before);
}

TEST(ShapeEdits, RectWritesAndReturnsTheBoxes) {
  ShapeDeck d;
  auto edit = edit_set_shape_rect(d.s(), EditOrigin::local, kSlide, shape_id(0), {1, 2, 3, 4});
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->before, (Rect{10, 20, 100, 50}));
  EXPECT_EQ(edit->after, (Rect{1, 2, 3, 4}));
  const ShapeSnapshot shape = d.shape(0);
  EXPECT_EQ((Rect{shape.x, shape.y, shape.width, shape.height}), (Rect{1, 2, 3, 4}));
}

TEST(ShapeEdits, FillStoresNoneAndColours) {
  ShapeDeck d;
  auto none = edit_set_shape_fill(d.s(), EditOrigin::local, kSlide, shape_id(0), std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->after, std::nullopt);
  EXPECT_EQ(d.stored(0, "fillJson"), R"({"type":"none"})");
  auto red = edit_set_shape_fill(d.s(), EditOrigin::local, kSlide, shape_id(0), "#1a2b3c");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->before, std::nullopt);
  EXPECT_EQ(red->after, "#1A2B3C");
  EXPECT_EQ(d.shape(0).resolvedFillColor, "#1A2B3C");
}

TEST(ShapeEdits, StrokeBuildsOnTheOutline) {
  ShapeDeck d;
  const auto stroke = [&](int i, StrokeArguments a) {
    auto r = edit_set_shape_stroke(d.s(), EditOrigin::local, kSlide, shape_id(i), a);
    EXPECT_TRUE(r);
    return *r;
  };
  const auto outline = [&](int i) { return *d.shape(i).outline; };
  StrokeEdit width_only = stroke(0, {std::nullopt, 2.0});
  EXPECT_EQ(width_only.before, std::nullopt);
  EXPECT_EQ(width_only.after, (Stroke{"#000000", 2.0}));
  EXPECT_EQ(outline(0).width, 25400.0);
  EXPECT_EQ(outline(0).color->rgb, "000000");
  stroke(1, {"ff0000", std::nullopt});
  EXPECT_EQ(outline(1).width, 12700.0);
  StrokeEdit cleared = stroke(1, {});
  EXPECT_EQ(cleared.before, (Stroke{"#FF0000", 1.0}));
  EXPECT_EQ(cleared.after, std::nullopt);
  EXPECT_EQ(outline(1), model::ShapeOutline{});
  // A gradient outline keeps its gradient for a width and loses it for a
  // colour; its dash style stays either way.
  stroke(4, {std::nullopt, 3.0});
  EXPECT_TRUE(outline(4).gradient);
  EXPECT_EQ(outline(4).color, std::nullopt);
  stroke(4, {"00ff00", std::nullopt});
  EXPECT_EQ(outline(4).gradient, std::nullopt);
  EXPECT_EQ(outline(4).width, 38100.0);
  EXPECT_EQ(outline(4).style, "dash");
}

TEST(ShapeEdits, RenderReadCountsEachSlideOnce) {
  ShapeDeck d;
  deck_test::edit(d.s().document, [](crdt::WriteTransaction& txn) {
    auto slides = deck_test::root(txn, kSlidesRoot);
    auto second = *slides.insert_new_map(txn, "s2");
    second.insert_new_array(txn, "shapes");
    auto order = crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot));
    order.push_back_str(txn, "s2");
    order.push_back_str(txn, kSlide);
  });
  auto second = read_deck_for_render(d.s(), 1);
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_EQ(second->slide.id, "s2");
  EXPECT_EQ(second->index, 1u);
  EXPECT_EQ(second->widthEmu, 9144000);
  EXPECT_EQ(outcome(read_deck_for_render(d.s(), 2)), "index 2 is outside length 2");
  EXPECT_EQ(outcome(read_deck_for_render(d.s(), 1ULL << 40)), "index 4294967295 is outside length 2");
}

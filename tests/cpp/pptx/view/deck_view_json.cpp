// The deck view's JSON forms: the compact text byte for byte, the value tree
// ordered by key with the same members, and the byte count equal to the
// compact length under a budget.
#include "pptx/view/deck_view_json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velmora::pptx::view {
namespace {

ShapeSnapshot sample_shape() {
  ShapeSnapshot s;
  s.id = "slide:0:256:shape:0";
  s.sourceId = 2;
  s.name = "Title";
  s.x = -5;
  s.width = 100;
  s.height = 50;
  s.rotationDeg = 90.0;
  s.geometry = "roundRect";
  s.adjustValues = {{"adj", 0.25}};
  s.fill = pptx::model::shape_fill_of_type("none");
  StorySnapshot story{"story:s:0", 3, {}};
  TextStyle bold;
  bold.bold = true;
  bold.caps = pptx::model::TextCaps::small;
  story.paragraphs.push_back({"para:s:0", "ctr", 1, std::nullopt, {{"Hi", bold}}});
  s.textStories.push_back(story);
  return s;
}

std::size_t measured_length(const ShapeSnapshot& shape) {
  json::Budget budget{std::numeric_limits<std::int64_t>::max()};
  EXPECT_TRUE(json::measure_json(budget, shape));
  return static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - budget.remaining);
}

TEST(SnapshotJson, ShapeCompactTextAndValueTree) {
  const ShapeSnapshot shape = sample_shape();
  const std::string compact = json::to_json(shape);
  EXPECT_EQ(compact,
            R"({"id":"slide:0:256:shape:0","sourceId":2,"kind":"shape","name":"Title","x":-5,"y":0,"width":100,)"
            R"("height":50,"rotationDeg":90.0,"flipH":false,"flipV":false,"geometry":"roundRect",)"
            R"("adjustValues":{"adj":0.25},"placeholder":null,"fill":{"type":"none"},"resolvedFillColor":null,)"
            R"("outline":null,"resolvedOutlineColor":null,"mediaPartPath":null,"graphic":null,)"
            R"("textStories":[{"id":"story:s:0","length":3,"paragraphs":[{"id":"para:s:0","alignment":"ctr",)"
            R"("level":1,"bulletJson":null,"runs":[{"text":"Hi","style":{"bold":true,"italic":null,)"
            R"("fontSizePt":null,"color":null,"fontFamily":null,"underline":null,"caps":"small"}}]}]}],)"
            R"("children":[]})");
  // The value tree carries the same members, each object ordered by key.
  EXPECT_EQ(json::to_json_value(shape).to_json(),
            R"({"adjustValues":{"adj":0.25},"children":[],"fill":{"type":"none"},"flipH":false,"flipV":false,)"
            R"("geometry":"roundRect","graphic":null,"height":50,"id":"slide:0:256:shape:0","kind":"shape",)"
            R"("mediaPartPath":null,"name":"Title","outline":null,"placeholder":null,"resolvedFillColor":null,)"
            R"("resolvedOutlineColor":null,"rotationDeg":90.0,"sourceId":2,"textStories":[{"id":"story:s:0",)"
            R"("length":3,"paragraphs":[{"alignment":"ctr","bulletJson":null,"id":"para:s:0","level":1,)"
            R"("runs":[{"style":{"bold":true,"caps":"small","color":null,"fontFamily":null,"fontSizePt":null,)"
            R"("italic":null,"underline":null},"text":"Hi"}]}]}],"width":100,"x":-5,"y":0})");
  EXPECT_EQ(measured_length(shape), compact.size());
}

TEST(SnapshotJson, OptionalShapeMembersAppearOnlyWhenSet) {
  ShapeSnapshot shape = sample_shape();
  shape.hidden = true;
  shape.inherited = InheritedTransform{1, 2, 3, 4, 0.0, true, false};
  shape.pendingMedia = PendingMedia{"image/png", "AAAA"};
  shape.blipEffects.push_back(pptx::model::BlipEffect{pptx::model::BlipGrayscale{}});
  shape.children.push_back(sample_shape());
  const std::string compact = json::to_json(shape);
  for (const char* piece : {R"("flipV":false,"inherited":{"x":1,"y":2,"width":3,"height":4,"rotationDeg":0.0,)"
                            R"("flipH":true,"flipV":false},"hidden":true,"geometry")",
                            R"("pendingMedia":{"contentType":"image/png","base64":"AAAA"},"blipEffects":[{"type":)",
                            R"("children":[{"id":"slide:0:256:shape:0",)"}) {
    EXPECT_NE(compact.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(json::to_json_value(shape).to_json().size(), compact.size());
  EXPECT_EQ(measured_length(shape), compact.size());
}

TEST(SnapshotJson, EscapesAndTheirByteCounts) {
  struct Case {
    std::string text;
    std::string written;
  };
  for (const Case& c : std::vector<Case>{
           {"\"", R"(\")"}, {"\\", R"(\\)"}, {"\n", R"(\n)"}, {"\x01", R"(\u0001)"}, {"\xC3\xA9", "\xC3\xA9"}}) {
    RunSnapshot run{c.text, {}};
    RunSnapshot empty{"", {}};
    const std::string compact = json::to_json(run);
    EXPECT_EQ(compact.substr(0, 9 + c.written.size() + 1), R"({"text":")" + c.written + "\"");
    json::Budget with{1000};
    json::Budget without{1000};
    ASSERT_TRUE(json::measure_json(with, run));
    ASSERT_TRUE(json::measure_json(without, empty));
    EXPECT_EQ(without.remaining - with.remaining, static_cast<std::int64_t>(c.written.size()));
  }
}

TEST(SnapshotJson, BudgetOfExactlyTheCompactLength) {
  const ShapeSnapshot shape = sample_shape();
  const auto length = static_cast<std::int64_t>(json::to_json(shape).size());
  json::Budget exact{length};
  EXPECT_TRUE(json::measure_json(exact, shape));
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_by_one{length - 1};
  auto r = json::measure_json(short_by_one, shape);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "over budget");
}

}  // namespace
}  // namespace velmora::pptx::view

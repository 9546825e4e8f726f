// Shape trees: node tags, groups and nesting.
#include "pptx/model/shape_tree.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;

namespace {

const std::string kNodeCommon =
    R"("id":1,"name":"n","hidden":false,"transform":[0,0,0,0,0,false,false,null,null,null,null])";

using ShapeList = std::vector<model::ShapeNode>;

std::string list_error(std::string_view text) {
  auto result = json::parse_json<ShapeList>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

model::ShapeCommon named(std::uint32_t id) {
  model::ShapeCommon common;
  common.id = id;
  common.name = "node " + std::to_string(id);
  return common;
}

model::GroupShape every_kind_group() {
  model::Shape shape;
  shape.common = named(2);
  model::Picture picture;
  picture.common = named(3);
  model::GraphicFrame frame;
  frame.common = named(4);
  frame.data = model::GraphicChart{"rId9", "ppt/charts/chart9.xml"};
  model::GroupShape inner(named(6), {model::ShapeNode(model::GroupShape(named(7), {shape}))});
  return model::GroupShape(named(1), {shape, picture, frame, inner});
}

}  // namespace

TEST(ModelShapeTree, ListsAndGroupsRoundTrip) {
  std::string text;
  expect_round_trip(ShapeList{}, &text);
  EXPECT_EQ(text, "[]");

  model::GroupShape empty(named(5), {});
  expect_round_trip(ShapeList{empty}, &text);
  EXPECT_EQ(text, R"([{"kind":"group","id":5,"name":"node 5","description":null,"hidden":false,"placeholder":null,)"
                  R"("transform":{"x":0,"y":0,"width":0,"height":0,"rotationDeg":0.0,"flipH":false,"flipV":false,)"
                  R"("childX":null,"childY":null,"childWidth":null,"childHeight":null},"children":[]}])");

  const ShapeList tree{every_kind_group(), model::Shape{}};
  expect_round_trip(tree, &text);
  auto back = json::parse_json<ShapeList>(text);
  ASSERT_TRUE(back.has_value());
  const auto& group = std::get<model::GroupShape>(back->at(0));
  ASSERT_EQ(group.children.size(), 4u);
  EXPECT_EQ(group.children[0].index(), 0u);
  EXPECT_EQ(group.children[1].index(), 1u);
  EXPECT_EQ(group.children[2].index(), 2u);
  const auto& inner = std::get<model::GroupShape>(group.children[3]);
  EXPECT_EQ(std::get<model::GroupShape>(inner.children.at(0)).children.at(0).common().id, 2u);
}

TEST(ModelShapeTree, TagMayStandAnywhereAndUnknownMembersAreDropped) {
  auto tag_last = json::parse_json<ShapeList>(R"([{"children":[],"title":"x",)" + kNodeCommon + R"(,"kind":"group"}])");
  auto tag_first = json::parse_json<ShapeList>(R"([{"kind":"group",)" + kNodeCommon + R"(,"children":[]}])");
  ASSERT_TRUE(tag_last.has_value()) << tag_last.error().display();
  ASSERT_TRUE(tag_first.has_value());
  EXPECT_EQ(*tag_last, *tag_first);
  EXPECT_EQ(json::to_json(*tag_last).find("title"), std::string::npos);
}

TEST(ModelShapeTree, ChildTagsMayBeIndexes) {
  auto group = json::parse_json<ShapeList>(R"([{"kind":"group",)" + kNodeCommon + R"(,"children":[{"kind":3,)" +
                                           kNodeCommon + R"(,"children":[]}]}])");
  ASSERT_TRUE(group.has_value()) << group.error().display();
  EXPECT_TRUE(std::holds_alternative<model::GroupShape>(std::get<model::GroupShape>(group->at(0)).children.at(0)));
}

TEST(ModelShapeTree, Errors) {
  auto child = [](const std::string& node) {
    return R"([{"kind":"group",)" + kNodeCommon + R"(,"children":[)" + node + "]}]";
  };
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {R"([{"kind":"Group"}])", "unknown variant `Group`, expected one of `shape`, `picture`, `graphicFrame`, `group`"},
      {R"([{"kind":3}])", "invalid type: integer `3`, expected variant identifier"},
      {child(R"({"kind":4})"), "invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {child(R"({"kind":null})"), "invalid type: null, expected variant identifier"},
      {child(R"({"kind":-1})"), "invalid type: integer `-1`, expected variant identifier"},
      {R"([["group",1,"n"]])", "invalid type: sequence, expected struct GroupShape"},
      {R"([["graphicFrame"]])", "invalid type: sequence, expected struct GraphicFrame"},
      {child(R"(["group"])"), "invalid type: sequence, expected struct GroupShape"},
      {"[[]]", "missing field `kind`"},
      {"[{}]", "missing field `kind`"},
      {"[null]", "invalid type: null, expected internally tagged enum ShapeNode"},
      {"null", "invalid type: null, expected a sequence"},
      {R"([{"kind":"group","kind":"group"}])", "duplicate field `kind`"},
      {R"([{"kind":"group",)" + kNodeCommon + "}]", "missing field `children`"},
      {R"([{"kind":"group","children":[]}])", "missing field `id`"},
      {R"([{"kind":"group",)" + kNodeCommon + R"(,"children":[],"children":[]}])", "duplicate field `children`"},
      {R"([{"kind":"group",)" + kNodeCommon + R"(,"children":{}}])", "invalid type: map, expected a sequence"},
      {R"([{"kind":"shape"}])", "missing field `geometry`"},
  };
  for (const Case& c : cases) EXPECT_EQ(list_error(c.text), c.message) << c.text;
}

TEST(ModelShapeTree, NestingIsBoundedByTheReader) {
  // Each group level opens its node object and its "children" array.
  auto nested = [](int levels) {
    std::string text = "[";
    for (int i = 0; i < levels; ++i) text += R"({"kind":"group",)" + kNodeCommon + R"(,"children":[)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]";
  };
  // The list, then the transform array inside the innermost node.
  auto ok = json::parse_json<ShapeList>(nested(63));
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  EXPECT_EQ(list_error(nested(64)), "recursion limit exceeded");
}

TEST(ModelShapeTree, DeepTreesAreDestroyedWithoutRecursion) {
  // Far deeper than any reader admits; destruction must not use the stack.
  model::ShapeNode root = model::GroupShape(named(0), {});
  model::GroupShape* tip = &std::get<model::GroupShape>(root);
  for (std::uint32_t i = 1; i < 100000; ++i) {
    tip->children.push_back(model::GroupShape(named(i), {}));
    tip = &std::get<model::GroupShape>(tip->children.back());
  }
  model::ShapeNode moved = std::move(root);
  moved = model::Shape{};
  SUCCEED();
}

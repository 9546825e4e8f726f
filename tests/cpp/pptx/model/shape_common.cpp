// Common members of shape-tree nodes, transforms and placeholders.
#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_tree.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;

namespace {

const std::string kTransform = R"({"x":1,"y":2,"width":3,"height":4,"rotationDeg":0.0,"flipH":false,"flipV":false,)"
                               R"("childX":null,"childY":null,"childWidth":null,"childHeight":null})";
const std::string kBoxCommon =
    R"("id":7,"name":"Box","description":null,"hidden":false,"placeholder":null,"transform":)" + kTransform;

// A top-level shape list holding one group node with the given members.
json::Result<std::vector<model::ShapeNode>> read_group(const std::string& members) {
  return json::parse_json<std::vector<model::ShapeNode>>(R"([{"kind":"group",)" + members + R"(,"children":[]}])");
}

std::string group_error(const std::string& members) {
  auto result = read_group(members);
  EXPECT_FALSE(result.has_value()) << members;
  return result ? std::string() : result.error().message;
}

const model::ShapeCommon& common_of(const std::vector<model::ShapeNode>& nodes) { return nodes.at(0).common(); }

}  // namespace

TEST(ModelShapeCommon, AbsentMembersAreWrittenAsNullAndReadBack) {
  model::GroupShape group;
  group.common.id = 7;
  group.common.name = "Box";
  group.common.transform = {1, 2, 3, 4, 0.0, false, false, {}, {}, {}, {}};
  const std::string text = json::to_json(model::ShapeNode(group));
  EXPECT_EQ(text, R"({"kind":"group",)" + kBoxCommon + R"(,"children":[]})");
  expect_round_trip(std::vector<model::ShapeNode>{group});
}

TEST(ModelShapeCommon, MissingOptionalMembersReadAsAbsent) {
  auto nodes = read_group(R"("id":7,"name":"Box","hidden":true,"transform":)" + kTransform);
  ASSERT_TRUE(nodes.has_value()) << nodes.error().display();
  const auto& common = common_of(*nodes);
  EXPECT_FALSE(common.description.has_value());
  EXPECT_FALSE(common.placeholder.has_value());
  EXPECT_TRUE(common.hidden);
  auto with_nulls = read_group(
      R"("id":7,"name":"Box","hidden":true,"description":null,"placeholder":null,"transform":)" + kTransform);
  ASSERT_TRUE(with_nulls.has_value());
  EXPECT_EQ(common_of(*with_nulls), common);
}

TEST(ModelShapeCommon, MemberErrors) {
  struct Case {
    std::string members;
    const char* message;
  };
  const std::string rest = R"("name":"Box","hidden":false,"transform":)" + kTransform;
  const Case cases[] = {
      {R"("id":7,"name":"Box","transform":)" + kTransform, "missing field `hidden`"},
      {R"("hidden":false,"transform":)" + kTransform, "missing field `id`"},
      {R"("id":4294967296,)" + rest, "invalid value: integer `4294967296`, expected u32"},
      {R"("id":-1,)" + rest, "invalid value: integer `-1`, expected u32"},
      {R"("id":3.0,)" + rest, "invalid type: floating point `3.0`, expected u32"},
      {R"("id":"7",)" + rest, "invalid type: string \"7\", expected u32"},
      {R"("id":7,"name":null,"hidden":false,"transform":)" + kTransform, "invalid type: null, expected a string"},
      {R"("id":7,"name":"Box","hidden":1,"transform":)" + kTransform, "invalid type: integer `1`, expected a boolean"},
      {R"("id":7,"id":8,)" + rest, "duplicate field `id`"},
      {R"("id":7,"name":"Box","hidden":false,"transform":null)", "invalid type: null, expected struct ShapeTransform"},
      {R"("id":7,"name":"Box","hidden":false,"transform":{"x":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"("id":7,"name":"Box","hidden":false,"transform":{"x":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"("id":7,"name":"Box","hidden":false,"transform":{"x":1,"y":2,"width":3,"height":4,"rotationDeg":0,"flipH":false})",
       "missing field `flipV`"},
      {R"("id":7,"name":"Box","hidden":false,"transform":{})", "missing field `x`"},
      {R"("id":7,"name":"Box","hidden":false,"transform":{"x":1,"y":2,"width":3,"height":4,"rotationDeg":"0","flipH":false,"flipV":false})",
       "invalid type: string \"0\", expected f64"},
      {R"("id":7,"name":"Box","hidden":false,"transform":[1,2,3,4,0,false,false,null,null,null])",
       "invalid length 10, expected struct ShapeTransform with 11 elements"},
      {R"("id":7,"name":"Box","hidden":false,"transform":[1,2,3,4,0,false,false,null,null,null,null,null])",
       "invalid length 12, expected 11 elements in sequence"},
      {R"("id":7,"name":"Box","hidden":false,"transform":"t")",
       "invalid type: string \"t\", expected struct ShapeTransform"},
      {R"("placeholder":{"index":1,"index":2},"id":7,)" + rest, "duplicate field `index`"},
      {R"("placeholder":[null,null,null],"id":7,)" + rest,
       "invalid length 3, expected struct Placeholder with 4 elements"},
      {R"("placeholder":[null,null,null,null,null],"id":7,)" + rest,
       "invalid length 5, expected 4 elements in sequence"},
      {R"("placeholder":true,"id":7,)" + rest, "invalid type: boolean `true`, expected struct Placeholder"},
      {R"("placeholder":{"index":-2},"id":7,)" + rest, "invalid value: integer `-2`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(group_error(c.members), c.message) << c.members;
}

TEST(ModelShapeCommon, AcceptedValueForms) {
  auto nodes = read_group(
      R"("id":4294967295,"name":"Box","hidden":false,"title":{"deep":[1,{"x":null}]},)"
      R"("placeholder":{"placeholderType":"body","orientation":"vert","extra":1},)"
      R"("transform":{"x":-5,"y":2,"width":3,"height":4,"rotationDeg":90,"flipH":true,"flipV":false,"childX":null,"other":"x"})");
  ASSERT_TRUE(nodes.has_value()) << nodes.error().display();
  const auto& common = common_of(*nodes);
  EXPECT_EQ(common.id, 4294967295u);
  EXPECT_EQ(common.transform.x, -5);
  EXPECT_EQ(common.transform.rotationDeg, 90.0);
  EXPECT_FALSE(common.transform.childX.has_value());
  EXPECT_EQ(common.placeholder, (model::Placeholder{"body", {}, "vert", {}}));
  // Unknown members are not written back; the integer rotation is written as a double.
  const std::string text = json::to_json(nodes->at(0));
  EXPECT_EQ(text.find("title"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_NE(text.find(R"("x":-5,)"), std::string::npos);
  EXPECT_NE(text.find(R"("rotationDeg":90.0,)"), std::string::npos);

  auto array_form =
      read_group(R"("id":7,"name":"Box","hidden":false,"transform":[1,2,3,4,0.0,false,false,null,null,null,null])");
  ASSERT_TRUE(array_form.has_value()) << array_form.error().display();
  auto object_form = read_group(kBoxCommon);
  ASSERT_TRUE(object_form.has_value());
  EXPECT_EQ(common_of(*array_form), common_of(*object_form));
}

TEST(ModelShapeCommon, TransformsAndPlaceholdersRoundTrip) {
  model::ShapeTransform transform{-914400, 0, 12192000, 6858000, 22.5, true, false, 0, -10, 100, 200};
  expect_round_trip(transform);
  expect_round_trip(model::Placeholder{});
  expect_round_trip(model::Placeholder{"title", 4294967295u, "vert", "half"});
  std::string text;
  expect_round_trip(model::Placeholder{"title", {}, {}, {}}, &text);
  EXPECT_EQ(text, R"({"placeholderType":"title","index":null,"orientation":null,"size":null})");
}

TEST(ModelShapeCommon, PlaceholderText) {
  for (const model::Placeholder& placeholder :
       {model::Placeholder{}, model::Placeholder{"body", 1, {}, "quarter"}, model::Placeholder{{}, 0, "horz", {}}}) {
    std::string text;
    json::write_json(text, placeholder);
    auto back = json::parse_json<model::Placeholder>(text);
    ASSERT_TRUE(back.has_value()) << back.error().display();
    EXPECT_EQ(*back, placeholder);
  }
  auto empty = json::parse_json<model::Placeholder>(" {} \n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, model::Placeholder{});

  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected struct Placeholder at line 1 column 4"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[null,null,null,null,null]", "trailing characters at line 1 column 22"},
      {"[null,null,null,null,]", "trailing comma at line 1 column 22"},
      {"[null,null]", "invalid length 2, expected struct Placeholder with 4 elements at line 1 column 11"},
      {R"({"index":1,"index":2})", "duplicate field `index` at line 1 column 19"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    auto result = json::parse_json<model::Placeholder>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().display(), c.display) << c.text;
  }
}

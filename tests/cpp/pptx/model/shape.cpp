// Shapes, custom geometry paths, path commands and adjust values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_tree.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;

namespace {

const std::string kTitleCommon =
    R"("id":2,"name":"Title 1","description":null,"hidden":false,"placeholder":null,"transform":)"
    R"({"x":0,"y":0,"width":10,"height":20,"rotationDeg":0.0,"flipH":false,"flipV":false,)"
    R"("childX":null,"childY":null,"childWidth":null,"childHeight":null})";

json::Result<model::Shape> read_shape(const std::string& own_members) {
  auto nodes =
      json::parse_json<std::vector<model::ShapeNode>>(R"([{"kind":"shape",)" + kTitleCommon + own_members + "}]");
  if (!nodes) return std::unexpected(nodes.error());
  return std::get<model::Shape>(nodes->at(0));
}

std::string shape_error(const std::string& own_members) {
  auto shape = read_shape(own_members);
  EXPECT_FALSE(shape.has_value()) << own_members;
  return shape ? std::string() : shape.error().message;
}

model::Shape rich_shape() {
  model::Shape shape;
  shape.common.id = 9;
  shape.common.name = "Freeform \"7\"";
  shape.common.description = "tab\there";
  shape.common.placeholder = model::Placeholder{"body", 1, {}, {}};
  shape.common.transform = {100, -200, 3000, 4000, 45.5, false, true, {}, {}, {}, {}};
  shape.geometry = "custom";
  shape.hasPresetGeometry = false;
  model::CustomGeometryPath path;
  path.commands = {model::PathMove{0, 0}, model::PathLine{1, 0.5}, model::PathQuad{0.25, 1, 0, 1},
                   model::PathCubic{1e-6, 12700, -0.0, 1e16, 0.5, 0.00001}, model::PathClose{}};
  path.noFill = true;
  shape.paths = {path, model::CustomGeometryPath{}};
  model::ShapeStyle style;
  style.fill = model::StyleReference{2, {}};
  shape.style = style;
  shape.adjustValues = {{"adj1", 0.5}, {"adj2", -0.25}};
  shape.fill = model::shape_fill_of_type("none");
  model::PictureFill picture_fill;
  picture_fill.relationshipId = "rId4";
  picture_fill.tile = model::PictureTile{2.0, 1.0};
  shape.pictureFill = picture_fill;
  model::ShapeOutline outline;
  outline.width = 12700.0;
  shape.outline = outline;
  shape.effects = model::ShapeEffects{};
  model::TextBody text;
  text.paragraphs.emplace_back();
  shape.text = text;
  return shape;
}

}  // namespace

TEST(ModelShape, DefaultShapeWritesOnlyTheAlwaysWrittenMembers) {
  model::Shape shape;
  shape.common.id = 2;
  shape.common.name = "Title 1";
  shape.common.transform.width = 10;
  shape.common.transform.height = 20;
  EXPECT_EQ(json::to_json(model::ShapeNode(shape)),
            R"({"kind":"shape",)" + kTitleCommon +
                R"(,"geometry":"rect","adjustValues":{},"fill":null,"outline":null,"text":null})");
  auto back = read_shape(R"(,"geometry":"rect")");
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, shape);
  auto with_null_fill = read_shape(R"(,"fill":null,"geometry":"rect","unknown":[[{}]])");
  ASSERT_TRUE(with_null_fill.has_value());
  EXPECT_EQ(*with_null_fill, shape);
}

TEST(ModelShape, RichShapeRoundTripsInEveryFlavour) {
  std::string text;
  expect_round_trip(std::vector<model::ShapeNode>{rich_shape()}, &text);
  EXPECT_NE(text.find(R"("commands":[{"type":"move","x":0.0,"y":0.0},{"type":"line","x":1.0,"y":0.5},)"),
            std::string::npos);
  EXPECT_NE(
      text.find(
          R"({"type":"cubic","cp1x":1e-6,"cp1y":12700.0,"cp2x":-0.0,"cp2y":1e+16,"x":0.5,"y":0.00001},{"type":"close"}],"noFill":true},{"commands":[]}])"),
      std::string::npos);
  EXPECT_NE(text.find(R"("geometry":"custom","hasPresetGeometry":false,"paths":)"), std::string::npos);
}

TEST(ModelShape, ReadingDefaultsAndAcceptedForms) {
  auto shape = read_shape(
      R"(,"geometry":"rect","paths":[{"commands":[{"x":1,"y":2,"type":"move"},["line",3,4],{"type":2,"cpx":0,"cpy":0,"x":1,"y":1},{"type":"close","x":5}],"extra":true}])");
  ASSERT_TRUE(shape.has_value()) << shape.error().display();
  EXPECT_TRUE(shape->hasPresetGeometry);
  ASSERT_EQ(shape->paths.size(), 1u);
  const auto& path = shape->paths[0];
  EXPECT_FALSE(path.noFill);
  EXPECT_FALSE(path.noStroke);
  ASSERT_EQ(path.commands.size(), 4u);
  EXPECT_EQ(path.commands[0], model::GeometryPathCommand(model::PathMove{1, 2}));
  EXPECT_EQ(path.commands[1], model::GeometryPathCommand(model::PathLine{3, 4}));
  EXPECT_EQ(path.commands[2], model::GeometryPathCommand(model::PathQuad{0, 0, 1, 1}));
  EXPECT_EQ(path.commands[3], model::GeometryPathCommand(model::PathClose{}));
  EXPECT_EQ(json::to_json(path), R"({"commands":[{"type":"move","x":1.0,"y":2.0},{"type":"line","x":3.0,"y":4.0},)"
                                 R"({"type":"quad","cpx":0.0,"cpy":0.0,"x":1.0,"y":1.0},{"type":"close"}]})");
  EXPECT_TRUE(shape->adjustValues.empty());
  EXPECT_FALSE(shape->fill || shape->outline || shape->text || shape->style || shape->effects || shape->pictureFill);
}

TEST(ModelShape, ShapeAndGeometryErrors) {
  struct Case {
    std::string members;
    const char* message;
  };
  const std::string g = R"(,"geometry":"rect")";
  auto paths = [&](const std::string& value) { return g + R"(,"paths":)" + value; };
  auto command = [&](const std::string& value) { return paths(R"([{"commands":[)" + value + "]}]"); };
  const Case cases[] = {
      {"", "missing field `geometry`"},
      {R"(,"geometry":5)", "invalid type: integer `5`, expected a string"},
      {g + R"(,"geometry":"rect")", "duplicate field `geometry`"},
      {g + R"(,"hasPresetGeometry":null)", "invalid type: null, expected a boolean"},
      {paths("null"), "invalid type: null, expected a sequence"},
      {g + R"(,"adjustValues":[])", "invalid type: sequence, expected a map"},
      {g + R"(,"adjustValues":{"adj":null})", "invalid type: null, expected f64"},
      {paths("[1]"), "invalid type: integer `1`, expected struct CustomGeometryPath"},
      {paths("[{}]"), "missing field `commands`"},
      {paths("[[]]"), "invalid length 0, expected struct CustomGeometryPath with 3 elements"},
      {paths("[[[],false,false,true]]"), "invalid length 4, expected 3 elements in sequence"},
      {paths(R"([{"commands":{}}])"), "invalid type: map, expected a sequence"},
      {paths(R"([{"commands":[],"noFill":"yes"}])"), "invalid type: string \"yes\", expected a boolean"},
      {paths(R"([{"commands":[],"commands":[]}])"), "duplicate field `commands`"},
      {command(R"({"x":1,"y":2})"), "missing field `type`"},
      {command("[]"), "missing field `type`"},
      {command(R"({"type":"move","type":"move","x":1,"y":2})"), "duplicate field `type`"},
      {command("1"), "invalid type: integer `1`, expected internally tagged enum GeometryPathCommand"},
      {command(R"({"type":"arc"})"), "unknown variant `arc`, expected one of `move`, `line`, `quad`, `cubic`, `close`"},
      {command(R"({"type":5})"), "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {command(R"({"type":-1})"), "invalid type: integer `-1`, expected variant identifier"},
      {command(R"({"type":true})"), "invalid type: boolean `true`, expected variant identifier"},
      {command(R"({"type":"move","x":1})"), "missing field `y`"},
      {command(R"({"type":"move","x":1,"x":1,"y":2})"), "duplicate field `x`"},
      {command(R"({"type":"line","x":null,"y":2})"), "invalid type: null, expected f64"},
      {command(R"(["move",1])"), "invalid length 1, expected struct variant GeometryPathCommand::Move with 2 elements"},
      {command(R"(["cubic",1,2,3])"),
       "invalid length 3, expected struct variant GeometryPathCommand::Cubic with 6 elements"},
      {command(R"(["quad"])"), "invalid length 0, expected struct variant GeometryPathCommand::Quad with 4 elements"},
      {command(R"(["line",1,2,3])"), "invalid length 3, expected 2 elements in sequence"},
      {command(R"(["close",1])"), "invalid length 1, expected 0 elements in sequence"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_error(c.members), c.message) << c.members;

  auto as_array = json::parse_json<std::vector<model::ShapeNode>>(R"([["shape","x"]])");
  ASSERT_FALSE(as_array.has_value());
  EXPECT_EQ(as_array.error().message, "invalid type: sequence, expected struct Shape");
}

TEST(ModelShape, AdjustValuesText) {
  model::AdjustValueMap values{{"adj2", 0.5}, {"adj", 0.16667}, {"adj10", -1.0}, {"adj1", 1e-7}};
  std::string text;
  json::write_json(text, values);
  EXPECT_EQ(text, R"({"adj":0.16667,"adj1":1e-7,"adj10":-1.0,"adj2":0.5})");
  auto back = json::parse_json<model::AdjustValueMap>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, values);
  std::string again;
  json::write_json(again, *back);
  EXPECT_EQ(again, text);

  auto repeated = json::parse_json<model::AdjustValueMap>("{\"adj\":1,\"adj\":2} \n");
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(*repeated, (model::AdjustValueMap{{"adj", 2.0}}));

  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {R"({"adj":1} x)", "trailing characters at line 1 column 11"},
      {R"({"adj":null})", "invalid type: null, expected f64 at line 1 column 11"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
  };
  for (const Case& c : cases) {
    auto result = json::parse_json<model::AdjustValueMap>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().display(), c.display) << c.text;
  }
  // A number too large for a double never enters the map as an infinity.
  for (const auto& [text, message] :
       {std::pair{"[]", "invalid type: sequence, expected a map"}, std::pair{R"({"adj":1e400})", "number out of range"},
        std::pair{R"({"adj":-1e400})", "number out of range"}}) {
    auto result = json::parse_json<model::AdjustValueMap>(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message, message) << text;
  }
}

TEST(ModelShape, NonFiniteValuesAreFoundBeforeTheyAreStored) {
  model::Shape shape = rich_shape();
  shape.adjustValues["adj2"] = std::numeric_limits<double>::quiet_NaN();
  // Written as null, which no reader takes back.
  std::string text;
  json::write_json(text, shape.adjustValues);
  EXPECT_EQ(text, R"({"adj1":0.5,"adj2":null})");
  EXPECT_FALSE(json::parse_json<model::AdjustValueMap>(text).has_value());

  auto checked = model::check_finite_values(std::vector<model::ShapeNode>{model::Shape{}, shape});
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message, "[1].adjustValues.adj2 must be a finite number");

  shape = rich_shape();
  std::get<model::PathCubic>(shape.paths[0].commands[3]).cp1y = std::numeric_limits<double>::infinity();
  checked = model::check_finite_values(shape);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message, "paths[0].commands[3].cp1y must be a finite number");
  EXPECT_TRUE(model::check_finite_values(rich_shape()).has_value());
}

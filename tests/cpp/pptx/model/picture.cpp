// Pictures, picture fills, crops and tiles.
#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_tree.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_content_error;
using model_test::expect_round_trip;
using model_test::expect_text_error;

namespace {

const std::string kCommon =
    R"("id":3,"name":"Picture 2","description":null,"hidden":false,"placeholder":null,"transform":)"
    R"({"x":0,"y":0,"width":10,"height":20,"rotationDeg":0.0,"flipH":false,"flipV":false,)"
    R"("childX":null,"childY":null,"childWidth":null,"childHeight":null})";
const std::string kZeroCrop = R"({"left":0,"top":0,"right":0,"bottom":0})";

json::Result<model::Picture> read_picture(const std::string& members) {
  auto nodes = json::parse_json<std::vector<model::ShapeNode>>(R"([{"kind":"picture",)" + members + "}]");
  if (!nodes) return std::unexpected(nodes.error());
  return std::get<model::Picture>(nodes->at(0));
}

model::Picture plain_picture() {
  model::Picture picture;
  picture.common.id = 3;
  picture.common.name = "Picture 2";
  picture.common.transform.width = 10;
  picture.common.transform.height = 20;
  return picture;
}

}  // namespace

TEST(ModelPicture, PlainPictureWritesItsAlwaysWrittenMembers) {
  EXPECT_EQ(json::to_json(model::ShapeNode(plain_picture())),
            R"({"kind":"picture",)" + kCommon + R"(,"relationshipId":null,"mediaPartPath":null,"crop":)" + kZeroCrop +
                R"(,"fill":null,"outline":null})");
  auto back = read_picture(kCommon + R"(,"crop":)" + kZeroCrop + R"(,"relationshipId":null)");
  ASSERT_TRUE(back.has_value()) << back.error().display();
  EXPECT_EQ(*back, plain_picture());
  EXPECT_EQ(back->geometry, "rect");
}

TEST(ModelPicture, FullPictureRoundTrips) {
  model::Picture picture = plain_picture();
  picture.relationshipId = "rId2";
  picture.mediaPartPath = "ppt/media/image1.png";
  picture.crop = {-5000, 0, 12500, 0};
  picture.effects = {model::BlipGrayscale{}, model::BlipAlpha{0.5}};
  picture.geometry = "ellipse";
  picture.adjustValues = {{"adj", 0.25}};
  picture.fill = model::shape_fill_of_type("none");
  picture.outline = model::ShapeOutline{};
  picture.shapeEffects = model::ShapeEffects{};
  picture.style = model::ShapeStyle{};
  std::string text;
  expect_round_trip(std::vector<model::ShapeNode>{picture}, &text);
  EXPECT_NE(text.find(R"("crop":{"left":-5000,"top":0,"right":12500,"bottom":0},"effects":[{"type":"grayscale"},)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("geometry":"ellipse","adjustValues":{"adj":0.25},"fill":)"), std::string::npos);

  for (const char* geometry : {"Rect", "rect"}) {
    picture.geometry = geometry;
    const std::string written = json::to_json(picture);
    EXPECT_EQ(written.find("\"geometry\"") != std::string::npos, std::string(geometry) != "rect") << geometry;
  }
}

TEST(ModelPicture, Errors) {
  struct Case {
    std::string members;
    const char* message;
  };
  const std::string crop = R"(,"crop":)" + kZeroCrop;
  const Case cases[] = {
      {kCommon, "missing field `crop`"},
      {R"("x":1)", "missing field `crop`"},
      {kCommon + crop + crop, "duplicate field `crop`"},
      {kCommon + crop + R"(,"effects":null)", "invalid type: null, expected a sequence"},
      {kCommon + crop + R"(,"geometry":null)", "invalid type: null, expected a string"},
      {kCommon + crop + R"(,"relationshipId":7)", "invalid type: integer `7`, expected a string"},
      {kCommon + crop + R"(,"effects":[{"type":"blur"}])",
       "unknown variant `blur`, expected one of `biLevel`, `grayscale`, `alpha`, `luminance`, `duotone`, "
       "`colorChange`"},
      {kCommon + R"(,"crop":null)", "invalid type: null, expected struct PictureCrop"},
      {kCommon + R"(,"crop":{"left":0,"top":0,"right":0})", "missing field `bottom`"},
      {kCommon + R"(,"crop":[0,0,0])", "invalid length 3, expected struct PictureCrop with 4 elements"},
      {kCommon + R"(,"crop":[0,0,0,0,0])", "invalid length 5, expected 4 elements in sequence"},
      {kCommon + R"(,"crop":{"left":2147483648,"top":0,"right":0,"bottom":0})",
       "invalid value: integer `2147483648`, expected i32"},
      {kCommon + R"(,"crop":{"left":1.5,"top":0,"right":0,"bottom":0})",
       "invalid type: floating point `1.5`, expected i32"},
      {R"("id":3,"name":"p","transform":[0,0,0,0,0,false,false,null,null,null,null])" + crop, "missing field `hidden`"},
      {R"("id":3,"name":"p","transform":null)" + crop, "invalid type: null, expected struct ShapeTransform"},
  };
  for (const Case& c : cases) {
    auto result = read_picture(c.members);
    ASSERT_FALSE(result.has_value()) << c.members;
    EXPECT_EQ(result.error().message, c.message) << c.members;
  }
  auto as_array = json::parse_json<std::vector<model::ShapeNode>>(R"([["picture",3]])");
  ASSERT_FALSE(as_array.has_value());
  EXPECT_EQ(as_array.error().message, "invalid type: sequence, expected struct Picture");
  // Read without the node: the fallback picture reader wants an object too.
  expect_content_error<model::Picture>("[]", "invalid type: sequence, expected struct Picture");
}

TEST(ModelPictureFill, WritingLeavesOutWhatIsAbsentOrZero) {
  EXPECT_EQ(json::to_json(model::PictureFill{}), "{}");
  model::PictureFill fill;
  fill.crop.top = 1;
  EXPECT_EQ(json::to_json(fill), R"({"crop":{"left":0,"top":1,"right":0,"bottom":0}})");
  fill.tile = model::PictureTile{2, 1};
  fill.fillRect = {-5000, 0, 12500, 0};
  fill.mediaPartPath = "ppt/media/image1.png";
  fill.relationshipId = "rId1";
  std::string text;
  expect_round_trip(fill, &text);
  EXPECT_EQ(text, R"({"relationshipId":"rId1","mediaPartPath":"ppt/media/image1.png",)"
                  R"("crop":{"left":0,"top":1,"right":0,"bottom":0},)"
                  R"("fillRect":{"left":-5000,"top":0,"right":12500,"bottom":0},"tile":{"scaleX":2.0,"scaleY":1.0}})");
}

TEST(ModelPictureFill, ReadingForms) {
  for (const char* text : {"{}", "[]", R"({"other":1,"more":[null]})"})
    EXPECT_EQ(model_test::parse_ok<model::PictureFill>(text), model::PictureFill{}) << text;

  auto fill = model_test::parse_ok<model::PictureFill>(R"(["rId1",null])");
  EXPECT_EQ(fill.relationshipId, "rId1");
  EXPECT_FALSE(fill.mediaPartPath.has_value());
  EXPECT_TRUE(fill.crop.is_zero() && fill.fillRect.is_zero() && !fill.tile);

  fill = model_test::parse_ok<model::PictureFill>(
      R"({"tile":{"scaleY":1,"scaleX":2},"fillRect":[1,2,3,4],"crop":{"bottom":4,"x":0,"left":1,"top":2,"right":3},"mediaPartPath":"m"})");
  EXPECT_EQ(fill.tile, (model::PictureTile{2.0, 1.0}));
  EXPECT_EQ(fill.crop, (model::PictureCrop{1, 2, 3, 4}));
  EXPECT_EQ(fill.fillRect, fill.crop);
  EXPECT_EQ(json::to_json(fill),
            R"({"mediaPartPath":"m","crop":{"left":1,"top":2,"right":3,"bottom":4},)"
            R"("fillRect":{"left":1,"top":2,"right":3,"bottom":4},"tile":{"scaleX":2.0,"scaleY":1.0}})");
  EXPECT_FALSE(model_test::parse_ok<model::PictureFill>(R"({"tile":null})").tile.has_value());

  auto crop = model_test::parse_ok<model::PictureCrop>("[2147483647,-2147483648,0,0]");
  EXPECT_EQ(crop, (model::PictureCrop{2147483647, -2147483648, 0, 0}));
}

TEST(ModelPictureFill, Errors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case text_cases[] = {
      {"null", "invalid type: null, expected struct PictureFill"},
      {R"(["r",null,[0,0,0,0],[0,0,0,0],null,null])", "trailing characters"},
      {R"({"crop":null})", "invalid type: null, expected struct PictureCrop"},
      {R"({"crop":[1,2,3]})", "invalid length 3, expected struct PictureCrop with 4 elements"},
      {R"({"crop":[1,2,3,4,5]})", "trailing characters"},
      {R"({"relationshipId":1})", "invalid type: integer `1`, expected a string"},
      {R"({"tile":{"scaleX":1}})", "missing field `scaleY`"},
      {R"({"tile":{}})", "missing field `scaleX`"},
      {R"({"tile":[1]})", "invalid length 1, expected struct PictureTile with 2 elements"},
      {R"({"tile":[1,2,3]})", "trailing characters"},
      {R"({"tile":true})", "invalid type: boolean `true`, expected struct PictureTile"},
      {R"({"tile":{"scaleX":"1","scaleY":1}})", "invalid type: string \"1\", expected f64"},
      {R"({"tile":{"scaleX":1,"scaleX":1}})", "duplicate field `scaleX`"},
      {R"({"crop":{"left":0,"left":0}})", "duplicate field `left`"},
      {R"({"fillRect":{"left":0,"top":0,"right":-2147483649,"bottom":0}})",
       "invalid value: integer `-2147483649`, expected i32"},
  };
  for (const Case& c : text_cases) expect_text_error<model::PictureFill>(c.text, c.message);
  const Case content_cases[] = {
      {R"(["r",null,[0,0,0,0],[0,0,0,0],null,null])", "invalid length 6, expected 5 elements in sequence"},
      {R"({"crop":[1,2,3,4,5]})", "invalid length 5, expected 4 elements in sequence"},
      {R"({"tile":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
      {"7", "invalid type: integer `7`, expected struct PictureFill"},
  };
  for (const Case& c : content_cases) expect_content_error<model::PictureFill>(c.text, c.message);
}

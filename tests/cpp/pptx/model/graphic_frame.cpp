// Graphic-frame data ("graphicJson") and the type probe.
#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_tree.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;

namespace {

std::string write_graphic(const model::GraphicFrameData& data) {
  std::string out;
  json::write_json(out, data);
  return out;
}

model::Picture fallback_picture() {
  model::Picture picture;
  picture.common.id = 12;
  picture.common.name = "Object 1";
  picture.relationshipId = "rId3";
  picture.mediaPartPath = "ppt/media/image3.emf";
  return picture;
}

}  // namespace

TEST(ModelGraphicFrame, WrittenForms) {
  EXPECT_EQ(write_graphic(model::GraphicChart{"rId1", {}}),
            R"({"type":"chart","relationshipId":"rId1","partPath":null})");
  EXPECT_EQ(write_graphic(model::GraphicDiagram{}), R"({"type":"diagram","relationshipIds":[]})");
  EXPECT_EQ(write_graphic(model::GraphicUnknown{}), R"({"type":"unknown","uri":null})");
  const std::string with_picture = write_graphic(model::GraphicUnknown{"urn:ole", fallback_picture()});
  EXPECT_EQ(with_picture.rfind(R"({"type":"unknown","uri":"urn:ole","picture":{"id":12,"name":"Object 1",)", 0), 0u)
      << with_picture;
  EXPECT_EQ(with_picture.find("\"kind\""), std::string::npos);
}

TEST(ModelGraphicFrame, EveryVariantRoundTrips) {
  model::Table table;
  table.grid = {5};
  table.properties.styleId = "{style}";
  const model::GraphicFrameData cases[] = {
      table,
      model::GraphicChart{"rId1", "ppt/charts/chart1.xml"},
      model::GraphicChart{"rId1", {}},
      model::GraphicDiagram{{"rId2", "rId3", "rId4"}, "ppt/diagrams/drawing1.xml"},
      model::GraphicUnknown{"urn:x", {}},
      model::GraphicUnknown{{}, fallback_picture()},
  };
  for (const auto& data : cases) {
    const std::string text = write_graphic(data);
    auto back = json::parse_json<model::GraphicFrameData>(text + " \t\r\n");
    ASSERT_TRUE(back.has_value()) << back.error().display();
    EXPECT_EQ(*back, data) << text;
    EXPECT_EQ(write_graphic(*back), text);
    expect_round_trip(data);
  }
}

TEST(ModelGraphicFrame, AcceptedForms) {
  auto tag_last =
      json::parse_json<model::GraphicFrameData>(R"({"partPath":null,"relationshipId":"rId1","type":"chart"})");
  ASSERT_TRUE(tag_last.has_value());
  EXPECT_EQ(*tag_last, model::GraphicFrameData(model::GraphicChart{"rId1", {}}));
  auto array_chart = json::parse_json<model::GraphicFrameData>(R"(["chart","rId1",null])");
  ASSERT_TRUE(array_chart.has_value());
  EXPECT_EQ(*array_chart, *tag_last);
  auto array_unknown = json::parse_json<model::GraphicFrameData>(R"(["unknown",null])");
  ASSERT_TRUE(array_unknown.has_value());
  EXPECT_EQ(*array_unknown, model::GraphicFrameData(model::GraphicUnknown{}));

  // Inside the package text (buffered with its node) the tag may be an index.
  auto nodes = json::parse_json<std::vector<model::ShapeNode>>(
      R"([{"kind":"graphicFrame","id":1,"name":"Chart","hidden":false,"transform":[0,0,0,0,0,false,false,null,null,null,null],)"
      R"("data":{"type":1,"relationshipId":"rId1","partPath":null}}])");
  ASSERT_TRUE(nodes.has_value()) << nodes.error().display();
  EXPECT_EQ(std::get<model::GraphicFrame>(nodes->at(0)).data, *tag_last);
}

TEST(ModelGraphicFrame, Errors) {
  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {R"({"type":"picture"})",
       "unknown variant `picture`, expected one of `table`, `chart`, `diagram`, `unknown` at line 1 column 17"},
      {R"({"type":1,"relationshipId":"rId1","partPath":null})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {R"(["chart","rId1"])", "invalid length 1, expected struct variant GraphicFrameData::Chart with 2 elements"},
      {R"(["chart"])", "invalid length 0, expected struct variant GraphicFrameData::Chart with 2 elements"},
      {R"(["diagram"])", "invalid length 0, expected struct variant GraphicFrameData::Diagram with 2 elements"},
      {R"(["unknown"])", "invalid length 0, expected struct variant GraphicFrameData::Unknown with 2 elements"},
      {R"({"type":"chart","partPath":null})", "missing field `relationshipId`"},
      {R"({"type":"chart","relationshipId":null})", "invalid type: null, expected a string"},
      {R"({"type":"diagram","relationshipIds":"rId1"})", "invalid type: string \"rId1\", expected a sequence"},
      {R"({"type":"diagram"})", "missing field `relationshipIds`"},
      {R"({"type":"chart","relationshipId":"a","relationshipId":"b"})", "duplicate field `relationshipId`"},
      {R"({"relationshipId":"a"})", "missing field `type` at line 1 column 22"},
      {R"({"type":"chart","type":"chart"})", "duplicate field `type` at line 1 column 23"},
      {"[]", "missing field `type` at line 1 column 2"},
      {"null", "invalid type: null, expected internally tagged enum GraphicFrameData at line 1 column 4"},
      {R"({"type":"unknown","uri":null} x)", "trailing characters at line 1 column 31"},
  };
  for (const Case& c : cases) {
    auto result = json::parse_json<model::GraphicFrameData>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().display(), c.display) << c.text;
  }
  auto no_data = json::parse_json<std::vector<model::ShapeNode>>(
      R"([{"kind":"graphicFrame","id":1,"name":"x","hidden":false,"transform":[0,0,0,0,0,false,false,null,null,null,null]}])");
  ASSERT_FALSE(no_data.has_value());
  EXPECT_EQ(no_data.error().message, "missing field `data`");
}

TEST(ModelTagProbe, ReadsOnlyTheType) {
  auto table = json::parse_json<model::Tag>(R"({"rows":[[{"any":"thing"}],[1,2,{"x":[]}]],"type":"table","grid":7})");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->type, "table");
  auto array = json::parse_json<model::Tag>(R"(["chart"] )");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->type, "chart");

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"grid":[]})", "missing field `type`"},
      {R"({"type":"a","type":"b"})", "duplicate field `type`"},
      {"[]", "invalid length 0, expected struct Tag with 1 element"},
      {R"(["chart","x"])", "trailing characters"},
      {R"({"type":1})", "invalid type: integer `1`, expected a string"},
      {"true", "invalid type: boolean `true`, expected struct Tag"},
      {R"({"type":"table","rows":[1,]})", "trailing comma"},
  };
  for (const Case& c : cases) {
    auto result = json::parse_json<model::Tag>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
    EXPECT_TRUE(result.error().has_position()) << c.text;
  }
}

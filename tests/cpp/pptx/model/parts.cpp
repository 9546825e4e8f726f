// Slides, layouts, masters, colour maps, the presentation part, relationships,
// media, diagram drawings, comments and comment authors.
#include <gtest/gtest.h>

#include <string>

#include "pptx/model/package_json.hpp"
#include "support.hpp"

namespace json = velmora::json;
namespace model = velmora::pptx::model;
using model_test::expect_round_trip;
using model_test::expect_text_error;
using model_test::parse_ok;

TEST(ModelSlides, MinimalAndFullSlides) {
  model::Slide slide;
  slide.partPath = "ppt/slides/slide1.xml";
  std::string text;
  expect_round_trip(slide, &text);
  EXPECT_EQ(
      text,
      R"({"partPath":"ppt/slides/slide1.xml","name":null,"layoutPartPath":null,"showMasterShapes":true,"background":null,"shapes":[]})");

  slide.name = "Intro";
  slide.layoutPartPath = "ppt/slideLayouts/slideLayout1.xml";
  slide.background = model::shape_fill_of_type("none");
  slide.backgroundPicture = model::PictureFill{};
  slide.backgroundReference = model::StyleReference{1001, {}};
  slide.shapes.push_back(model::Shape{});
  slide.colorMapOverride = model::ColorMap{};
  slide.notes = "Say hello";
  slide.hidden = false;
  expect_round_trip(slide, &text);
  const auto order = {"\"background\"",  "\"backgroundPicture\"",   "\"backgroundReference\"",
                      "\"shapes\"",      "\"colorMapOverride\":{}", "\"notes\"",
                      "\"hidden\":false"};
  std::size_t at = 0;
  for (const char* key : order) {
    const auto found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
}

TEST(ModelSlides, ReadingRules) {
  const std::string base = R"("partPath":"p","showMasterShapes":false,"shapes":[])";
  auto slide = parse_ok<model::Slide>("{" + base + R"(,"hidden":null,"unknown":{"a":[1]}})");
  EXPECT_TRUE(slide.notes.empty());
  EXPECT_FALSE(slide.hidden.has_value());
  EXPECT_FALSE(slide.colorMapOverride.has_value());
  EXPECT_FALSE(parse_ok<model::Slide>("{" + base + R"(,"colorMapOverride":null})").colorMapOverride.has_value());

  auto array8 = parse_ok<model::Slide>(R"(["p",null,null,true,null,null,null,[]])");
  EXPECT_FALSE(array8.colorMapOverride || array8.hidden);

  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"{" + base + R"(,"notes":null})", "invalid type: null, expected a string"},
      {R"({"partPath":"p","shapes":[]})", "missing field `showMasterShapes`"},
      {R"({"partPath":"p","showMasterShapes":null,"shapes":[]})", "invalid type: null, expected a boolean"},
      {R"({"name":"x"})", "missing field `partPath`"},
      {"{" + base + R"(,"shapes":[]})", "duplicate field `shapes`"},
      {R"(["p",null,null,true,null,null,null])", "invalid length 7, expected struct Slide with 11 elements"},
      {R"(["p",null,null,true,null,null,null,[],null,"",null,1])", "trailing characters"},
      {"{" + base + R"(,"colorMapOverride":[]})", "invalid type: sequence, expected a map"},
      {"{" + base + R"(,"colorMapOverride":{"bg1":1}})", "invalid type: integer `1`, expected a string"},
  };
  for (const Case& c : cases) expect_text_error<model::Slide>(c.text, c.message);

  expect_text_error<std::vector<model::Slide>>("{}", "invalid type: map, expected a sequence");
  expect_text_error<std::vector<model::SlideLayout>>("[1]", "invalid type: integer `1`, expected struct SlideLayout");
  expect_text_error<model::SlideLayout>(R"(["p",null,null,null,true,null])",
                                        "invalid length 8, expected struct SlideLayout with 10 elements");
  expect_text_error<model::SlideLayout>(R"(["p",null,null,null,true])",
                                        "invalid length 5, expected struct SlideLayout with 10 elements");
}

TEST(ModelSlides, ColorMapsKeepTheirOrder) {
  model::ColorMap map;
  map.set("text1", "dk1");
  map.set("background1", "lt1");
  map.set("B", "accent1");
  EXPECT_EQ(json::to_json(map), R"({"text1":"dk1","background1":"lt1","B":"accent1"})");
  auto back = parse_ok<model::ColorMap>(R"({"b":"x","a":"y","b":"z"})");
  EXPECT_EQ(back.entries, (std::vector<std::pair<std::string, std::string>>{{"b", "z"}, {"a", "y"}}));
}

TEST(ModelSlides, Masters) {
  model::SlideMaster master;
  master.partPath = "ppt/slideMasters/slideMaster1.xml";
  master.layoutPartPaths = {"ppt/slideLayouts/slideLayout1.xml"};
  std::string text;
  expect_round_trip(master, &text);
  EXPECT_EQ(text.find("colorMap"), std::string::npos);
  EXPECT_NE(text.find(R"("textStyles":{"title":[],"body":[],"other":[]})"), std::string::npos);
  master.colorMap.set("accent1", "accent2");
  master.textStyles.body.resize(2);
  expect_round_trip(master);

  auto nine = parse_ok<model::SlideMaster>(R"(["m",null,null,[],null,null,null,[],{"title":[],"body":[],"other":[]}])");
  EXPECT_TRUE(nine.colorMap.empty());
  expect_text_error<model::SlideMaster>(R"(["m",null,null,[],null,null,null,[]])",
                                        "invalid length 8, expected struct SlideMaster with 10 elements");
  expect_text_error<model::SlideMaster>(R"({"partPath":"m","layoutPartPaths":[],"shapes":[]})",
                                        "missing field `textStyles`");
  expect_text_error<model::SlideMaster>(
      R"({"partPath":"m","layoutPartPaths":[],"shapes":[],"textStyles":{"title":[],"body":[]}})",
      "missing field `other`");
}

TEST(ModelPresentation, FormsAndErrors) {
  model::Presentation presentation;
  presentation.partPath = "ppt/presentation.xml";
  presentation.widthEmu = 12192000;
  presentation.heightEmu = 6858000;
  std::string text;
  expect_round_trip(presentation, &text);
  EXPECT_EQ(
      text,
      R"({"partPath":"ppt/presentation.xml","widthEmu":12192000,"heightEmu":6858000,"slides":[],"masterPartPaths":[]})");
  for (int first : {0, -5}) {
    presentation.firstSlideNum = first;
    expect_round_trip(presentation, &text);
    EXPECT_NE(text.find("\"firstSlideNum\":" + std::to_string(first)), std::string::npos);
  }
  presentation.slides = {{4294967295u, "rId2", "ppt/slides/slide1.xml"}};
  presentation.defaultTextStyle.resize(9);
  presentation.defaultTextParagraph = model::ParagraphProperties{};
  expect_round_trip(presentation);

  auto short_array = parse_ok<model::Presentation>(R"(["p",1,2,7,[],[]])");
  EXPECT_EQ(short_array.firstSlideNum, 7);
  EXPECT_TRUE(short_array.defaultTextStyle.empty());
  EXPECT_FALSE(short_array.defaultTextParagraph.has_value());

  expect_text_error<model::Presentation>(R"(["p",1,2])",
                                         "invalid length 4, expected struct Presentation with 8 elements");
  expect_text_error<model::Presentation>(R"({"partPath":"p","widthEmu":12192000.0})",
                                         "invalid type: floating point `12192000.0`, expected i64");
  expect_text_error<model::Presentation>(R"({"partPath":"p","widthEmu":1,"heightEmu":2,"firstSlideNum":2147483648})",
                                         "invalid value: integer `2147483648`, expected i32");
  expect_text_error<model::SlideReference>(R"({"id":4294967296,"relationshipId":"r","partPath":"p"})",
                                           "invalid value: integer `4294967296`, expected u32");
  expect_text_error<model::SlideReference>(R"([1,"r"])",
                                           "invalid length 2, expected struct SlideReference with 3 elements");
}

TEST(ModelRelationships, FormsAndErrors) {
  model::Relationship external{"rId1", "http://t/hyperlink", "https://example.com", model::TargetMode::external, {}};
  std::string text;
  expect_round_trip(external, &text);
  EXPECT_EQ(
      text,
      R"({"id":"rId1","relationshipType":"http://t/hyperlink","target":"https://example.com","targetMode":"external","resolvedTarget":null})");

  model::RelationshipMap map;
  for (const char* key : {"ppt/slides/slide1.xml", "", "ppt/_rels", "ppt/a", "ppt/B"}) map[key] = {};
  EXPECT_EQ(json::to_json(map), R"({"":[],"ppt/B":[],"ppt/_rels":[],"ppt/a":[],"ppt/slides/slide1.xml":[]})");
  expect_round_trip(map);

  auto no_target =
      parse_ok<model::Relationship>(R"({"id":"r","relationshipType":"t","target":"x","targetMode":{"internal":null}})");
  EXPECT_EQ(no_target.targetMode, model::TargetMode::internal);
  EXPECT_FALSE(no_target.resolvedTarget.has_value());

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"id":"r","relationshipType":"t","target":"x"})", "missing field `targetMode`"},
      {R"({"id":"r","relationshipType":"t","target":"x","targetMode":"External"})",
       "unknown variant `External`, expected `internal` or `external`"},
      {R"({"id":"r","relationshipType":"t","target":"x","targetMode":{"internal":1}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"id":"r","relationshipType":"t","target":"x","targetMode":{}})", "expected value"},
      {R"({"id":"r","relationshipType":"t","target":"x","targetMode":null})", "expected value"},
      {R"(["r","t","x","internal"])", "invalid length 4, expected struct Relationship with 5 elements"},
  };
  for (const Case& c : cases) expect_text_error<model::Relationship>(c.text, c.message);
  expect_text_error<model::RelationshipMap>("[]", "invalid type: sequence, expected a map");
  expect_text_error<model::RelationshipMap>(R"({"a":{}})", "invalid type: map, expected a sequence");
}

TEST(ModelMedia, BytesAndDrawings) {
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{}, R"("")"}, {{'M'}, R"("TQ==")"}, {{'M', 'a'}, R"("TWE=")"}, {{'M', 'a', 'n'}, R"("TWFu")"}};
  for (const auto& [bytes, encoded] : cases) {
    model::MediaPart media{"ppt/media/image1.png", "image/png", bytes};
    std::string text;
    expect_round_trip(media, &text);
    EXPECT_EQ(text,
              std::string(R"({"partPath":"ppt/media/image1.png","contentType":"image/png","bytes":)") + encoded + "}");
  }
  auto from_array = parse_ok<model::MediaPart>(R"({"partPath":"p","contentType":"c","bytes":[77,97,110]})");
  EXPECT_EQ(from_array.bytes, (std::vector<std::uint8_t>{'M', 'a', 'n'}));
  expect_text_error<model::MediaPart>(R"({"partPath":"p","contentType":"c","bytes":"TWE"})", "Invalid padding");
  expect_text_error<model::MediaPart>(R"({"partPath":"p","contentType":"c","bytes":[256]})",
                                      "data did not match any variant of untagged enum Bytes");
  expect_text_error<model::MediaPart>(R"({"partPath":"p","contentType":"c","bytes":null})",
                                      "data did not match any variant of untagged enum Bytes");
  expect_text_error<model::MediaPart>(R"({"partPath":"p","contentType":"c"})", "missing field `bytes`");

  model::DiagramDrawing drawing{"ppt/diagrams/drawing1.xml", {}};
  std::string text;
  expect_round_trip(drawing, &text);
  EXPECT_EQ(text, R"({"partPath":"ppt/diagrams/drawing1.xml","shapes":[]})");
}

TEST(ModelComments, AuthorsAndComments) {
  model::CommentAuthor author{"0", "Ann", "", {}, {}, {}, {}};
  std::string text;
  expect_round_trip(author, &text);
  EXPECT_EQ(text, R"({"id":"0","name":"Ann","initials":""})");
  expect_round_trip(model::CommentAuthor{"1", "Bo", "B", 4294967295u, 3, "u", "AD"});
  EXPECT_EQ(parse_ok<model::CommentAuthor>(R"({"name":"Ann","id":"0","x":[]})"), author);
  EXPECT_EQ(parse_ok<model::CommentAuthor>(R"(["0","Ann","",null,null,null,null])"), author);

  model::Comment comment{"0:1", "0", "ppt/slides/slide1.xml",     "Looks good", {}, -914400, 0,
                         {},    {},  model::CommentFlavor::modern};
  expect_round_trip(comment, &text);
  EXPECT_EQ(
      text,
      R"({"id":"0:1","authorId":"0","slidePartPath":"ppt/slides/slide1.xml","text":"Looks good","xEmu":-914400,"yEmu":0,"flavor":"modern"})");
  expect_round_trip(
      model::Comment{"c", "a", "s", "t", "2024-01-01T00:00:00", 1, 2, "p", "resolved", model::CommentFlavor::legacy});

  struct Case {
    const char* text;
    const char* message;
  };
  const Case author_cases[] = {
      {R"({"id":"0","name":"Ann","initials":null})", "invalid type: null, expected a string"},
      {R"({"initials":"A"})", "missing field `id`"},
      {R"({"id":"0","name":"A","lastIndex":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":"0","name":"A","lastIndex":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id":"0","name":"A","lastIndex":3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"(["0","Ann","",null,null,null])", "invalid length 6, expected struct CommentAuthor with 7 elements"},
      {R"(["0","Ann"])", "invalid length 3, expected struct CommentAuthor with 7 elements"},
  };
  for (const Case& c : author_cases) expect_text_error<model::CommentAuthor>(c.text, c.message);
  const Case comment_cases[] = {
      {R"({"id":"c","authorId":"a","slidePartPath":"s","xEmu":1,"yEmu":2})", "missing field `text`"},
      {R"({"id":"c","authorId":"a","slidePartPath":"s","text":"t","xEmu":1,"yEmu":2})", "missing field `flavor`"},
      {R"({"id":"c","authorId":"a","slidePartPath":"s","text":"t","xEmu":1,"xEmu":2})", "duplicate field `xEmu`"},
      {R"({"xEmu":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"xEmu":-0})", "invalid type: floating point `-0.0`, expected i64"},
      {R"({"flavor":"Modern"})", "unknown variant `Modern`, expected `legacy` or `modern`"},
      {R"({"flavor":null})", "expected value"},
      {R"(["c","a","s","t",null,1,2,null,null,"legacy",1])", "trailing characters"},
  };
  for (const Case& c : comment_cases) expect_text_error<model::Comment>(c.text, c.message);
  EXPECT_EQ(parse_ok<model::Comment>(R"(["c","a","s","t",null,1,2,null,null,{"modern":null}])").flavor,
            model::CommentFlavor::modern);
}

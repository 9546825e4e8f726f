#include "render/display_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/reader.hpp"

namespace velmora::render {
namespace {

using pptx::model::PathClose;
using pptx::model::PathCubic;
using pptx::model::PathLine;
using pptx::model::PathMove;
using pptx::model::PathQuad;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::string text_of(const DisplayItem& item) { return json::to_json(item); }

ShapeItem box_shape() {
  ShapeItem s;
  s.object_id = 4;
  s.shape_id = "s4";
  s.name = "Box";
  s.w = 10;
  s.h = 20;
  s.geometry = "rect";
  s.path = {PathMove{0, 0}, PathLine{1, 0}, PathClose{}};
  return s;
}
constexpr std::string_view box_head =
    R"({"kind":"shape","objectId":4,"shapeId":"s4","name":"Box","x":0.0,"y":0.0,"w":10.0,"h":20.0,)"
    R"("geometry":"rect","path":[{"type":"move","x":0.0,"y":0.0},{"type":"line","x":1.0,"y":0.0},{"type":"close"}])";

TEST(DisplayListJson, EmptySlideHasExactlyTheFiveMembersInOrder) {
  DisplayList list;
  list.width = 1280;
  list.height = 720;
  list.background = SolidPaint{"#ffffff"};
  std::string out = "prefix:";
  write_display_list_json(list, out);
  EXPECT_EQ(out, R"(prefix:{"contractVersion":2,"width":1280.0,"height":720.0,)"
                 R"("background":{"kind":"solid","color":"#ffffff"},"primitives":[]})");
}

TEST(DisplayListJson, ShapeMembersFollowTheirOmissionRules) {
  struct Case {
    const char* name;
    void (*edit)(ShapeItem&);
    std::string tail;  // after the head, before the closing brace
  };
  const std::vector<Case> cases = {
      {"bare", [](ShapeItem&) {}, ""},
      {"rotation 90", [](ShapeItem& s) { s.transform.rotation_deg = 90; }, R"(,"transform":{"rotationDeg":90.0})"},
      {"flipH alone", [](ShapeItem& s) { s.transform.flip_h = true; }, R"(,"transform":{"flipH":true})"},
      {"NaN rotation", [](ShapeItem& s) { s.transform.rotation_deg = nan; }, R"(,"transform":{"rotationDeg":null})"},
      {"adjust values by name",
       [](ShapeItem& s) { s.adjust_values = {{"adj2", 0.5f}, {"adj", 0.25f}, {"adj1", 1.0f}, {"b", nan}}; },
       R"(,"adjustValues":{"adj":0.25,"adj1":1.0,"adj2":0.5,"b":null})"},
      {"flags and clip",
       [](ShapeItem& s) {
         s.geometry_fallback = true;
         s.even_odd = true;
         s.clip = DisplayPath{PathQuad{0.5, 1e16, 2e16, 1.5e-7}};
       },
       R"(,"geometryFallback":true,"clip":[{"type":"quad","cpx":0.5,"cpy":10000000000000000.0,"x":2e+16,)"
       R"("y":1.5e-7}],"evenOdd":true)"},
      {"gradient fill, stroke with ends, shadow",
       [](ShapeItem& s) {
         s.fill = GradientPaint{GradientType::rectangular, std::nullopt, {{"#FF0000", 0}, {"#0000FF80", 1}}};
         StrokeStyle stroke;
         stroke.color = "#000000";
         stroke.width = 1.3333334f;
         stroke.dashed = true;
         stroke.paint = GradientPaint{GradientType::linear, 45.0f, {}};
         stroke.join = "round";
         stroke.tail_end = StrokeEnd{"triangle", 3, 4.5f};
         s.stroke = stroke;
         DropShadow shadow;
         shadow.color = "#00000080";
         shadow.dx = shadow.dy = 2.8284268f;
         shadow.scale_y = 0.5f;
         shadow.paths = {ShadowPath{{PathCubic{0, 0, 1, 1, 2, 2}}, std::nullopt, true}};
         s.shadow = shadow;
         s.transform.flip_v = true;
       },
       R"(,"fill":{"kind":"gradient","gradientType":"rectangular","stops":[{"position":0.0,"color":"#FF0000"},)"
       R"({"position":1.0,"color":"#0000FF80"}]},"stroke":{"color":"#000000","width":1.3333334,"dashed":true,)"
       R"("paint":{"kind":"gradient","gradientType":"linear","angleDeg":45.0,"stops":[]},"join":"round",)"
       R"("tailEnd":{"kind":"triangle","width":3.0,"length":4.5}},"shadow":{"color":"#00000080","dx":2.8284268,)"
       R"("dy":2.8284268,"scaleY":0.5,"paths":[{"path":[{"type":"cubic","cp1x":0.0,"cp1y":0.0,"cp2x":1.0,)"
       R"("cp2y":1.0,"x":2.0,"y":2.0}],"fill":true}]},"transform":{"flipV":true})"},
      {"plain shadow", [](ShapeItem& s) { s.shadow = DropShadow{"#000000", {}}; }, R"(,"shadow":{"color":"#000000"})"},
  };
  for (const Case& c : cases) {
    ShapeItem s = box_shape();
    c.edit(s);
    EXPECT_EQ(text_of({s}), std::string(box_head) + c.tail + "}") << c.name;
  }
}

TEST(DisplayListJson, ImageCropEffectsAndTile) {
  struct Case {
    const char* name;
    void (*edit)(ImageItem&);
    std::string tail;
  };
  const std::vector<Case> cases = {
      {"no crop", [](ImageItem&) {}, ""},
      {"left crop only", [](ImageItem& i) { i.crop.left = 0.25f; }, R"(,"crop":{"left":0.25})"},
      {"NaN edge is set", [](ImageItem& i) { i.crop.bottom = nan; }, R"(,"crop":{"bottom":null})"},
      {"effects in order",
       [](ImageItem& i) {
         i.effects = {BiLevelEffect{0.5f},
                      GrayscaleEffect{},
                      AlphaEffect{0.25f},
                      LuminanceEffect{0.1f, -0.2f},
                      DuotoneEffect{"#000000", "#FFFFFF"},
                      ColorChangeEffect{"#FFFFFF", "#000000", true},
                      ColorChangeEffect{"#FFFFFF", "#000000", false}};
       },
       R"(,"effects":[{"kind":"biLevel","threshold":0.5},{"kind":"grayscale"},{"kind":"alpha","amount":0.25},)"
       R"({"kind":"luminance","brightness":0.1,"contrast":-0.2},{"kind":"duotone","shadow":"#000000",)"
       R"("highlight":"#FFFFFF"},{"kind":"colorChange","from":"#FFFFFF","to":"#000000"},)"
       R"({"kind":"colorChange","from":"#FFFFFF","to":"#000000","useAlpha":false}])"},
      {"tile and clip path",
       [](ImageItem& i) {
         i.tile = ImageTile{0.5f, 2};
         i.path = DisplayPath{PathMove{0, 1}};
         i.geometry_fallback = true;
       },
       R"(,"tile":{"scaleX":0.5,"scaleY":2.0},"path":[{"type":"move","x":0.0,"y":1.0}],"geometryFallback":true)"},
  };
  for (const Case& c : cases) {
    ImageItem i;
    i.object_id = 7;
    i.name = "Picture 6";
    i.asset_id = "/ppt/media/image1.png";
    c.edit(i);
    EXPECT_EQ(text_of({i}), R"({"kind":"image","objectId":7,"name":"Picture 6","x":0.0,"y":0.0,"w":0.0,"h":0.0,)"
                            R"("assetId":"/ppt/media/image1.png")" +
                                c.tail + "}")
        << c.name;
  }
}

TEST(DisplayListJson, TextBoxWritesParagraphsAlwaysAndLinesWhenAny) {
  TextBoxItem t;
  t.object_id = 2;
  t.name = "not written";
  t.anchor = TextAnchor::center;
  EXPECT_EQ(text_of({t}),
            R"({"kind":"textBox","objectId":2,"x":0.0,"y":0.0,"w":0.0,"h":0.0,"anchor":"center","paragraphs":[]})");

  DisplaySpan span{"a\tb\x1f\"/\xc3\xa9", "Calibri", "#000000", 18, false, true, false};
  t.paragraphs = {DisplayParagraph{{span}, 1, TextAlign::justify}, DisplayParagraph{{}, 0, std::nullopt}};
  t.story_id = "inherited:3";
  t.text_shadow = DropShadow{"#000000", {}, 2};
  EXPECT_EQ(text_of({t}), R"({"kind":"textBox","textShadow":{"color":"#000000","blur":2.0},"objectId":2,)"
                          R"("storyId":"inherited:3","x":0.0,"y":0.0,"w":0.0,"h":0.0,"anchor":"center",)"
                          R"("paragraphs":[{"align":"justify","level":1,"runs":[{"text":"a\tb\u001f\"/é",)"
                          R"("fontFamily":"Calibri","fontSizePt":18.0,"italic":true,"color":"#000000"}]},)"
                          R"({"level":0,"runs":[]}]})");

  GlyphRun run;
  run.text = "Hi";
  run.end = 2;
  run.x = 10;
  run.width = 12.5f;
  run.font_id = 1;
  run.font_family = "DejaVu Sans";
  run.font_size_px = 24;
  run.color = "#000000";
  run.glyphs = {PositionedGlyph{43, 0, 10, 6.25f, 0, 30}};
  TextLine line;
  line.runs = {run};
  line.caret_stops = {CaretStop{0, 10}, CaretStop{2, 22.5f}};
  line.height = 28;
  line.baseline = 30;
  line.end = 2;
  t.paragraphs.clear();
  t.text_shadow.reset();
  t.story_id.reset();
  t.lines = {line};
  t.overflow = true;
  t.transform.rotation_deg = -45;
  EXPECT_EQ(text_of({t}), R"({"kind":"textBox","objectId":2,"x":0.0,"y":0.0,"w":0.0,"h":0.0,"anchor":"center",)"
                          R"("paragraphs":[],"lines":[{"x":0.0,"y":0.0,"width":0.0,"height":28.0,"baseline":30.0,)"
                          R"("start":0,"end":2,"runs":[{"text":"Hi","start":0,"end":2,"x":10.0,"width":12.5,)"
                          R"("fontId":1,"fontFamily":"DejaVu Sans","fontSizePx":24.0,"bold":false,"italic":false,)"
                          R"("underline":false,"color":"#000000","glyphs":[{"glyphId":43,"cluster":0,"x":10.0,)"
                          R"("advance":6.25,"xOffset":0.0,"yOffset":30.0}]}],"caretStops":[{"position":0,"x":10.0},)"
                          R"({"position":2,"x":22.5}]}],"overflow":true,"transform":{"rotationDeg":-45.0}})");

  t.lines[0].runs[0].letter_spacing_px = 1.5f;
  t.lines[0].runs[0].baseline_offset_px = -4;
  EXPECT_NE(text_of({t}).find(R"("color":"#000000","letterSpacingPx":1.5,"baselineOffsetPx":-4.0,"glyphs")"),
            std::string::npos);
}

TEST(DisplayListJson, PlaceholderAndGroupsNestTheirChildren) {
  PlaceholderItem chart_stand_in;
  chart_stand_in.object_id = 9;
  chart_stand_in.name = "Chart 8";
  chart_stand_in.label = "Chart";
  TableItem table;
  table.object_id = 5;
  table.shape_id = "t5";
  table.name = "Table 4";
  table.label = "Table, 1 rows, 1 columns";
  table.primitives = {DisplayItem{chart_stand_in}};
  ChartItem chart;
  chart.label = "Chart";
  chart.transform.flip_h = true;
  chart.primitives = {DisplayItem{table}};
  EXPECT_EQ(text_of({chart}),
            R"({"kind":"chart","objectId":0,"name":"","x":0.0,"y":0.0,"w":0.0,"h":0.0,"label":"Chart","primitives":[)"
            R"({"kind":"table","objectId":5,"shapeId":"t5","name":"Table 4","x":0.0,"y":0.0,"w":0.0,"h":0.0,)"
            R"("label":"Table, 1 rows, 1 columns","primitives":[{"kind":"placeholder","objectId":9,"name":"Chart 8",)"
            R"("x":0.0,"y":0.0,"w":0.0,"h":0.0,"label":"Chart"}]}],"transform":{"flipH":true}})");
}

TEST(DisplayListJson, PixelNumbersUseTheShortestF32Text) {
  const std::vector<std::pair<float, std::string_view>> cases = {
      {1e13f, "1e+13"},
      {0.0000015f, "0.0000015"},
      {0.00000015f, "1.5e-7"},
      {-0.0f, "-0.0"},
      {nan, "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {1e12f, "1000000000000.0"},
      {13.333333f, "13.333333"},
      {63.999996f, "63.999996"},
  };
  for (const auto& [value, expected] : cases) {
    PlaceholderItem p;
    p.x = value;
    const std::string text = text_of({p});
    EXPECT_NE(text.find(R"("x":)" + std::string(expected) + ","), std::string::npos) << text;
  }
}

TEST(DisplayListJson, EveryWrittenTextParses) {
  DisplayList list;
  list.background = GradientPaint{GradientType::path, nan, {{"#FFFFFF", nan}}};
  ShapeItem s = box_shape();
  s.path.push_back(PathMove{std::nan(""), -std::numeric_limits<double>::infinity()});
  list.primitives = {DisplayItem{s}, DisplayItem{ImageItem{}}, DisplayItem{TextBoxItem{}}};
  std::string out;
  write_display_list_json(list, out);
  auto value = json::parse_content(out);
  ASSERT_TRUE(value.has_value()) << out;
}

}  // namespace
}  // namespace velmora::render

#include "render/shape_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slide_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;

model::ColorValue tree_rgb(const char* hex) {
  model::ColorValue c;
  c.rgb = hex;
  return c;
}

TEST(ShapeTreeWalk, GroupsMapTheirChildSpaceButKeepTheirTurnsToThemselves) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> child_width;
    double rotation;
    Box child;
  };
  const std::vector<Case> cases = {
      {"scaled twice", 100, 30, {120, 120, 40, 40}},
      {"child width 0: top-level mapping", 0, 0, {10, 10, 20, 20}},
  };
  for (const Case& c : cases) {
    Deck deck;
    model::GroupShape group;
    group.common = common(2, 100, 100, 200, 200);
    group.common.transform.rotationDeg = c.rotation;
    group.common.transform.flipH = true;
    group.common.transform.childX = 0;
    group.common.transform.childY = 0;
    group.common.transform.childWidth = c.child_width ? *c.child_width * kEmuPerPx : 0;
    group.common.transform.childHeight = 100 * kEmuPerPx;
    group.children = {shape(3, 10, 10, 20, 20)};
    deck.master().shapes = {group};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    const auto shapes = items_of<ShapeItem>(*list);
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    EXPECT_EQ(box_of(*shapes[0]), c.child) << c.name;
    EXPECT_TRUE(shapes[0]->transform.is_identity()) << c.name;
    EXPECT_EQ(shapes[0]->shape_id, "master:/ppt/slideMasters/slideMaster1.xml:0:0");
  }
}

TEST(ShapeTreeWalk, SlidePlaceholdersWithoutASizeTakeTheirPlaceholderBox) {
  Deck deck;
  const model::Placeholder body{"body", 1, {}, {}};
  model::Shape master_ph = shape(2, 5, 5, 50, 50);
  master_ph.common.placeholder = body;
  model::Shape layout_ph = shape(3, 10, 20, 300, 40);
  layout_ph.common.placeholder = body;
  layout_ph.common.transform.rotationDeg = 90;
  model::ShapeOutline red;
  red.color = tree_rgb("FF0000");
  layout_ph.outline = red;
  deck.master().shapes = {master_ph};
  deck.layout().shapes = {layout_ph};
  pptx::view::ShapeSnapshot s = snapshot("s1", 0, 0, 0, 0, 0);
  s.placeholder = body;
  deck.input.slide.shapes = {s};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  auto shapes = items_of<ShapeItem>(*list);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(box_of(*shapes[0]), (Box{10, 20, 300, 40}));
  EXPECT_EQ(shapes[0]->transform.rotation_deg, 90.0f);
  ASSERT_TRUE(shapes[0]->stroke);
  EXPECT_EQ(shapes[0]->stroke->color, "#FF0000");

  // An outline cleared in the deck stays cleared.
  deck.input.slide.shapes[0].outline = model::ShapeOutline{};
  list = deck.lay_out(fonts());
  EXPECT_FALSE(items_of<ShapeItem>(*list)[0]->stroke);

  // With the layout placeholder empty too, the master's box applies.
  deck.layout().shapes[0].common().transform = {};
  list = deck.lay_out(fonts());
  EXPECT_EQ(box_of(*items_of<ShapeItem>(*list)[0]), (Box{5, 5, 50, 50}));
}

// A slide title whose own style references a fill and a line, over layout
// and master placeholders that may set fills and outlines of their own.
TEST(ShapeTreeWalk, AStyleReferenceWinsOverTheFillsOfLaterPlaceholders) {
  const model::Placeholder title{"title", {}, {}, {}};
  model::ShapeStyle styled;
  styled.fill = model::StyleReference{1, tree_rgb("4472C4")};
  styled.line = model::StyleReference{3, tree_rgb("2F528F")};
  model::ShapeStyle switched_off;
  switched_off.lineDisabled = true;
  model::ShapeOutline red;
  red.color = tree_rgb("FF0000");
  model::ShapeOutline wide;
  wide.width = 19050;
  struct Node {
    std::optional<model::ShapeFill> fill;
    std::optional<model::ShapeOutline> outline;
    std::optional<model::ShapeStyle> style;
  };
  const model::ShapeFill none = model::shape_fill_of_type("none");
  const model::ShapeFill green{"solid", tree_rgb("00FF00"), {}};
  struct Case {
    const char* name;
    Node own, layout, master;
    std::optional<std::string> fill;
    std::optional<std::string> stroke;
    float stroke_width;
  };
  const std::vector<Case> cases = {
      {"master noFill and line off under an own style",
       {{}, {}, styled},
       {},
       {none, {}, switched_off},
       "#4472C4",
       "#2F528F",
       1},
      {"layout fill and outline under an own style", {{}, {}, styled}, {green, red, {}}, {}, "#4472C4", "#2F528F", 1},
      {"own fill and outline before the own style",
       {green, red, styled},
       {},
       {none, {}, switched_off},
       "#00FF00",
       "#FF0000",
       1},
      {"layout style over the master's fill, own outline width over it",
       {{}, wide, {}},
       {{}, {}, styled},
       {none, red, switched_off},
       "#4472C4",
       "#2F528F",
       2},
      {"no style: the master's fill and outline", {}, {}, {green, red, {}}, "#00FF00", "#FF0000", 1},
  };
  for (const Case& c : cases) {
    Deck deck;
    const auto placeholder_shape = [&](std::uint32_t id, const Node& node) {
      model::Shape s = shape(id, 10, 10, 200, 50);
      s.common.placeholder = title;
      s.fill = node.fill;
      if (node.outline) s.outline = *node.outline;
      if (node.style) s.style = *node.style;
      return s;
    };
    deck.master().shapes = {placeholder_shape(2, c.master)};
    deck.layout().shapes = {placeholder_shape(3, c.layout)};
    deck.slide().shapes = {placeholder_shape(4, c.own)};
    pptx::view::ShapeSnapshot s = snapshot("s1", 4, 10, 10, 200, 50);
    s.placeholder = title;
    deck.input.slide.shapes = {s};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list) << c.name;
    const auto shapes = items_of<ShapeItem>(*list);
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    const auto* solid = shapes[0]->fill ? std::get_if<SolidPaint>(&*shapes[0]->fill) : nullptr;
    EXPECT_EQ(solid ? std::optional<std::string>(solid->color) : std::nullopt, c.fill) << c.name;
    EXPECT_EQ(shapes[0]->stroke ? std::optional<std::string>(shapes[0]->stroke->color) : std::nullopt, c.stroke)
        << c.name;
    if (shapes[0]->stroke) {
      EXPECT_EQ(shapes[0]->stroke->width, c.stroke_width) << c.name;
    }
  }
}

TEST(ShapeTreeWalk, PendingPicturesAreNamedByTheirShape) {
  Deck deck;
  pptx::view::ShapeSnapshot s = snapshot("pic-7", 0, 0, 0, 40, 30, pptx::view::ShapeKind::picture);
  s.pendingMedia = pptx::view::PendingMedia{"image/png", ""};
  deck.input.slide.shapes = {s};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  const auto images = items_of<ImageItem>(*list);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->asset_id, "pending-media:pic-7");
  EXPECT_EQ(images[0]->crop, ImageCrop{});
}

TEST(ShapeTreeWalk, TextInsetFollowsRoundGeometry) {
  struct Case {
    const char* geometry;
    std::optional<double> adj;
    std::pair<float, float> inset;
  };
  const std::vector<Case> cases = {
      {"ellipse", {}, {14.644662f, 7.322331f}},
      {"roundRect", 0.5, {7.322331f, 7.322331f}},
      {"round2DiagRect", 0.9, {7.322331f, 7.322331f}},
      {"roundRect", {}, {2.4408257f, 2.4408257f}},
      {"rect", {}, {0, 0}},
  };
  for (const Case& c : cases) {
    model::Shape s = shape(1, 0, 0, 100, 50, c.geometry);
    if (c.adj) s.adjustValues["adj"] = *c.adj;
    const model::ShapeNode node{s};
    EXPECT_EQ(text_inset_for_geometry(&node, 100, 50), c.inset) << c.geometry;
  }
  EXPECT_EQ(text_inset_for_geometry(nullptr, 100, 50), (std::pair<float, float>{0, 0}));
}

TEST(LeafShapes, CustomPathsEachBecomeAnItemAndCount) {
  Deck deck;
  model::Shape custom = shape(2, 0, 0, 100, 100, "custom");
  custom.fill = model::ShapeFill{"solid", tree_rgb("00FF00"), {}};
  model::ShapeOutline line;
  line.color = tree_rgb("000000");
  custom.outline = line;
  model::ShapeEffects effects;
  effects.outerShadow = model::OuterShadow{tree_rgb("000000"), 0, 38100, 0, true, 1, 1, "b"};
  custom.effects = effects;
  for (int i = 0; i < 3; ++i) {
    model::CustomGeometryPath path;
    path.commands = {model::PathMove{0, 0}, model::PathLine{1, 1}};
    path.noFill = path.noStroke = i == 1;
    custom.paths.push_back(path);
  }
  deck.master().shapes = {custom};
  const model::Theme theme = pptx::style::default_theme();
  const model::ThemeFormatScheme scheme;
  LayoutContext context(fonts(), deck.package, theme, scheme);
  ASSERT_TRUE(layout_inherited_shape_tree(context, deck.master().shapes[0], "c", PixelMapping{}));
  EXPECT_EQ(context.shape_count, 3u);
  ASSERT_EQ(context.items.size(), 3u);
  const auto& middle = std::get<ShapeItem>(context.items[1].value);
  EXPECT_FALSE(middle.fill || middle.stroke || middle.shadow);
  const auto& last = std::get<ShapeItem>(context.items[2].value);
  EXPECT_TRUE(last.fill && last.stroke && last.shadow);
  EXPECT_FALSE(last.geometry_fallback);
  EXPECT_EQ(last.path, middle.path);
}

TEST(LeafShapes, PresetsGetRoundJoinsAndSubPathItems) {
  Deck deck;
  model::ShapeOutline line;
  line.color = tree_rgb("000000");
  model::ShapeEffects effects;
  effects.outerShadow = model::OuterShadow{tree_rgb("000000"), 0, 0, 0, true, 1, 1, "b"};
  model::Shape round = shape(2, 0, 0, 100, 50, "roundRect");
  round.outline = line;
  model::Shape cube = shape(3, 0, 0, 100, 100, "cube");
  cube.fill = model::ShapeFill{"solid", tree_rgb("808080"), {}};
  cube.outline = line;
  cube.effects = effects;
  model::Shape misspelt = shape(4, 0, 0, 100, 100, "rectangel");
  deck.master().shapes = {round, cube, misspelt};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  const auto shapes = items_of<ShapeItem>(*list);
  ASSERT_EQ(shapes.size(), 6u);
  EXPECT_EQ(shapes[0]->stroke->join, "round");
  std::vector<std::optional<Paint>> fills;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(shapes[i]->geometry, "cube");
    EXPECT_FALSE(shapes[i]->geometry_fallback);
    EXPECT_EQ(static_cast<bool>(shapes[i]->shadow), i == 1);
  }
  EXPECT_EQ(shapes[1]->shadow->paths.size(), 4u);
  EXPECT_TRUE(shapes[5]->geometry_fallback);
  EXPECT_EQ(shapes[5]->path, (DisplayPath{model::PathMove{0, 0}, model::PathLine{1, 0}, model::PathLine{1, 1},
                                          model::PathLine{0, 1}, model::PathClose{}}));
}

TEST(LeafShapes, PictureFillsBecomeImagesClippedByTheirOutline) {
  Deck deck;
  model::MediaPart png;
  png.partPath = "/ppt/media/image1.png";
  // A PNG header whose pHYs chunk says 7559 pixels per metre (192 dpi).
  png.bytes = {0x89, 'P', 'N', 'G',  13,   10, 26, 10,   0,    0, 0, 9, 'p', 'H', 'Y',
               's',  0,   0,   0x1D, 0x87, 0,  0,  0x1D, 0x87, 1, 0, 0, 0,   0};
  deck.package.media.push_back(png);
  model::PictureFill picture;
  picture.mediaPartPath = png.partPath;
  picture.tile = model::PictureTile{1, 1};
  model::Shape rect = shape(2, 0, 0, 100, 100);
  rect.fill = model::ShapeFill{"picture", {}, {}};
  rect.pictureFill = picture;
  model::Shape ellipse = shape(3, 0, 0, 100, 100, "ellipse");
  ellipse.fill = rect.fill;
  ellipse.pictureFill = picture;
  ellipse.pictureFill->tile.reset();
  deck.master().shapes = {rect, ellipse};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  const auto images = items_of<ImageItem>(*list);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_FALSE(images[0]->path);
  ASSERT_TRUE(images[0]->tile);
  EXPECT_NEAR(images[0]->tile->scale_x, 0.5f, 1e-4f);
  EXPECT_TRUE(images[1]->path);
  EXPECT_FALSE(images[1]->tile);
}

TEST(GraphicFrames, MissingContentShowsAsLabelledPlaceholders) {
  Deck deck;
  model::GraphicFrame chart;
  chart.common = common(2, 0, 0, 100, 100);
  chart.data = model::GraphicChart{"rId2", "/ppt/charts/chart1.xml"};
  model::GraphicFrame unknown;
  unknown.common = common(3, 0, 0, 100, 100);
  unknown.data = model::GraphicUnknown{};
  model::GraphicFrame ole = unknown;
  model::Picture fallback;
  fallback.mediaPartPath = "/ppt/media/image2.emf";
  std::get<model::GraphicUnknown>(ole.data).picture = fallback;
  model::GraphicFrame empty_diagram;
  empty_diagram.common = common(4, 0, 0, 100, 100);
  empty_diagram.data = model::GraphicDiagram{{}, "/ppt/diagrams/drawing1.xml"};
  deck.package.diagramDrawings.push_back(model::DiagramDrawing{"/ppt/diagrams/drawing1.xml", {}});
  deck.master().shapes = {chart, unknown, ole, empty_diagram};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->primitives.size(), 3u);
  EXPECT_EQ(std::get<PlaceholderItem>(list->primitives[0].value).label, "Chart");
  EXPECT_FALSE(std::get<PlaceholderItem>(list->primitives[1].value).label);
  EXPECT_EQ(std::get<ImageItem>(list->primitives[2].value).asset_id, "/ppt/media/image2.emf");
}

model::TableCell cell(const char* text) {
  model::TableCell c;
  c.text = text_body({text});
  return c;
}

TEST(Tables, ColumnsFillTheFrameAndRowsGrowToTheirText) {
  Deck deck;
  model::Table table;
  table.grid = {100 * kEmuPerPx, 0, 100 * kEmuPerPx};
  model::TableRow row;
  row.height = 60 * kEmuPerPx;
  row.cells = {cell("a"), cell("b"), cell("c")};
  row.cells[0].fill = model::ShapeFill{"solid", tree_rgb("FF0000"), {}};
  row.cells[0].rowSpan = 2;
  model::ShapeOutline border;
  border.color = tree_rgb("000000");
  row.cells[1].borders.bottom = border;
  model::TableRow second = row;
  second.cells[0].merged = true;
  second.cells[0].rowSpan = 1;
  table.rows = {row, second};
  model::GraphicFrame frame;
  frame.common = common(5, 10, 10, 150, 40);
  frame.data = table;
  deck.master().shapes = {frame};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->primitives.size(), 1u);
  const auto& item = std::get<TableItem>(list->primitives[0].value);
  EXPECT_EQ(item.label, "Table, 2 rows, 3 columns");
  EXPECT_EQ(item.h, 120.0f) << "two rows of 60 px, taller than the frame";
  std::vector<Box> fills, borders;
  std::vector<std::optional<std::string>> stories;
  for (const DisplayItem& child : item.primitives) {
    if (const auto* s = std::get_if<ShapeItem>(&child.value)) (s->fill ? fills : borders).push_back(box_of(*s));
    if (const auto* t = std::get_if<TextBoxItem>(&child.value)) stories.push_back(t->story_id);
  }
  EXPECT_EQ(fills, (std::vector<Box>{{10, 10, 50, 120}}));
  EXPECT_EQ(borders, (std::vector<Box>{{60, 70, 50, 0}, {60, 130, 50, 0}}));
  const std::string base = "inherited:master:/ppt/slideMasters/slideMaster1.xml:0:table:";
  EXPECT_EQ(stories, (std::vector<std::optional<std::string>>{base + "0:0", base + "0:1", base + "0:2", base + "1:1",
                                                              base + "1:2"}));
}

TEST(Tables, ARowGrowsToItsTextAndASpanGrowsItsLastRow) {
  Deck deck;
  model::Table table;
  model::TableRow row;
  row.height = kEmuPerPx;
  row.cells = {cell("a"), cell("b")};
  row.cells[0].rowSpan = 2;
  row.cells[0].text = text_body({"1", "2", "3"});
  model::TableRow second = row;
  second.cells[0] = cell("");
  second.cells[0].merged = true;
  table.rows = {row, second};
  model::GraphicFrame frame;
  frame.common = common(5, 0, 0, 100, 10);
  frame.data = table;
  deck.master().shapes = {frame};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  const auto& item = std::get<TableItem>(list->primitives[0].value);
  std::vector<const TextBoxItem*> texts;
  for (const DisplayItem& child : item.primitives)
    if (const auto* t = std::get_if<TextBoxItem>(&child.value)) texts.push_back(t);
  ASSERT_EQ(texts.size(), 3u);
  const float line = texts[1]->lines[0].height;
  EXPECT_FLOAT_EQ(texts[1]->h, line + 9.6f) << "row 0 holds one line and its insets";
  EXPECT_FLOAT_EQ(texts[0]->h, 3 * line + 9.6f) << "the span's last row takes what the three lines need";
  EXPECT_FLOAT_EQ(item.h, texts[0]->h);
}

}  // namespace
}  // namespace velmora::render

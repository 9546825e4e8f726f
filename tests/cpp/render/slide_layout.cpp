#include "render/slide_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/shape_tree.hpp"
#include "slide_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;

TEST(SlideLayout, SlideSizeRoundsToWholePoints) {
  const std::vector<std::pair<std::int64_t, float>> cases = {
      {12192000, 1280.0f}, {6858000, 720.0f}, {6350, 1.3333334f}, {19050, 2.6666667f}, {-6350, -1.3333334f}, {0, 0.0f},
  };
  for (const auto& [emu, px] : cases) EXPECT_EQ(slide_extent_px(emu), px) << emu;
}

TEST(SlideLayout, EmptySlideHasWhiteBackgroundAndNoItems) {
  Deck deck;
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  std::string json;
  write_display_list_json(*list, json);
  EXPECT_EQ(json, R"({"contractVersion":2,"width":1280.0,"height":720.0,)"
                  R"("background":{"kind":"solid","color":"#ffffff"},"primitives":[]})");
}

TEST(SlideLayout, BackgroundComesFromTheFirstRecordThatSetsOne) {
  model::ShapeFill transparent{"solid", model::ColorValue{}, {}};
  transparent.color->rgb = "123456";
  transparent.color->alpha = 0;
  model::ShapeFill grey{"solid", model::ColorValue{}, {}};
  grey.color->rgb = "808080";

  Deck deck;
  deck.master().background = grey;
  deck.master().shapes.push_back(shape(2, 0, 0, 10, 10));
  deck.layout().shapes.push_back(shape(3, 0, 0, 10, 10));
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->background, (Paint{SolidPaint{"#808080"}}));
  EXPECT_EQ(list->primitives.size(), 2u);

  // The layout's background applies although the slide hides master shapes.
  deck.layout().background = model::ShapeFill{"solid", model::ColorValue{}, {}};
  deck.layout().background->color->rgb = "00FF00";
  deck.slide().showMasterShapes = false;
  list = deck.lay_out(fonts());
  EXPECT_EQ(list->background, (Paint{SolidPaint{"#00FF00"}}));
  EXPECT_TRUE(list->primitives.empty());

  deck.slide().background = transparent;
  EXPECT_EQ(deck.lay_out(fonts())->background, (Paint{SolidPaint{"#ffffff"}}));
}

TEST(SlideLayout, BackgroundStyleReferenceDrawsTheThemePicture) {
  Deck deck;
  model::ThemePart theme;
  theme.partPath = "/ppt/theme/theme1.xml";
  theme.theme = pptx::style::default_theme();
  model::ShapeFill blue{"solid", model::ColorValue{}, {}};
  blue.color->rgb = "0000FF";
  theme.formatScheme.backgroundFills = {blue};
  model::PictureFill picture;
  picture.mediaPartPath = "/ppt/media/image1.png";
  picture.tile = model::PictureTile{2.0, 2.0};
  theme.backgroundPictures = {picture};
  deck.package.themes.push_back(theme);
  deck.master().backgroundReference = model::StyleReference{1001, std::nullopt};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->background, (Paint{SolidPaint{"#0000FF"}}));
  ASSERT_EQ(list->primitives.size(), 1u);
  const auto& image = std::get<ImageItem>(list->primitives[0].value);
  EXPECT_EQ(image.name, "Background");
  EXPECT_EQ(image.asset_id, "/ppt/media/image1.png");
  EXPECT_FALSE(image.shape_id);
  EXPECT_EQ(image.w, 1280.0f);
  // The part is missing, so no resolution is known and the tile keeps its scale.
  EXPECT_EQ(image.tile, (ImageTile{2, 2}));
}

TEST(SlideLayout, MasterAndLayoutShapesSkipPlaceholdersAndKeepTheirPositionInTheIds) {
  Deck deck;
  model::Shape title = shape(3, 0, 0, 10, 10);
  title.common.placeholder = model::Placeholder{"title", {}, {}, {}};
  deck.master().shapes = {shape(2, 0, 0, 10, 10), title, shape(4, 0, 0, 10, 10)};
  deck.layout().shapes = {shape(5, 0, 0, 10, 10)};
  deck.input.slide.shapes = {snapshot("s1", 0, 0, 0, 10, 10)};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  std::vector<std::string> ids;
  for (const ShapeItem* item : items_of<ShapeItem>(*list)) ids.push_back(*item->shape_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"master:/ppt/slideMasters/slideMaster1.xml:0",
                                           "master:/ppt/slideMasters/slideMaster1.xml:2",
                                           "layout:/ppt/slideLayouts/slideLayout1.xml:0", "s1"}));
}

TEST(SlideLayout, SlideNumberFieldsShowTheSlidePosition) {
  for (const auto& [first, shown] : std::vector<std::pair<std::int32_t, std::string>>{{1, "3"}, {0, "2"}, {-5, "-3"}}) {
    Deck deck;
    deck.package.presentation.firstSlideNum = first;
    deck.input.index = 2;
    model::Shape number = shape(2, 0, 0, 200, 50);
    number.text = text_body({"stored"});
    number.text->paragraphs[0].runs[0].fieldType = "slidenum";
    deck.master().shapes = {number};
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    const auto boxes = items_of<TextBoxItem>(*list);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->paragraphs[0].runs[0].text, shown);
    EXPECT_EQ(boxes[0]->story_id, "inherited:master:/ppt/slideMasters/slideMaster1.xml:0");
  }
}

TEST(SlideLayout, TheShapeLimitCountsEveryVisitedNode) {
  Deck deck;
  model::GroupShape hidden;
  hidden.common = common(2, 0, 0, 10, 10);
  hidden.common.hidden = true;
  for (std::uint32_t i = 0; i < 10; ++i) hidden.children.push_back(shape(100 + i, 0, 0, 1, 1));
  deck.master().shapes.push_back(hidden);  // counts one
  for (std::uint32_t i = 0; i < 19'999; ++i) deck.master().shapes.push_back(shape(3, 0, 0, 1, 1));
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list) << list.error().display();
  EXPECT_EQ(list->primitives.size(), 19'999u);

  deck.input.slide.shapes.push_back(snapshot("s1", 0, 0, 0, 1, 1));
  list = deck.lay_out(fonts());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().display(), "render resource limit exceeded: more than 20000 shapes");
}

TEST(SlideLayout, TheLineLimitRunsAcrossTextFrames) {
  Deck deck;
  // Five bodies of 20,000 one-line paragraphs reach the slide's 100,000 lines.
  model::Shape many = shape(2, 0, 0, 200, 50);
  many.text = text_body(std::vector<std::string>(20'000, "a"));
  for (int i = 0; i < 5; ++i) deck.master().shapes.push_back(many);
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list) << list.error().display();

  model::Shape one_more = shape(3, 0, 0, 200, 50);
  one_more.text = text_body({"b"});
  deck.layout().shapes.push_back(one_more);
  list = deck.lay_out(fonts());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().display(), "render resource limit exceeded: more than 100000 text lines");
}

// A graphic frame showing the diagram drawing at `path`.
model::GraphicFrame diagram_frame(std::uint32_t id, const std::string& path) {
  model::GraphicFrame frame;
  frame.common = common(id, 10, 10, 100, 100);
  frame.data = model::GraphicDiagram{{}, path};
  return frame;
}

TEST(SlideLayout, DiagramDrawingsThatNestThemselvesEndInAPlaceholder) {
  Deck deck;
  model::DiagramDrawing self;
  self.partPath = "/ppt/diagrams/drawing1.xml";
  self.shapes = {shape(7, 0, 0, 5, 5), diagram_frame(8, self.partPath)};
  deck.package.diagramDrawings.push_back(self);
  deck.master().shapes = {diagram_frame(2, self.partPath)};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->primitives.size(), 2u);
  const auto& inner = std::get<ShapeItem>(list->primitives[0].value);
  EXPECT_EQ(inner.shape_id, "master:/ppt/slideMasters/slideMaster1.xml:0:0");
  EXPECT_EQ(inner.x, 10.0f);
  const auto& stop = std::get<PlaceholderItem>(list->primitives[1].value);
  EXPECT_EQ(stop.label, "Diagram");
  EXPECT_EQ(stop.shape_id, "master:/ppt/slideMasters/slideMaster1.xml:0:1");

  // A chain of twelve distinct drawings: nine levels are drawn.
  Deck chain;
  for (int i = 0; i < 12; ++i) {
    model::DiagramDrawing d;
    d.partPath = "/d" + std::to_string(i);
    d.shapes = {shape(7, 0, 0, 5, 5), diagram_frame(8, "/d" + std::to_string(i + 1))};
    chain.package.diagramDrawings.push_back(d);
  }
  chain.master().shapes = {diagram_frame(2, "/d0")};
  list = chain.lay_out(fonts());
  ASSERT_TRUE(list);
  EXPECT_EQ(items_of<ShapeItem>(*list).size(), 9u);
  EXPECT_EQ(items_of<PlaceholderItem>(*list).size(), 1u);
}

TEST(SlideLayout, DeepGroupTreesLayOutWithoutDeepRecursion) {
  constexpr int depth = 10'000;
  Deck deck;
  const model::Theme theme = pptx::style::default_theme();
  const model::ThemeFormatScheme scheme;
  LayoutContext context(fonts(), deck.package, theme, scheme);
  // Built from the leaf up, by moving each level into the next.
  model::ShapeNode node = shape(1, 0, 0, 10, 10);
  for (int i = 0; i < depth; ++i) {
    model::GroupShape group;
    group.common = common(2, 0, 0, 10, 10);
    group.children.push_back(std::move(node));
    node = std::move(group);
  }
  ASSERT_TRUE(layout_inherited_shape_tree(context, node, "g", PixelMapping{}));
  EXPECT_EQ(context.shape_count, depth + 1u);
  ASSERT_EQ(context.items.size(), 1u);
  EXPECT_EQ(std::get<ShapeItem>(context.items[0].value).w, 10.0f);

  pptx::view::ShapeSnapshot snap = snapshot("leaf", 0, 0, 0, 10, 10);
  for (int i = 0; i < depth; ++i) {
    pptx::view::ShapeSnapshot group = snapshot("g" + std::to_string(i), 0, 0, 0, 10, 10, pptx::view::ShapeKind::group);
    group.children.push_back(std::move(snap));
    snap = std::move(group);
  }
  context.items.clear();
  context.shape_count = 0;
  ASSERT_TRUE(layout_slide_shape_tree(context, snap, PixelMapping{}));
  EXPECT_EQ(context.items.size(), 1u);
  // Taken apart level by level: a recursive destructor would go as deep as the tree.
  while (!snap.children.empty()) {
    pptx::view::ShapeSnapshot child = std::move(snap.children.front());
    snap = std::move(child);
  }
  while (auto* group = std::get_if<model::GroupShape>(&node)) {
    model::ShapeNode child = std::move(group->children.front());
    node = std::move(child);
  }
}

}  // namespace
}  // namespace velmora::render

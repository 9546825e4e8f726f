#include "render/picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pptx/style/theme_defaults.hpp"
#include "render/leaf_shape.hpp"
#include "render/metafile/assembler.hpp"
#include "slide_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;
using model::PathClose;
using model::PathLine;
using model::PathMove;

model::ColorValue picture_rgb(const char* hex) {
  model::ColorValue c;
  c.rgb = hex;
  return c;
}

TEST(Pictures, EffectsConvertInOrderAndDropWhatDoesNotResolve) {
  Deck deck;
  model::Picture picture;
  picture.common = common(2, 0, 0, 40, 30);
  picture.mediaPartPath = "/ppt/media/image1.jpeg";
  picture.crop = {60000, 0, 40000, 0};
  picture.effects = {model::BlipLuminance{1.5, -0.25},
                     model::BlipBiLevel{-0.2},
                     model::BlipAlpha{1.7},
                     model::BlipDuotone{picture_rgb("000000"), std::nullopt},
                     model::BlipColorChange{picture_rgb("FFFFFF"), picture_rgb("FF0000"), false},
                     model::BlipGrayscale{}};
  deck.master().shapes = {picture};
  auto list = deck.lay_out(fonts());
  ASSERT_TRUE(list);
  const auto images = items_of<ImageItem>(*list);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->effects,
            (std::vector<PictureEffect>{LuminanceEffect{1.0f, -0.25f}, BiLevelEffect{0.0f}, AlphaEffect{1.7f},
                                        ColorChangeEffect{"#FFFFFFFF", "#FF0000FF", false}, GrayscaleEffect{}}));
  EXPECT_EQ(images[0]->crop, ImageCrop{}) << "a crop that leaves nothing is dropped";
  EXPECT_EQ(images[0]->asset_id, "/ppt/media/image1.jpeg");
  EXPECT_EQ(images[0]->shape_id, "master:/ppt/slideMasters/slideMaster1.xml:0");
  EXPECT_FALSE(images[0]->path) << "a rectangle picture is not clipped";

  deck.master().shapes[0] = [&] {
    model::Picture round = picture;
    round.geometry = "ellipse";
    round.crop = {10000, 20000, 0, 0};
    return round;
  }();
  list = deck.lay_out(fonts());
  const ImageItem& round = *items_of<ImageItem>(*list)[0];
  EXPECT_TRUE(round.path);
  EXPECT_FALSE(round.geometry_fallback);
  EXPECT_EQ(round.crop, (ImageCrop{0.1f, 0.2f, 0, 0}));
}

// A layout context over a package whose media the test adds before the
// first picture is laid out.
struct MetafileRoute {
  model::PptxPackage package;
  model::Theme theme = pptx::style::default_theme();
  model::ThemeFormatScheme scheme;
  LayoutContext context{fonts(), package, theme, scheme};

  MetafileRoute& media(std::string path, std::vector<std::uint8_t> bytes) {
    package.media.push_back({std::move(path), "image/x-emf", std::move(bytes)});
    return *this;
  }
  // Lays out a 200 × 100 px picture of the media and returns the items it added.
  std::vector<DisplayItem> draw(std::string key, PictureInput picture = {}) {
    const std::size_t before = context.items.size();
    picture.base.object_id = 7;
    picture.base.shape_id = "slide:7";
    picture.base.name = "Picture 7";
    picture.base.w = 200;
    picture.base.h = 100;
    picture.media_key = std::move(key);
    layout_picture(context, std::move(picture));
    return {context.items.begin() + static_cast<std::ptrdiff_t>(before), context.items.end()};
  }
};

// `n` filled and outlined squares across the top-left of the frame.
std::vector<std::uint8_t> squares(int n) {
  Emf emf;
  for (int i = 0; i < n; ++i) emf.record(RECTANGLE, {i % 50, 10, i % 50 + 20, 30});
  return emf.finish();
}

std::size_t count_of(const std::vector<DisplayItem>& items, std::string_view geometry) {
  return std::ranges::count_if(items, [&](const DisplayItem& item) {
    const auto* shape = std::get_if<ShapeItem>(&item.value);
    return shape && shape->geometry == geometry;
  });
}

TEST(MetafilePictures, PlayedOncePerSlideAndChargedPerPicture) {
  MetafileRoute route;
  const std::vector<std::uint8_t> bytes = squares(3);
  route.media("/ppt/media/image1.emf", bytes);
  const auto first = route.draw("/ppt/media/image1.emf");
  const auto second = route.draw("/ppt/media/image1.emf");
  EXPECT_EQ(count_of(first, "custom"), 3u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(route.context.metafile_byte_budget, kMetafileByteBudget - bytes.size()) << "played back once";
  EXPECT_EQ(route.context.metafile_shape_budget, kMetafileShapeBudget - 6) << "charged by each picture";
  ASSERT_EQ(route.context.metafile_cache.size(), 1u);

  const ShapeItem& element = std::get<ShapeItem>(first[0].value);
  EXPECT_FALSE(element.shape_id) << "element items carry no shape id";
  EXPECT_EQ(element.object_id, 7u);
  EXPECT_EQ(element.clip, preset_path_or_rect("rect", {}, 1.0).first) << "without geometry the box clips";
  EXPECT_TRUE(element.fill && element.stroke);
  EXPECT_FALSE(element.shadow);
}

TEST(MetafilePictures, BudgetsSendPicturesToImages) {
  MetafileRoute route;
  route.media("/ppt/media/full.emf", squares(4000)).media("/ppt/media/small.emf", squares(1));
  EXPECT_EQ(count_of(route.draw("/ppt/media/full.emf"), "custom"), 4000u);
  EXPECT_EQ(route.context.metafile_shape_budget, 0u);
  const auto next = route.draw("/ppt/media/small.emf");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ImageItem>(next[0].value));
  EXPECT_FALSE(route.context.metafile_cache.contains("/ppt/media/small.emf")) << "an exhausted budget plays nothing";

  // Too few elements left for the whole metafile: an image, the budget as it was.
  MetafileRoute partial;
  partial.media("/ppt/media/three.emf", squares(3));
  partial.context.metafile_shape_budget = 2;
  EXPECT_TRUE(std::holds_alternative<ImageItem>(partial.draw("/ppt/media/three.emf").at(0).value));
  EXPECT_EQ(partial.context.metafile_shape_budget, 2u);
}

TEST(MetafilePictures, OversizedMetafileIsAnImageAndLeavesTheByteBudget) {
  MetafileRoute route;
  std::vector<std::uint8_t> huge = squares(1);
  huge.resize(40'000'000);
  route.media("/ppt/media/huge.emf", std::move(huge)).media("/ppt/media/small.emf", squares(1));
  const auto items = route.draw("/ppt/media/huge.emf");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ImageItem>(items[0].value));
  EXPECT_EQ(route.context.metafile_byte_budget, kMetafileByteBudget);
  ASSERT_TRUE(route.context.metafile_cache.contains("/ppt/media/huge.emf"));
  EXPECT_FALSE(route.context.metafile_cache.at("/ppt/media/huge.emf")) << "the refusal is remembered";
  EXPECT_EQ(count_of(route.draw("/ppt/media/small.emf"), "custom"), 1u);
}

TEST(MetafilePictures, SignatureDecidesWhatIsTried) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool charged;  // passed the signature test, so the bytes were offered to playback
    bool drawn;
  };
  std::vector<std::uint8_t> short_emf = squares(1);
  short_emf.resize(43);
  std::vector<std::uint8_t> header_only = squares(1);
  header_only.resize(60);
  const std::vector<Case> cases = {
      {"43 bytes starting with 1", short_emf, false, false},
      {"EMF header cut at 60 bytes", header_only, true, false},
      {"WMF without placeable header", Wmf().record(0x041B, {30, 20, 10, 10}).finish(), true, true},
      {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false, false},
      {"three bytes", {1, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    MetafileRoute route;
    route.media("/ppt/media/m", c.bytes);
    const auto items = route.draw("/ppt/media/m");
    EXPECT_EQ(route.context.metafile_byte_budget != kMetafileByteBudget, c.charged) << c.what;
    EXPECT_EQ(!std::holds_alternative<ImageItem>(items.at(0).value), c.drawn) << c.what;
    EXPECT_TRUE(route.context.metafile_cache.contains("/ppt/media/m")) << c.what;
  }
  MetafileRoute missing;
  EXPECT_TRUE(std::holds_alternative<ImageItem>(missing.draw("/ppt/media/none.emf").at(0).value));
  EXPECT_TRUE(missing.context.metafile_cache.empty()) << "a missing part is not cached";
}

TEST(MetafilePictures, EffectsSendTheMetafileToAnImage) {
  MetafileRoute route;
  route.media("/ppt/media/image1.emf", squares(1));
  const std::vector<model::BlipEffect> grayscale = {model::BlipGrayscale{}};
  PictureInput picture;
  picture.effects = grayscale;
  const auto items = route.draw("/ppt/media/image1.emf", std::move(picture));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::get<ImageItem>(items[0].value).effects, std::vector<PictureEffect>{GrayscaleEffect{}});
  EXPECT_TRUE(route.context.metafile_cache.empty()) << "not played back";
}

TEST(MetafilePictures, CropMapsTheDrawing) {
  const std::vector<std::uint8_t> bytes = squares(1);
  const auto played = render_metafile(bytes);
  ASSERT_TRUE(played && played->size() == 1u);
  const auto& source = std::get<PathMove>((*played)[0].path.at(0));

  MetafileRoute route;
  route.media("/ppt/media/image1.emf", bytes);
  PictureInput picture;
  picture.crop = model::PictureCrop{-10'000, 0, 0, 0};
  const auto items = route.draw("/ppt/media/image1.emf", std::move(picture));
  ASSERT_EQ(items.size(), 1u);
  const ShapeItem& element = std::get<ShapeItem>(items[0].value);
  const auto& moved = std::get<PathMove>(element.path.at(0));
  EXPECT_NEAR(moved.x, source.x / 1.1 + 0.1 / 1.1, 1e-12);
  EXPECT_NEAR(moved.y, source.y, 1e-12);
  EXPECT_FLOAT_EQ(element.stroke->width, std::max(1.0f, static_cast<float>((*played)[0].stroke->width / 1.1 * 200)));
}

TEST(MetafilePictures, CropLeavingNothingDrawsOnlyTheOutline) {
  StrokeStyle outline;
  outline.color = "#FF0000FF";
  outline.width = 3;
  for (const bool stroked : {true, false}) {
    MetafileRoute route;
    route.media("/ppt/media/image1.emf", squares(2));
    PictureInput picture;
    picture.crop = model::PictureCrop{60'000, 0, 40'000, 0};
    if (stroked) picture.stroke = outline;
    const auto items = route.draw("/ppt/media/image1.emf", std::move(picture));
    EXPECT_EQ(route.context.metafile_shape_budget, kMetafileShapeBudget - 2) << "the budget stays charged";
    if (!stroked) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    const ShapeItem& item = std::get<ShapeItem>(items[0].value);
    EXPECT_EQ(item.geometry, "rect");
    EXPECT_EQ(item.shape_id, "slide:7");
    EXPECT_EQ(item.stroke, outline);
    EXPECT_FALSE(item.fill || item.clip);
  }
}

TEST(MetafilePictures, ClipBoxesAgainstThePictureGeometry) {
  // A clip path (0, 0)–(50, 50), a square inside it and one reaching past it.
  Emf emf;
  emf.record(BEGINPATH).record(RECTANGLE, {0, 0, 50, 50}).record(ENDPATH).record(SELECTCLIPPATH, {5});
  emf.record(RECTANGLE, {10, 10, 20, 20}).record(RECTANGLE, {30, 30, 70, 70});
  // A clip wholly outside the frame.
  emf.record(BEGINPATH).record(RECTANGLE, {200, 200, 300, 300}).record(ENDPATH).record(SELECTCLIPPATH, {5});
  emf.record(RECTANGLE, {10, 10, 20, 20});
  const std::vector<std::uint8_t> bytes = emf.finish();
  ASSERT_EQ(render_metafile(bytes)->size(), 3u);

  MetafileRoute plain;
  plain.media("/ppt/media/image1.emf", bytes);
  const auto boxed = plain.draw("/ppt/media/image1.emf");
  ASSERT_EQ(boxed.size(), 2u) << "the element clipped outside the frame is dropped";
  const auto& box = std::get<ShapeItem>(boxed[1].value).clip.value();
  ASSERT_EQ(box.size(), 5u);
  EXPECT_EQ(box[0], (model::GeometryPathCommand{PathMove{0, 0}}));
  const auto& corner = std::get<PathLine>(box[2]);
  EXPECT_NEAR(corner.x, 0.5, 0.02);
  EXPECT_NEAR(corner.y, 0.5, 0.02);
  EXPECT_EQ(box[4], (model::GeometryPathCommand{PathClose{}}));

  MetafileRoute shaped;
  shaped.media("/ppt/media/image1.emf", bytes);
  PictureInput picture;
  const DisplayPath ellipse = preset_path_or_rect("ellipse", {}, 2.0).first;
  picture.geometry.path = ellipse;
  const auto clipped = shaped.draw("/ppt/media/image1.emf", std::move(picture));
  ASSERT_EQ(clipped.size(), 1u) << "an element reaching past its clip box is dropped";
  EXPECT_EQ(std::get<ShapeItem>(clipped[0].value).clip, ellipse);
}

TEST(MetafilePictures, HairlinesBecomeOnePixel) {
  Emf emf;
  emf.record(CREATEPEN, {1, 0, 0, 0, 0x0000FF}).record(SELECTOBJECT, {1}).record(RECTANGLE, {10, 10, 20, 20});
  MetafileRoute route;
  route.media("/ppt/media/image1.emf", emf.finish());
  const auto items = route.draw("/ppt/media/image1.emf");
  ASSERT_EQ(items.size(), 1u);
  const StrokeStyle& stroke = std::get<ShapeItem>(items[0].value).stroke.value();
  EXPECT_EQ(stroke.width, 1.0f);
  EXPECT_EQ(stroke.color, "#ff0000");
  EXPECT_FALSE(stroke.dashed || stroke.join || stroke.paint);
}

TEST(MetafilePictures, MasterAndLayoutPicturesDrawTheirMetafileOnEveryLayout) {
  Deck deck;
  deck.package.media.push_back({"/ppt/media/image1.emf", "image/x-emf", squares(2)});
  model::Picture picture;
  picture.common = common(2, 0, 0, 40, 30);
  picture.mediaPartPath = "/ppt/media/image1.emf";
  deck.master().shapes = {picture};
  deck.layout().shapes = {picture};
  // Each layout of the slide starts with fresh budgets and an empty cache.
  for (int pass = 0; pass < 2; ++pass) {
    auto list = deck.lay_out(fonts());
    ASSERT_TRUE(list);
    EXPECT_TRUE(items_of<ImageItem>(*list).empty());
    const auto shapes = items_of<ShapeItem>(*list);
    ASSERT_EQ(std::ranges::count_if(shapes, [](const ShapeItem* s) { return s->geometry == "custom"; }), 4);
    EXPECT_EQ(shapes.front()->w, 40.0f);
  }
}

}  // namespace
}  // namespace velmora::render

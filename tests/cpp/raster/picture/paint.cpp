#include "raster/picture/paint.hpp"

#include <gtest/gtest.h>

#include "raster/picture/fixtures.hpp"
#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

using test::Bytes;
using test::Rgba;

const Rgba white{255, 255, 255, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};

render::ImageItem image(float x, float y, float w, float h, std::optional<std::string> asset) {
  render::ImageItem item;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.asset_id = std::move(asset);
  return item;
}

struct PictureBench : test::RenderBench {
  std::vector<Bytes> kept;  // the media table only borrows
  void add(const std::string& id, Bytes bytes) {
    kept.push_back(std::move(bytes));
    media[id] = kept.back();
  }
  PictureBench() { kept.reserve(16); }
};

TEST(Pictures, PixelBudgetsPerPictureAndPerRender) {
  PictureBench bench;
  bench.add("huge", test::large_png(6000, 6000, false));
  bench.add("a", test::large_png(5000, 5000));
  bench.add("b", test::large_png(5000, 5000));
  bench.add("c", test::large_png(5000, 5000));
  auto out = bench.render(test::slide(40, 10,
                                      {{image(0, 0, 10, 10, "huge")},
                                       {image(10, 0, 10, 10, "a")},
                                       {image(20, 0, 10, 10, "b")},
                                       {image(30, 0, 10, 10, "c")}}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->skipped_images, 2u);
  EXPECT_EQ(out->at(5, 5), white);
  EXPECT_EQ(out->at(15, 5), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(out->at(25, 5), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(out->at(35, 5), white);
  // The decoded pictures stay cached: a second render decodes nothing and
  // so draws the third too.
  auto again = bench.render(
      test::slide(40, 10, {{image(20, 0, 10, 10, "b")}, {image(10, 0, 10, 10, "a")}, {image(30, 0, 10, 10, "c")}}));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->skipped_images, 0u);
  EXPECT_EQ(bench.pictures.size(), 3u);
}

TEST(Pictures, SkippedAndUncountedCases) {
  PictureBench bench;
  bench.add("red", test::png_of(test::two_colour(4, 4, {255, 0, 0, 255}, {255, 0, 0, 255})));
  bench.add("junk", Bytes{1, 2, 3, 4});
  const render::StrokeStyle outline{"#0000ff", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2, false};
  struct Case {
    const char* name;
    render::ImageItem item;
    std::uint64_t skipped;
    Rgba inside, on_outline;
  };
  auto stroked = [&](render::ImageItem item) {
    item.stroke = outline;
    return item;
  };
  auto cropped = [&](render::ImageItem item, render::ImageCrop crop) {
    item.crop = crop;
    return item;
  };
  const Case cases[] = {
      {"drawn", stroked(image(10, 10, 20, 20, "red")), 0, red, blue},
      {"no asset id: counted, outline drawn", stroked(image(10, 10, 20, 20, std::nullopt)), 1, white, blue},
      {"missing media", image(10, 10, 20, 20, "absent"), 1, white, white},
      {"unknown format", image(10, 10, 20, 20, "junk"), 1, white, white},
      {"crop leaves nothing: not counted, outline drawn",
       stroked(cropped(image(10, 10, 20, 20, "red"), {0.6f, 0, 0.5f, 0})), 0, white, blue},
      {"negative width: nothing", stroked(image(30, 10, -20, 20, "red")), 0, white, white},
  };
  for (const Case& c : cases) {
    auto out = bench.render(test::slide(40, 40, {{c.item}}));
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->skipped_images, c.skipped) << c.name;
    EXPECT_EQ(out->at(20, 20), c.inside) << c.name;
    EXPECT_EQ(out->at(20, 10), c.on_outline) << c.name;
  }
}

TEST(Pictures, CropPlacesAndClips) {
  // Crop left 0.25 of a 100-pixel picture (red then blue halves) in a
  // 300-pixel rectangle: the picture is drawn 400 wide, 100 to the left, and
  // cut at the rectangle.
  PictureBench bench;
  bench.add("halves", test::png_of(test::two_colour(100, 10, {255, 0, 0, 255}, {0, 0, 255, 255})));
  auto item = image(20, 0, 300, 10, "halves");
  item.crop.left = 0.25f;
  auto out = bench.render(test::slide(340, 10, {{item}}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at(25, 5), red);
  EXPECT_EQ(out->at(110, 5), red);
  EXPECT_EQ(out->at(130, 5), blue);
  EXPECT_EQ(out->at(318, 5), blue);
  EXPECT_EQ(out->at(10, 5), white);
  EXPECT_EQ(out->at(325, 5), white);
}

TEST(Pictures, TilesRepeatFromTheRectangleOrigin) {
  // A 10 x 10 tile (red left half, blue right) at scale 1 in a 35 x 20
  // rectangle: three and a half tiles across, two down.
  PictureBench bench;
  bench.add("tile", test::png_of(test::two_colour(10, 10, {255, 0, 0, 255}, {0, 0, 255, 255})));
  auto item = image(0, 0, 35, 20, "tile");
  item.tile = render::ImageTile{1, 1};
  auto out = bench.render(test::slide(40, 25, {{item}}));
  ASSERT_TRUE(out);
  for (int x : {2, 12, 22, 32}) EXPECT_EQ(out->at(x, 15), red) << x;
  for (int x : {7, 17, 27}) EXPECT_EQ(out->at(x, 15), blue) << x;
  EXPECT_EQ(out->at(37, 15), white);
  EXPECT_EQ(out->at(5, 22), white);

  // A tile a millionth of its size still fills the rectangle (its mean
  // colour), at bounded cost.
  item.tile = render::ImageTile{1e-6f, 1e-6f};
  auto tiny = bench.render(test::slide(40, 25, {{item}}));
  ASSERT_TRUE(tiny);
  const Rgba mixed = tiny->at(10, 10);
  EXPECT_NEAR(mixed[0], 128, 2);
  EXPECT_NEAR(mixed[2], 127, 2);
}

TEST(Pictures, EffectsAreKeyedAndCachedSeparately) {
  PictureBench bench;
  bench.add("red", test::png_of(test::two_colour(4, 4, {255, 0, 0, 255}, {255, 0, 0, 255})));
  auto plain = image(0, 0, 10, 10, "red");
  auto grey = image(10, 0, 10, 10, "red");
  grey.effects = {render::GrayscaleEffect{}};
  auto out = bench.render(test::slide(20, 10, {{plain}, {grey}, {plain}}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at(5, 5), red);
  EXPECT_EQ(out->at(15, 5), (Rgba{76, 76, 76, 255}));
  EXPECT_EQ(bench.pictures.size(), 2u);
  EXPECT_NE(picture_effects_hash({}), picture_effects_hash({render::GrayscaleEffect{}}));
  EXPECT_NE(picture_effects_hash({render::AlphaEffect{0.5f}}), picture_effects_hash({render::AlphaEffect{0.25f}}));
  EXPECT_NE(picture_content_hash("a", Bytes{1}), picture_content_hash("b", Bytes{1}));
}

TEST(Pictures, ShadowFollowsThePicturesTransparency) {
  PictureBench bench;
  // Opaque left half, transparent right half.
  bench.add("half", test::png_of(test::two_colour(10, 10, {255, 0, 0, 255}, {0, 0, 0, 0})));
  auto item = image(0, 0, 10, 10, "half");
  render::DropShadow shadow;
  shadow.color = "#000000";
  shadow.dx = 20;
  item.shadow = shadow;
  auto out = bench.render(test::slide(40, 10, {{item}}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->at(22, 5), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(out->at(27, 5), white);
  // A transparent shadow colour charges nothing to the shadow budget.
  item.shadow->color = "#00000000";
  const RenderInputs inputs{std::nullopt, &bench.fonts, &bench.media};
  EXPECT_TRUE(
      render_display_list(test::slide(40, 10, {{item}}), 1, {40, 10}, {}, inputs, bench.glyphs, bench.pictures, 0));
}

TEST(Pictures, ExifRotatedJpegDrawnUpright) {
  PictureBench bench;
  bench.add("photo", test::jpeg_of(test::two_colour(8, 4, {255, 0, 0, 255}, {0, 0, 255, 255}), 6));
  auto out = bench.render(test::slide(4, 8, {{image(0, 0, 4, 8, "photo")}}));
  ASSERT_TRUE(out);
  EXPECT_GT(out->at(2, 1)[0], 200);
  EXPECT_LT(out->at(2, 1)[2], 60);
  EXPECT_GT(out->at(2, 6)[2], 200);
  EXPECT_LT(out->at(2, 6)[0], 60);
}

}  // namespace
}  // namespace velmora::raster

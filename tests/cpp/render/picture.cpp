#include "render/picture.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "slide_fixture.hpp"

namespace velmora::render {
namespace {

using namespace testing;

model::ColorValue rgb(const char* hex) {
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
                     model::BlipDuotone{rgb("000000"), std::nullopt},
                     model::BlipColorChange{rgb("FFFFFF"), rgb("FF0000"), false},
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

}  // namespace
}  // namespace velmora::render

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "raster/picture/decode.hpp"
#include "raster/render.hpp"
#include "raster/svg/picture.hpp"
#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::svg_fixture;
using velmora::test::svg_wrap;

struct Probe {
  double x, y;  // fractions of the picture's width and height
  Rgba color;
};

void expect_pixels(const SvgPixels& px, std::initializer_list<Probe> probes, std::string_view what) {
  for (const auto& p : probes) {
    const auto x = static_cast<std::uint32_t>(p.x * px.width), y = static_cast<std::uint32_t>(p.y * px.height);
    const std::uint8_t* at = px.rgba.data() + 4ull * (y * px.width + x);
    const Rgba got{at[0], at[1], at[2], at[3]};
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR((&got.r)[c], (&p.color.r)[c], 2) << what << " at " << p.x << "," << p.y << " channel " << c;
  }
}

SvgPixels draw(const std::string& text) {
  auto prepared = render_svg_picture(text, 1ull << 40);
  EXPECT_TRUE(prepared) << text;
  if (!prepared) return {};
  auto pixels = rasterize_svg_tree(*prepared);
  EXPECT_TRUE(pixels);
  return pixels ? std::move(*pixels) : SvgPixels{};
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kGreen{0, 128, 0, 255};

TEST(SvgDraw, FillsStrokesAndStyles) {
  expect_pixels(draw(svg_fixture("icon.svg")),
                {{0.25, 0.5, kRed},
                 {0.75, 0.5, kBlue},
                 {0.97, 0.05, kClear},
                 {0.002, 0.99, {0, 255, 0, 255}},
                 {0.98, 0.99, {0, 255, 0, 128}}},
                "icon");
  expect_pixels(
      draw(svg_wrap("<path d='M10 50 H90' stroke='green' stroke-width='20' fill='none'/>", "width='100' height='100'")),
      {{0.5, 0.5, kGreen}, {0.5, 0.35, kClear}, {0.05, 0.5, kClear}}, "stroke");
  expect_pixels(draw(svg_wrap("<path d='M10 50 H90' stroke='green' stroke-width='20' stroke-dasharray='20 20'/>",
                              "width='100' height='100'")),
                {{0.2, 0.5, kGreen}, {0.4, 0.5, kClear}, {0.6, 0.5, kGreen}}, "dashes");
  expect_pixels(
      draw(svg_wrap("<g opacity='0.5'><rect width='100' height='100' fill='red'/></g>", "width='100' height='100'")),
      {{0.5, 0.5, {255, 0, 0, 128}}}, "opacity");
  expect_pixels(draw(svg_wrap("<clipPath id='c'><rect width='50' height='100'/></clipPath>"
                              "<rect width='100' height='100' fill='red' clip-path='url(#c)'/>",
                              "width='100' height='100'")),
                {{0.25, 0.5, kRed}, {0.75, 0.5, kClear}}, "clip");
  expect_pixels(draw(svg_wrap("<defs><rect id='r' width='10' height='10' fill='blue'/></defs>"
                              "<use href='#r' x='50' y='50'/>",
                              "width='100' height='100'")),
                {{0.55, 0.55, kBlue}, {0.05, 0.05, kClear}}, "use");
  expect_pixels(draw(svg_wrap("<linearGradient id='g'><stop offset='0' stop-color='red'/>"
                              "<stop offset='1' stop-color='blue'/></linearGradient>"
                              "<rect width='100' height='100' fill='url(#g)'/>",
                              "width='100' height='100'")),
                {{0.002, 0.5, kRed}, {0.998, 0.5, kBlue}}, "gradient");
}

TEST(SvgDraw, StrokesFollowCapsJoinsAndDashes) {
  const std::string line = "<path d='M30 50 H70' stroke='green' stroke-width='20' ";
  const std::string peak = "<path d='M20 80 L50 20 L80 80' fill='none' stroke='green' stroke-width='10' ";
  struct Case {
    std::string shape;
    std::initializer_list<Probe> probes;
  };
  const Case cases[] = {
      {line + "/>", {{0.5, 0.5, kGreen}, {0.25, 0.5, kClear}}},
      {line + "stroke-linecap='square'/>", {{0.25, 0.5, kGreen}, {0.15, 0.5, kClear}}},
      {line + "stroke-linecap='round'/>", {{0.22, 0.5, kGreen}, {0.22, 0.41, kClear}}},
      {line + "stroke-dasharray='0 0'/>", {{0.5, 0.5, kGreen}, {0.35, 0.5, kGreen}}},
      {line + "stroke-dasharray='5'/>", {{0.325, 0.5, kGreen}, {0.375, 0.5, kClear}}},
      {peak + "/>", {{0.5, 0.12, kGreen}, {0.5, 0.05, kClear}}},
      {peak + "stroke-miterlimit='2'/>", {{0.5, 0.12, kClear}, {0.5, 0.19, kGreen}}},
      {peak + "stroke-linejoin='bevel'/>", {{0.5, 0.12, kClear}}},
      {peak + "stroke-linejoin='round'/>", {{0.5, 0.12, kClear}, {0.5, 0.16, kGreen}}},
  };
  for (const auto& c : cases) expect_pixels(draw(svg_wrap(c.shape, "width='100' height='100'")), c.probes, c.shape);
}

TEST(SvgDraw, DeckPicturesAreDrawnOrCounted) {
  using namespace velmora;
  const std::string icon = svg_fixture("icon.svg"), refused = svg_fixture("use_fanout.svg");
  auto span = [](const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  raster::MediaTable media{{"ppt/media/icon.svg", span(icon)}, {"ppt/media/fanout.svg", span(refused)}};
  render::DisplayList list;
  list.width = 200, list.height = 100;
  auto picture = [](const char* asset, float x) {
    render::ImageItem item;
    item.asset_id = asset;
    item.x = x, item.y = 0, item.w = 100, item.h = 50;
    return render::DisplayItem{item};
  };
  list.primitives.push_back(picture("ppt/media/icon.svg", 0));
  raster::GlyphOutlineCache glyphs;
  raster::PictureCache pictures;
  raster::RenderInputs inputs;
  inputs.media = &media;
  const raster::BackgroundMode clear{raster::BackgroundMode::Kind::transparent, {}};
  const raster::CanvasSize canvas{200, 100};
  auto png = raster::render_display_list(list, 1, canvas, clear, inputs, glyphs, pictures);
  ASSERT_TRUE(png) << png.error().message;
  EXPECT_EQ(png->skipped_images, 0u);
  auto image = raster::decode_image(raster::ImageFormat::png, png->bytes);
  ASSERT_TRUE(image);
  SvgPixels px{image->rgba, image->width, image->height};
  expect_pixels(px, {{0.125, 0.25, kRed}, {0.375, 0.25, kBlue}, {0.75, 0.75, kClear}}, "deck");

  list.primitives.push_back(picture("ppt/media/fanout.svg", 100));
  png = raster::render_display_list(list, 1, canvas, clear, inputs, glyphs, pictures);
  ASSERT_TRUE(png) << png.error().message;
  EXPECT_EQ(png->skipped_images, 1u);
}

// Ends the process with the reason code of drawing `prepared` (255 when it
// draws) once its address space has only 64 MiB to spare.
[[noreturn]] void exit_with_reason_in_little_memory(const PreparedSvg& prepared) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64ull << 20);
  const rlimit address_space{limit, limit};
  if (setrlimit(RLIMIT_AS, &address_space) != 0) std::_Exit(254);
  auto pixels = rasterize_svg_tree(prepared);
  std::_Exit(pixels ? 255 : static_cast<int>(pixels.error()));
}

TEST(SvgDraw, PixelsThatCannotBeAllocatedRefuseTheSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#endif
#endif
  auto prepared = render_svg_picture(
      svg_wrap("<rect width='10' height='10' fill='red'/>", "width='8000' height='8000'"), 1ull << 40);
  ASSERT_TRUE(prepared);
  ASSERT_EQ(prepared->size.width, 8000u);
  ASSERT_EQ(prepared->size.height, 8000u);
  // A child process with 64 MiB to spare cannot have the 256 MB of pixels.
  EXPECT_EXIT(exit_with_reason_in_little_memory(*prepared),
              testing::ExitedWithCode(static_cast<int>(SvgReason::bad_size)), "");
}

}  // namespace

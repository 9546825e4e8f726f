#include "raster/svg/picture.hpp"

#include <gtest/gtest.h>

#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::svg_fixture;
using velmora::test::svg_wrap;

constexpr std::uint64_t kGenerous = 1ull << 40;

SvgReason code_of(std::string_view bytes, std::uint64_t allowance = kGenerous) {
  auto r = render_svg_picture(bytes, allowance);
  return r ? SvgReason::ok : r.error();
}

TEST(SvgPicture, SniffLooksForSvgMarkupInTheFirstKilobyte) {
  const std::pair<std::string, bool> cases[] = {
      {"\xEF\xBB\xBF \n\t<svg/>", true},
      {"<?xml version='1.0'?><!-- x --><svg/>", true},
      {"<?xml version='1.0'?>" + std::string(1100, ' ') + "<svg/>", false},
      {"<!--" + std::string(1075, 'x') + "--><svg/>", false},
      {"x<svg/>", false},
      {"   ", false},
      {"<SVG/>", false},
      {"\x89PNG<svg", false},
  };
  for (const auto& [bytes, svg] : cases) EXPECT_EQ(sniff_svg(bytes), svg) << bytes.substr(0, 40);
}

TEST(SvgPicture, RenderSizesFollowTheDocumentAndTheCaps) {
  const std::tuple<std::string, std::uint32_t, std::uint32_t> cases[] = {
      {svg_wrap("<rect width='10' height='10'/>", "width='100' height='50'"), 400, 200},
      {svg_wrap("<rect width='10' height='10'/>", "width='3000' height='10'"), 6000, 20},
      {svg_wrap("<rect width='10' height='10'/>", "width='1in' height='10mm'"), 384, 152},
      {svg_wrap("<rect width='10' height='10'/>", "viewBox='0 0 30 20'"), 120, 80},
      {svg_wrap("<rect width='10' height='10'/>", "width='50%' viewBox='0 0 30 20'"), 60, 80},
      {svg_wrap("<rect width='10' height='10'/>"), 400, 400},
  };
  for (const auto& [text, w, h] : cases) {
    auto r = render_svg_picture(text, kGenerous);
    ASSERT_TRUE(r) << text << " " << static_cast<int>(r.error());
    EXPECT_EQ(r->size.width, w) << text;
    EXPECT_EQ(r->size.height, h) << text;
  }
  // A small allowance falls back to the document's own size.
  auto small = render_svg_picture(svg_wrap("<rect width='10' height='10'/>", "width='100' height='50'"), 5000);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size.width, 100u);
  EXPECT_EQ(small->size.pixels, 5000u);
}

TEST(SvgPicture, EveryRefusalHasItsReason) {
  std::string exact = svg_wrap("", "width='10' height='10'");
  exact.insert(exact.size() - 6, kSvgMaxBytes - exact.size(), ' ');
  const std::pair<std::string, SvgReason> cases[] = {
      {exact, SvgReason::ok},
      {exact + " ", SvgReason::too_large},
      {std::string(6 << 20, ' '), SvgReason::too_large},
      {"<svg>\xFF</svg>", SvgReason::not_svg},
      {"<SVG xmlns='http://www.w3.org/2000/svg'/>", SvgReason::not_svg},
      {"<svg xmlns='http://www.w3.org/2000/svg'><g></svg>", SvgReason::malformed},
      {svg_wrap("", "width='0' height='10'"), SvgReason::malformed},
      {svg_wrap("", "width='9000' height='10'"), SvgReason::bad_size},
      {svg_fixture("entity_bomb.svg"), SvgReason::declaration},
      {svg_fixture("deep.svg"), SvgReason::too_deep},
      {svg_fixture("use_fanout.svg"), SvgReason::over_budget},
      {svg_fixture("huge_arc.svg"), SvgReason::over_budget},
      {svg_fixture("icon.svg"), SvgReason::ok},
  };
  for (const auto& [bytes, code] : cases) EXPECT_EQ(code_of(bytes), code) << bytes.substr(0, 120);
}

TEST(SvgPicture, UnpremultipliesLikeTheRestOfThePictures) {
  std::vector<std::uint8_t> px = {128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 200, 0, 0, 100, 1, 2, 3, 4};
  unpremultiply_svg_pixels(px);
  EXPECT_EQ(px,
            (std::vector<std::uint8_t>{255, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 200, 0, 0, 100, 64, 128, 191, 4}));
}

}  // namespace

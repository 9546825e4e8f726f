#include "raster/svg/markup/rewrite.hpp"

#include <gtest/gtest.h>

#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::parse_svg_document;
using velmora::test::svg_wrap;

constexpr std::string_view kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\">";

std::expected<std::string, SvgReason> rewrite(std::string_view text) {
  return rewrite_svg_tree(parse_svg_document(text));
}

TEST(SvgRewrite, WritesTheKeptVocabularyCanonically) {
  const std::pair<std::string, std::string> cases[] = {
      {"<svg><rect width='2.50' fill='red'/></svg>",
       std::string(kOpen) + "<rect width=\"2.5\" fill=\"#ff0000\"/></svg>"},
      {"<s:svg xmlns:s='http://www.w3.org/2000/svg'><s:g><s:path d='M 10,20 l 5 5 z'/></s:g></s:svg>",
       std::string(kOpen) + "<g><path d=\"M10 20l5 5z\"/></g></svg>"},
      {svg_wrap("<g transform='translate(10 20)'>text<text>t<tspan>u</tspan></text></g>"),
       std::string(kOpen) + "<g transform=\"matrix(1 0 0 1 10 20)\"></g></svg>"},
      {svg_wrap("<x:thing xmlns:x='urn:editor'><pattern/></x:thing><metadata><foo/></metadata>"),
       std::string(kOpen) + "</svg>"},
      {svg_wrap("<linearGradient id='g'><stop offset='1' style='stop-color:red'><g/></stop><rect/></linearGradient>"),
       std::string(kOpen) +
           "<linearGradient id=\"g\"><stop offset=\"1\" style=\"stop-color:#ff0000\"></stop></linearGradient></svg>"},
      {svg_wrap("<g id='a'/><use xlink:href='#a'/><use href='#a' xlink:href='#b'/><a href='x.html'/>"),
       std::string(kOpen) + "<g id=\"a\"/><use href=\"#a\"/><use href=\"#a\"/><a/></svg>"},
      {svg_wrap("<use href='#a b'/><rect xml:space='preserve' xlink:title='t' id='a;b' d='M0 0'/>"),
       std::string(kOpen) + "<use/><rect/></svg>"},
      {svg_wrap("<rect style='font-family:x' class='c&amp;d'/>"),
       std::string(kOpen) + "<rect class=\"c&amp;d\"/></svg>"},
      {svg_wrap("<style>rect, .a#b{fill:red;stroke-width:2.50}</style><style>*{opacity:.5}</style><rect/>"),
       std::string(kOpen) + "<style>rect,.a#b{fill:#ff0000;stroke-width:2.5}*{opacity:0.5}</style><rect/></svg>"},
      {svg_wrap("<linearGradient x1='2em '/>"), std::string(kOpen) + "<linearGradient x1=\"x\"/></svg>"},
  };
  for (const auto& [in, out] : cases) {
    auto r = rewrite(in);
    ASSERT_TRUE(r) << in << " -> " << static_cast<int>(r.error());
    EXPECT_EQ(*r, out) << in;
  }
}

TEST(SvgRewrite, RefusalsCarryTheirReason) {
  const std::pair<std::string, SvgReason> cases[] = {
      {"<svg xmlns='urn:other'/>", SvgReason::not_svg},
      {svg_wrap("<pattern/>"), SvgReason::unsupported},
      {svg_wrap("<desc><filter/></desc>"), SvgReason::unsupported},
      {svg_wrap("<text><pattern/></text>"), SvgReason::unsupported},
      {svg_wrap("<clipPath id='c'/><rect fill='url(#c)'/>"), SvgReason::unsupported},
      {svg_wrap("<metadata><g id='m'/></metadata><rect clip-path='url(#m)'/>"), SvgReason::unsupported},
      {svg_wrap("<rect id='a b'/><use href='#a b'/><rect fill='url(#a b)'/>"), SvgReason::bad_reference},
      {svg_wrap("<rect mask='url(#r)' id='r'/>"), SvgReason::unsupported},
      {svg_wrap("<use href='other.svg#a'/>"), SvgReason::bad_reference},
      {svg_wrap("<use href=' '/>"), SvgReason::bad_reference},
      {svg_wrap("<rect xml:id='a'/>"), SvgReason::unsupported},
      {svg_wrap("<rect xlink:show='new'/>"), SvgReason::unsupported},
      {svg_wrap("<rect s:fill='red' xmlns:s='http://www.w3.org/2000/svg'/>"), SvgReason::unsupported},
      {svg_wrap("<rect class='" + std::string(1025, 'c') + "'/>"), SvgReason::over_budget},
      {svg_wrap("<radialGradient r='2em'/>"), SvgReason::over_budget},
      {svg_wrap("<rect style='filter:none'/>"), SvgReason::bad_style},
      {svg_wrap("<stop style='stop-color:currentColor'/>"), SvgReason::bad_style},
  };
  for (const auto& [in, code] : cases) {
    auto r = rewrite(in);
    EXPECT_EQ(r ? SvgReason::ok : r.error(), code) << in;
  }
}

TEST(SvgRewrite, OutputIsCapped) {
  std::string inner;
  std::string shape = "<path d='M0 0";
  for (int i = 0; i < 100; ++i) shape += "L1 1";
  shape += "'/>";
  while (inner.size() < 3200000) inner += shape;
  EXPECT_EQ(rewrite(svg_wrap(inner)).error(), SvgReason::too_large);
}

}  // namespace

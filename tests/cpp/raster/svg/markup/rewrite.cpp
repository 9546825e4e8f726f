#include "raster/svg/markup/rewrite.hpp"

#include <gtest/gtest.h>

#include "raster/svg/audit/audit.hpp"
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

TEST(SvgRewrite, NeverWritesOneAttributeNameTwice) {
  // Names that would be written twice (an empty prefix beside the plain
  // name) are refused as malformed; whatever is written parses again.
  const std::pair<std::string, SvgReason> cases[] = {
      {svg_wrap("<rect x='1' :x='2'/>"), SvgReason::malformed},
      {svg_wrap("<path :d='M0 0' d='M1 1'/>"), SvgReason::malformed},
      {svg_wrap("<g id='a' :id='b'/>"), SvgReason::malformed},
      {svg_wrap("<g :class='a' class='b'/>"), SvgReason::malformed},
      {svg_wrap("<g id='a'/><use :href='#a' href='#a'/>"), SvgReason::malformed},
      {svg_wrap("<rect x='1' e:x='2' xmlns:e='urn:editor' xlink:href='#a' href='#a'/>"), SvgReason::ok},
  };
  for (const auto& [in, code] : cases) {
    const velmora::pptx::ParseLimits limits;
    velmora::pptx::ParseBudget budget(limits);
    const auto doc = velmora::pptx::xml::parse_xml_document(in, "picture.svg", budget, kSvgMaxNodes);
    if (!doc) continue;  // refused by the parse already
    auto r = rewrite_svg_tree(*doc);
    EXPECT_EQ(r ? SvgReason::ok : r.error(), code) << in;
    if (r) {
      EXPECT_NO_THROW(parse_svg_document(*r)) << *r;
    }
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

TEST(SvgRewrite, MeasuresThePathDataItWrites) {
  // Each measure is the one the new text's bytes give, and the audit that
  // takes them decides as the audit that reads the data again.
  const std::string long_data = [] {
    std::string d = "M0 0";
    for (int i = 1; i < 200; ++i) d += " l" + std::to_string(i % 7) + "," + std::to_string(-(i % 5)) + " q3 4 5 6";
    return d;
  }();
  const std::string texts[] = {
      svg_wrap("<path d='M 10,20 l 5 5 z'/><path d='m1 2 3 4 5 6 H 10 v-2.5 c1 2 3 4 5 6 s 1 2 3 4 Z'/>"),
      svg_wrap("<g><path d='M0 0 A1 1 0 1 1 2 0 a 5 3 30 0 0 10 10 T 4 4 #junk'/></g><rect width='2'/>"),
      svg_wrap("<path d='M0 0 A1e300 1e300 0 1 1 1 1 L5 5'/><path d='M1e21 0.000001 L-0 .5'/>"),
      svg_wrap("<path d='" + long_data + "' stroke='red'/><path d='L1 1'/><path/>"),
  };
  for (const auto& text : texts) {
    std::vector<SvgWrittenPath> paths;
    auto rewritten = rewrite_svg_tree(parse_svg_document(text), &paths);
    ASSERT_TRUE(rewritten) << text;
    EXPECT_EQ(*rewritten, *rewrite(text));
    ASSERT_FALSE(paths.empty()) << text;
    for (const auto& p : paths) {
      const auto again = measure_svg_path_data(std::string_view(*rewritten).substr(p.offset, p.bytes));
      ASSERT_EQ(again.has_value(), p.measure.has_value()) << text;
      if (!again) {
        EXPECT_EQ(again.error(), p.measure.error());
        continue;
      }
      for (auto field : {&SvgPathMeasure::segments, &SvgPathMeasure::subpaths, &SvgPathMeasure::curves,
                         &SvgPathMeasure::length, &SvgPathMeasure::extent, &SvgPathMeasure::arc_segments})
        EXPECT_EQ((*again).*field, (*p.measure).*field) << text;
    }
    const auto doc = parse_svg_document(*rewritten);
    EXPECT_EQ(audit_svg(doc, {*rewritten, paths}), audit_svg(doc)) << text;
  }
}

TEST(SvgRewrite, MeasuresAreTakenOnlyForTheirOwnBytes) {
  const std::string text = "M0 0L1 1M2 2L3 3";
  const SvgWrittenPath paths[] = {{0, 8, measure_svg_path_data("M0 0L1 1")}, {8, 8, measure_svg_path_data("M2 2L3 3")}};
  SvgKnownPathMeasures known(text, paths);
  EXPECT_EQ(known.take("M0 0L1 1"), &paths[0].measure);
  EXPECT_EQ(known.take("M2 2L3 4"), nullptr);
  EXPECT_EQ(known.take("M2 2L3 3"), nullptr);  // none after a mismatch
}

}  // namespace

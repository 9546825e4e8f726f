#include "raster/svg/style/style.hpp"

#include <gtest/gtest.h>

#include "raster/svg/support.hpp"

namespace {

using namespace velmora::raster::svg;
using velmora::test::parse_svg_document;
using velmora::test::svg_wrap;

std::expected<StyleSheetSummary, SvgReason> sheets(std::string_view css, std::string_view type = "") {
  std::string style = "<style";
  if (!type.empty()) style.append(" type='").append(type).append("'");
  style.append("><![CDATA[").append(css).append("]]></style>");
  auto doc = parse_svg_document(svg_wrap(style));
  auto r = read_svg_stylesheets(doc);
  // The summary points into the document: keep only what the tests read.
  if (r) {
    for (auto& rule : r->rules) rule.block = {}, rule.ids.clear();
    for (auto& sel : r->selectors) sel.name = sel.name.empty() ? "" : "set", sel.classes.clear(), sel.ids.clear();
  }
  return r;
}

TEST(SvgStyle, SheetsReadIntoSimpleRules) {
  auto doc = parse_svg_document(svg_wrap("<style>a{fill:red} .a.b#c, * {fill:url(#p)}</style>"));
  auto s = read_svg_stylesheets(doc);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->rules.size(), 2u);
  EXPECT_EQ(s->rules[0].block, "fill:red");
  EXPECT_EQ(s->rules[1].ids, std::vector<std::string_view>{"p"});
  ASSERT_EQ(s->selectors.size(), 3u);
  EXPECT_EQ(s->selectors[0].name, "a");
  EXPECT_EQ(s->selectors[1].classes, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(s->selectors[1].ids, std::vector<std::string_view>{"c"});
  EXPECT_EQ(s->selectors[1].rule, 1u);
  EXPECT_TRUE(s->selectors[2].name.empty() && s->selectors[2].classes.empty());
  EXPECT_EQ(s->part_count, 1u + 3u + 1u);
  EXPECT_EQ(s->selector_text_cost, 8u + 12u + 12u);
  EXPECT_EQ(sheets("a{fill:red}", "text/plain")->rules.size(), 0u);
}

TEST(SvgStyle, SheetRefusals) {
  const std::pair<std::string, SvgReason> cases[] = {
      {"g rect{fill:red}", SvgReason::bad_style},
      {"a:hover{fill:red}", SvgReason::bad_style},
      {"a>b{fill:red}", SvgReason::bad_style},
      {"a,{fill:red}", SvgReason::bad_style},
      {"a{fill:/*x*/red}", SvgReason::bad_style},
      {"a{fill:red", SvgReason::bad_style},
      {"a{fill:'red}", SvgReason::bad_style},
      {"a{fill:url(p)}", SvgReason::bad_reference},
      {"a{fill:url(#p}", SvgReason::bad_style},
      {"a{filter:none}", SvgReason::bad_style},
      {"a{fill:inherit}", SvgReason::bad_style},
      {"a{stroke-width:1em}", SvgReason::over_budget},
      {".a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a{fill:red}", SvgReason::ok},
      {".a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a{fill:red}", SvgReason::bad_style},
      {"a{" + std::string(20068, ' ') + "}", SvgReason::over_budget},
  };
  for (const auto& [css, code] : cases) {
    auto s = sheets(css);
    EXPECT_EQ(s ? SvgReason::ok : s.error(), code) << css.substr(0, 60);
  }
}

TEST(SvgStyle, StyleScanSetsFlagsAndMeasuresDashes) {
  const std::tuple<std::string_view, bool, bool, double, std::uint64_t> cases[] = {
      {"stroke:none", true, false, 0, 0},
      {"transform:x;fill:red", false, true, 0, 0},
      {"stroke-width:2mm;stroke-dasharray:5, 10", true, false, 7.559055118110237, 5},
      {"fill:red", false, false, 0, 0},
      {"strok", false, false, 0, 0},
  };
  for (auto [text, stroked, rotated, width, dash] : cases) {
    StyleFlags flags;
    auto r = scan_svg_style(text, flags);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(*r, dash) << text;
    EXPECT_EQ(flags.stroked, stroked) << text;
    EXPECT_EQ(flags.rotated, rotated) << text;
    EXPECT_DOUBLE_EQ(flags.max_stroke_width, width) << text;
  }
}

TEST(SvgStyle, CssIdentifierSplitsOffTheLeadingRun) {
  auto [ident, rest] = read_css_identifier("my-id_2.x");
  EXPECT_EQ(ident, "my-id_2");
  EXPECT_EQ(rest, ".x");
  EXPECT_EQ(read_css_identifier(".x").first, "");
}

}  // namespace

#include "raster/svg/reference/references.hpp"

#include <gtest/gtest.h>

namespace {

using namespace velmora::raster::svg;

SvgReason reference_code(const std::expected<SvgRef, SvgReason>& r) { return r ? SvgReason::ok : r.error(); }

TEST(SvgReferences, OnlyLocalReferencesRead) {
  EXPECT_EQ(**parse_svg_href(" #a"), "a");
  EXPECT_FALSE(*parse_svg_href("# a"));
  for (std::string_view bad : {"a", "", "  ", "http://x/#a"})
    EXPECT_EQ(reference_code(parse_svg_href(bad)), SvgReason::bad_reference);
  EXPECT_EQ(**check_paint_url("url(#g) red"), "g");
  EXPECT_FALSE(*check_paint_url("red"));
  EXPECT_EQ(reference_code(check_paint_url("URL(#g")), SvgReason::bad_reference);
  EXPECT_EQ(**check_reference_url("url(\"#c\")"), "c");
  EXPECT_FALSE(*check_reference_url("none"));
  EXPECT_EQ(reference_code(check_reference_url("url(x.svg#c)")), SvgReason::bad_reference);
}

TEST(SvgReferences, StyleTextReferencesMustBeClosedAndLocal) {
  const std::pair<std::string_view, SvgReason> cases[] = {
      {"fill:url(#p);stroke:URL(#q)", SvgReason::ok}, {"fill:url(p)", SvgReason::bad_reference},
      {"fill:url(", SvgReason::bad_reference},        {"fill:url(#p", SvgReason::bad_style},
      {"fill:url(#p q)", SvgReason::bad_style},       {"fill:url(#)", SvgReason::bad_style},
  };
  for (auto [text, code] : cases) {
    std::vector<std::string_view> ids;
    EXPECT_EQ(check_svg_references(text, ids), code) << text;
    if (code == SvgReason::ok) {
      EXPECT_EQ(ids, (std::vector<std::string_view>{"p", "q"}));
    }
  }
}

TEST(SvgReferences, IdsAndTargets) {
  for (std::string_view ok : {"a", "x-1", "\xC3\xA9t\xC3\xA9"}) EXPECT_TRUE(is_valid_svg_id(ok)) << ok;
  for (std::string_view bad : {"", "a b", "a;b", "a{", "a\xC2\xA0"}) EXPECT_FALSE(is_valid_svg_id(bad)) << bad;
  EXPECT_TRUE(is_valid_svg_id(std::string(256, 'a')));
  EXPECT_FALSE(is_valid_svg_id(std::string(257, 'a')));

  SvgReferenceIndex index;
  index.kinds["g"] = svg_element_kind_bit("linearGradient");
  index.kinds["c"] = svg_element_kind_bit("clipPath");
  index.kinds["r"] = svg_element_kind_bit("rect");
  index.discarded.insert("m");
  const std::tuple<std::string_view, std::string_view, SvgReason> cases[] = {
      {"g", "fill", SvgReason::ok},      {"c", "fill", SvgReason::unsupported},  {"c", "clip-path", SvgReason::ok},
      {"nobody", "mask", SvgReason::ok}, {"r", "mask", SvgReason::unsupported},  {"m", "use", SvgReason::unsupported},
      {"r", "use", SvgReason::ok},       {"a b", "use", SvgReason::unsupported},
  };
  for (auto [id, kind, code] : cases) EXPECT_EQ(check_reference_target(id, kind, index), code) << id << " " << kind;
}

}  // namespace

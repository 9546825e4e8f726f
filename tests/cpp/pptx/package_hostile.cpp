// Packages built to cost the loader memory or work out of proportion to
// their size, and packages that load but whose stored form would not read
// back.
#include <gtest/gtest.h>

#include "package_fixture.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"

namespace {

using namespace velmora::pptx;
using velmora::testing::DeckFixture;
using velmora::testing::pml;

// The most arrays and objects open at once anywhere in a JSON text.
std::size_t json_depth(std::string_view text) {
  std::size_t depth = 0, most = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      most = std::max(most, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return most;
}

const std::string kTransformedColor = "<a:srgbClr val=\"FF0000\"><a:lumMod val=\"50000\"/></a:srgbClr>";

// A table whose one run has a gradient fill and a shadow, both of transformed
// colours: the deepest content a shape node holds.
const std::string kDeepestMember =
    "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"3\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
    "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic>"
    "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid>"
    "<a:gridCol w=\"10\"/></a:tblGrid><a:tr h=\"10\"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:rPr><a:gradFill>"
    "<a:gsLst><a:gs pos=\"0\">" + kTransformedColor + "</a:gs></a:gsLst></a:gradFill><a:effectLst><a:outerShdw>" +
    kTransformedColor + "</a:outerShdw></a:effectLst></a:rPr><a:t>x</a:t></a:r></a:p></a:txBody><a:tcPr>"
    "<a:lnL><a:gradFill><a:gsLst><a:gs pos=\"0\">" + kTransformedColor + "</a:gs></a:gsLst></a:gradFill></a:lnL>"
    "</a:tcPr></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";

std::string nested_groups(std::size_t depth, const std::string& member) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    open += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(10 + i) +
            "\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";
    close += "</p:grpSp>";
  }
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" + open + member + close + "</p:spTree></p:cSld>";
}

// Whatever loads must read back from its own stored JSON: groups nest up to
// 50 deep, even around the deepest member content, and one more is refused
// when the part is read.
TEST(HostilePackages, GroupNestingStopsWhereTheStoredJsonStillReadsBack) {
  struct Case {
    std::string part, root;
  };
  const Case parts[] = {{"ppt/slides/slide1.xml", "sld"},
                        {"ppt/slideLayouts/slideLayout1.xml", "sldLayout"},
                        {"ppt/slideMasters/slideMaster1.xml", "sldMaster"}};
  for (const Case& c : parts) {
    auto deck_with = [&](std::size_t depth) {
      DeckFixture deck;
      std::string& xml = deck.at(c.part);
      const std::size_t tree = xml.find("<p:cSld>"), tree_end = xml.find("</p:cSld>") + 9;
      xml.replace(tree, tree_end - tree, nested_groups(depth, kDeepestMember));
      return deck.build();
    };
    auto deepest = package::load_pptx_package(deck_with(50), ParseLimits{});
    ASSERT_TRUE(deepest) << c.part << ": " << deepest.error().display();
    std::string stored;
    model::write_package_json(*deepest, stored);
    EXPECT_EQ(json_depth(stored), 4 + 2 * 50 + 15u) << c.part;
    auto back = model::parse_package_json(stored);
    ASSERT_TRUE(back) << c.part << ": " << back.error().message;
    std::string again;
    model::write_package_json(*back, again);
    EXPECT_EQ(again, stored);

    for (std::size_t depth : {51, 60}) {
      auto refused = package::load_pptx_package(deck_with(depth), ParseLimits{});
      ASSERT_FALSE(refused) << c.part << " " << depth;
      EXPECT_EQ(refused.error().display(), "PPTX resource limit groupDepth exceeded in " + c.part);
    }
  }
}

}  // namespace

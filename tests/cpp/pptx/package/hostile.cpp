// Packages built to cost the loader memory or work out of proportion to
// their size, and packages that load but whose stored form would not read
// back.
#include <gtest/gtest.h>

#include <utility>

#include "fixture.hpp"
#include "heap_count.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"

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
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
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
    "<a:gsLst><a:gs pos=\"0\">" +
    kTransformedColor + "</a:gs></a:gsLst></a:gradFill><a:effectLst><a:outerShdw>" + kTransformedColor +
    "</a:outerShdw></a:effectLst></a:rPr><a:t>x</a:t></a:r></a:p></a:txBody><a:tcPr>"
    "<a:lnL><a:gradFill><a:gsLst><a:gs pos=\"0\">" +
    kTransformedColor +
    "</a:gs></a:gsLst></a:gradFill></a:lnL>"
    "</a:tcPr></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";

std::string nested_groups(std::size_t depth, const std::string& member) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    open += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + std::to_string(10 + i) +
            "\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";
    close += "</p:grpSp>";
  }
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" +
         open + member + close + "</p:spTree></p:cSld>";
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

using velmora::testing::heap_use;

// A part of many empty elements or of many references holds a bounded number
// of bytes per node while it is parsed and once it is parsed (the input
// itself not counted). A long child list is gathered in fixed chunks and
// moved once into a block of its exact size (176 bytes per node when it was
// gathered in a list of its own and then moved into its element, 203 when
// that list grew by doubling).
TEST(HostilePackages, ParseTreeHoldsABoundedNumberOfBytesPerNode) {
  constexpr std::size_t kNodes = 100000;
  struct Case {
    std::string name, node;
  };
  const Case cases[] = {{"empty elements", "<a/>"}, {"references", "&lt;"}, {"nested pairs", "<b><a/></b>"}};
  for (const Case& c : cases) {
    std::string xml = "<r>";
    for (std::size_t i = 0; i < kNodes; ++i) xml += c.node;
    xml += "</r>";
    ParseLimits limits;
    std::optional<xml::XmlElement> root;
    const std::size_t peak = heap_use([&] {
                               ParseBudget budget(limits);
                               auto parsed = xml::parse_xml_part(xml, "ppt/slides/slide1.xml", budget);
                               ASSERT_TRUE(parsed) << parsed.error().display();
                               root = std::move(*parsed);
                             }).peak;
    const std::size_t nodes = kNodes * (c.node == "<b><a/></b>" ? 2 : 1);
    EXPECT_LE(peak / nodes, 88u) << c.name;
    root.reset();
  }
}

// A slide of more shapes than the cap allows is refused as ever, at the
// shape past it, but holds neither the tree of the shapes after that one
// nor the records of those before it: what the refusal holds beyond the
// slide's own bytes does not grow with the shapes past the cap.
TEST(HostilePackages, ShapesPastTheCapAreRefusedWithoutHoldingTheirTreeOrRecords) {
  constexpr std::size_t kCap = 1000;
  const std::string shape =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
  auto deck_with = [&](std::size_t shapes, const std::string& after) {
    DeckFixture deck;
    std::string filler;
    for (std::size_t i = 0; i < shapes; ++i) filler += shape;
    std::string& slide = deck.at("ppt/slides/slide1.xml");
    slide.insert(slide.find("</p:spTree>"), filler + after);
    return deck.build();
  };
  ParseLimits limits;
  limits.max_shapes = kCap;
  struct Case {
    std::size_t shapes;
    std::string after;
    std::string error;
  };
  const Case cases[] = {
      {kCap, "", ""},
      {kCap + 1, "", "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml"},
      {4 * kCap, "", "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml"},
      // A fault past the cap is still met first: the slide is read whole.
      {4 * kCap, "<p:x a=\"1\" a=\"2\"/>", "duplicate attribute a"},
      // A group is counted before its members.
      {kCap, "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + shape + "</p:grpSp>",
       "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml"},
  };
  std::size_t peaks[std::size(cases)] = {};

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<std::uint8_t> deck = deck_with(c.shapes, c.after);
    peaks[i] = heap_use([&] {
                 auto loaded = package::load_pptx_package(deck, limits);
                 if (c.error.empty()) {
                   EXPECT_TRUE(loaded) << loaded.error().display();
                 } else {
                   ASSERT_FALSE(loaded) << c.shapes;
                   EXPECT_NE(loaded.error().display().find(c.error), std::string::npos) << loaded.error().display();
                 }
               }).peak;
  }
  // The accepted slide holds its shapes' records; the refused ones, the
  // slide's bytes and the tree up to the shape past the cap.
  const std::size_t extra_bytes = 3 * kCap * shape.size();
  EXPECT_LT(2 * peaks[1], peaks[0]);
  EXPECT_LE(peaks[2] - peaks[1], 2 * extra_bytes);
}

// A slide named by many slide ids is parsed once and its record is shared:
// each further id costs its list entry, not another parse of its thousand
// elements nor a copy of the slide.
TEST(HostilePackages, SlideNamedManyTimesIsParsedOnce) {
  auto deck_with = [](std::size_t ids) {
    DeckFixture deck;
    std::string list;
    for (std::size_t i = 0; i < ids; ++i) list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId2\"/>";
    std::string& presentation = deck.at("ppt/presentation.xml");
    const std::size_t at = presentation.find("<p:sldIdLst>") + 12;
    presentation.replace(at, presentation.find("</p:sldIdLst>") - at, list);
    std::string filler =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>";
    for (int i = 0; i < 1000; ++i) filler += "<p:x/>";
    std::string& slide = deck.at("ppt/slides/slide1.xml");
    slide.insert(slide.find("</p:spTree>"), filler);
    return deck.build();
  };
  const std::vector<std::uint8_t> one = deck_with(1), many = deck_with(101);
  std::size_t slides = 0;
  const auto use_one = heap_use([&] { ASSERT_TRUE(package::load_pptx_package(one, ParseLimits{})); });
  const auto use_many = heap_use([&] {
    auto loaded = package::load_pptx_package(many, ParseLimits{});
    ASSERT_TRUE(loaded) << loaded.error().display();
    slides = loaded->slides.size();
  });
  EXPECT_EQ(slides, 101u);
  EXPECT_LE((use_many.allocations - use_one.allocations) / 100, 40u);
  EXPECT_LE((use_many.peak - use_one.peak) / 100, 400u);

  // Every entry reads as the slide; a write to one entry changes that entry
  // alone, and a copy of the list reads the same.
  auto loaded = package::load_pptx_package(many, ParseLimits{});
  ASSERT_TRUE(loaded);
  model::SlideList& list = loaded->slides;
  EXPECT_TRUE(list.shares(0, 100));
  const model::Slide first = std::as_const(list)[0];
  list[7].notes = "changed";
  EXPECT_EQ(list[7].notes, "changed");
  for (std::size_t i : {0u, 6u, 8u, 100u}) EXPECT_EQ(std::as_const(list)[i], first) << i;
  EXPECT_FALSE(list.shares(7, 8));
  const model::SlideList copy = list;
  EXPECT_EQ(copy, list);
  EXPECT_TRUE(copy.shares(0, 100));
  EXPECT_EQ(copy[7].notes, "changed");

  // The copies are counted as reads would be: the slide's one shape, 101
  // times over.
  ParseLimits limits;
  limits.max_shapes = 101;
  EXPECT_TRUE(package::load_pptx_package(many, limits));
  limits.max_shapes = 100;
  auto capped = package::load_pptx_package(many, limits);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().display(), "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml");
}

}  // namespace

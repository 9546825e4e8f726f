// Packages built to cost the loader memory or work out of proportion to
// their size, and packages that load but whose stored form would not read
// back.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "fixture.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/xml/parser.hpp"

// Every allocation of this test program is counted: the heap in use, its
// peak, and the number of allocations made.
namespace {
std::size_t g_heap_now = 0, g_heap_peak = 0, g_allocations = 0;
}  // namespace

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  ++g_allocations;
  g_heap_now += malloc_usable_size(p);
  g_heap_peak = std::max(g_heap_peak, g_heap_now);
  return p;
}
void* operator new(std::size_t n) {
  if (void* p = operator new(n, std::nothrow)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_heap_now -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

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

// The peak heap `step` held above what was in use before it, and the
// allocations it made.
template <class Step>
std::pair<std::size_t, std::size_t> heap_use(Step step) {
  const std::size_t base = g_heap_now, allocations = g_allocations;
  g_heap_peak = base;
  step();
  return {g_heap_peak - base, g_allocations - allocations};
}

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
    auto [peak, allocations] = heap_use([&] {
      ParseBudget budget(limits);
      auto parsed = xml::parse_xml_part(xml, "ppt/slides/slide1.xml", budget);
      ASSERT_TRUE(parsed) << parsed.error().display();
      root = std::move(*parsed);
    });
    const std::size_t nodes = kNodes * (c.node == "<b><a/></b>" ? 2 : 1);
    EXPECT_LE(peak / nodes, 88u) << c.name;
    root.reset();
  }
}

// A slide named by many slide ids is parsed once: each further id costs a
// copy of the slide, not another parse of its thousand elements.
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
  auto [peak_one, allocations_one] = heap_use([&] { ASSERT_TRUE(package::load_pptx_package(one, ParseLimits{})); });
  auto [peak_many, allocations_many] = heap_use([&] {
    auto loaded = package::load_pptx_package(many, ParseLimits{});
    ASSERT_TRUE(loaded) << loaded.error().display();
    slides = loaded->slides.size();
  });
  EXPECT_EQ(slides, 101u);
  EXPECT_LE((allocations_many - allocations_one) / 100, 40u);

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

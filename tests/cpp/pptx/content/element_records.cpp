// The compact element records of a shape tree: positions and names of any
// length, records with and without their details, and the bytes a shape tree
// of many unrepresented elements holds once read.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "heap_count.hpp"
#include "pptx/content/slide_content.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;

TEST(ElementRecords, PathsAndNamesOfEveryLengthRoundTrip) {
  for (std::uint32_t n : {0u, 1u, 3u, 4u, 9u}) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t i = 0; i < n; ++i) positions.push_back(7 * i + 1);
    ElementPath path(positions);
    ElementPath copy = path;
    path = ElementPath(std::vector<std::uint32_t>{5});
    EXPECT_EQ(copy, positions) << n;
    EXPECT_EQ(copy.to_vector(), positions) << n;
    EXPECT_EQ(path, std::vector<std::uint32_t>{5}) << n;
    ElementPath moved = std::move(copy);
    EXPECT_EQ(moved, positions) << n;
  }
  for (std::size_t n : {0u, 1u, 6u, 7u, 30u}) {
    const std::string text(n, 'e');
    ElementName name(text);
    ElementName copy = name;
    name = ElementName("p:x");
    EXPECT_EQ(copy, text) << n;
    EXPECT_EQ(name, "p:x") << n;
    ElementName moved = std::move(copy);
    EXPECT_EQ(moved.str(), text) << n;
  }
}

TEST(ElementRecords, DetailsAreKeptOnlyWhenPresentAndCopiedWithTheRecord) {
  const auto lists = collect_shape_facts(
      {{"rId4", "t", "x", model::TargetMode::internal, std::nullopt}}, false, {0, 1},
      velmora::testing::parse_snippet(
          R"(<p:spTree xmlns:r="r"><p:contentPart r:id="rId4"><p:cNvPr name="Ink" hidden="1"/></p:contentPart>)"
          R"(<p14:someLongElementName/></p:spTree>)"));
  ASSERT_EQ(lists.otherRecords.size(), 2u);
  const UnrepresentedElement ink = lists.otherRecords[0];  // a copy
  EXPECT_EQ(ink.path, (std::vector<std::uint32_t>{0, 1, 0}));
  EXPECT_EQ(ink.element, "p:contentPart");
  EXPECT_EQ(ink.name(), "Ink");
  EXPECT_EQ(ink.description(), std::nullopt);
  EXPECT_TRUE(ink.hidden());
  EXPECT_EQ(ink.relationshipIds(), std::vector<std::string>{"rId4"});
  const UnrepresentedElement& plain = lists.otherRecords[1];
  EXPECT_EQ(plain.element, "p14:someLongElementName");
  EXPECT_EQ(plain.name(), std::nullopt);
  EXPECT_FALSE(plain.hidden());
  EXPECT_TRUE(plain.relationshipIds().empty());
}

// A shape tree of many empty unknown elements: the parsed tree and the
// records read from it together hold a small constant per element.
TEST(ElementRecords, ManyEmptyElementsHoldASmallConstantEach) {
  constexpr std::size_t kElements = 20000;
  std::string text = "<p:spTree>";
  for (std::size_t i = 0; i < kElements; ++i) text += "<a/>";
  text += "</p:spTree>";
  const std::size_t before = velmora::testing::heap_live_bytes();
  xml::XmlElement tree = velmora::testing::parse_snippet(text);
  ShapeElementLists lists = collect_shape_facts({}, false, {0, 1}, tree);
  const std::size_t held = velmora::testing::heap_live_bytes() - before;
  ASSERT_EQ(lists.otherRecords.size(), kElements);
  EXPECT_EQ(lists.otherRecords.back().path,
            (std::vector<std::uint32_t>{0, 1, static_cast<std::uint32_t>(kElements - 1)}));
  EXPECT_LE(held, 80 * kElements) << held / kElements << " bytes per element";
}

}  // namespace

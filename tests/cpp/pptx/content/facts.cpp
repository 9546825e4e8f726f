// Source facts of a slide's shape elements.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;
using velmora::testing::parse_snippet;
using Path = std::vector<std::uint32_t>;

const std::string kNs = R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
                        R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";

ShapeElementLists facts(const std::string& inner, const RelationshipList& rels = {}) {
  auto tree = parse_snippet("<p:spTree" + kNs + "><p:nvGrpSpPr/><p:grpSpPr/>" + inner + "</p:spTree>");
  return collect_shape_facts(rels, false, {}, tree);
}

TEST(ContentShapeFacts, PathsGroupsAndAlternateContent) {
  auto lists = facts(
      R"(<p:sp><p:nvSpPr><p:cNvPr id="3" title="T" descr="D"/></p:nvSpPr></p:sp><p:sp/>)"
      R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="9"/></p:nvGrpSpPr><p:grpSpPr/><p:pic/><p:contentPart/></p:grpSp>)"
      R"(<mc:AlternateContent><mc:Choice Requires="zz"><p:sp/></mc:Choice><mc:Fallback><p:pic/></mc:Fallback></mc:AlternateContent>)"
      R"(<mc:AlternateContent><mc:Choice Requires="zz"/><mc:Choice Requires="yy"><p14:thing/></mc:Choice></mc:AlternateContent>)"
      R"(<p:extLst/><p:contentPart><p:nvContentPartPr><p:cNvPr name="Ink" descr="i" hidden="1"/></p:nvContentPartPr></p:contentPart>)");
  ASSERT_EQ(lists.shapeRecords.size(), 4u);
  const auto& first = lists.shapeRecords[0];
  EXPECT_EQ(first.path, Path{2});
  EXPECT_EQ(first.element, "p:sp");
  EXPECT_EQ(first.id, 3u);
  EXPECT_EQ(first.title, "T");
  EXPECT_EQ(first.description, "D");
  EXPECT_EQ(lists.shapeRecords[1].path, Path{3});
  EXPECT_EQ(lists.shapeRecords[1].id, 0u);
  const auto& g = lists.shapeRecords[2];
  EXPECT_EQ(g.path, Path{4});
  EXPECT_EQ(g.id, 9u);
  ASSERT_EQ(g.children.size(), 1u);
  EXPECT_EQ(g.children[0].path, (Path{4, 2}));
  ASSERT_EQ(g.childElements.size(), 1u);
  EXPECT_EQ(g.childElements[0].path, (Path{4, 3}));
  EXPECT_EQ(g.childElements[0].precedingShapes, 1u);
  EXPECT_EQ(lists.shapeRecords[3].path, (Path{5, 1, 0}));
  EXPECT_EQ(lists.shapeRecords[3].element, "p:pic");

  ASSERT_EQ(lists.otherRecords.size(), 2u);
  EXPECT_EQ(lists.otherRecords[0].path, Path{6});
  EXPECT_EQ(lists.otherRecords[0].element, "p14:thing");
  EXPECT_EQ(lists.otherRecords[0].precedingShapes, 4u);
  const auto& ink = lists.otherRecords[1];
  EXPECT_EQ(ink.path, Path{8});
  EXPECT_EQ(ink.element, "p:contentPart");
  EXPECT_EQ(ink.name(), "Ink");
  EXPECT_EQ(ink.description(), "i");
  EXPECT_TRUE(ink.hidden());

  auto tree = parse_snippet("<p:spTree><p:sp/></p:spTree>");
  EXPECT_EQ(collect_shape_facts({}, false, {1, 2}, tree).shapeRecords.at(0).path, (Path{1, 2, 0}));
}

TEST(ContentShapeFacts, MediaKinds) {
  const std::pair<const char*, std::optional<MediaKind>> cases[] = {
      {"<a:audioFile/><a:videoFile/>", MediaKind::video},
      {"<a:videoFile/><a:audioFile/>", MediaKind::video},
      {"<a:wavAudioFile/>", MediaKind::audio},
      {"<p:extLst><p:ext><p14:media/></p:ext></p:extLst>", MediaKind::video},
      {"<p:extLst><p:ext><p14:media/></p:ext></p:extLst><a:audioCd/>", MediaKind::audio},
      {"<p:extLst/>", std::nullopt},
  };
  for (const auto& [inner, kind] : cases) {
    auto lists = facts(std::string("<p:pic><p:nvPicPr><p:cNvPr/><p:nvPr>") + inner + "</p:nvPr></p:nvPicPr></p:pic>");
    EXPECT_EQ(lists.shapeRecords.at(0).mediaKind, kind) << inner;
  }
}

TEST(ContentShapeFacts, RelationshipIdsAndUri) {
  const RelationshipList rels = {{"rId1", "t", "a", model::TargetMode::internal, "x"},
                                 {"rId2", "t", "b", model::TargetMode::internal, "y"}};
  auto lists =
      facts(R"(<p:graphicFrame xmlns:r="rId1"><p:nvGraphicFramePr><p:cNvPr name="rId1"/></p:nvGraphicFramePr>)"
            R"(<a:graphic><a:graphicData uri="urn:chart"><c:chart r:id="rId2"/><c:x r:id="rId2" o:id="rId1"/>)"
            R"(</a:graphicData></a:graphic></p:graphicFrame>)"
            R"(<p:grpSp><p:sp><p:spPr><a:blipFill><a:blip r:embed="rId1"/></a:blipFill></p:spPr></p:sp></p:grpSp>)",
            rels);
  EXPECT_EQ(lists.shapeRecords[0].uri, "urn:chart");
  EXPECT_EQ(lists.shapeRecords[0].relationshipIds, (std::vector<std::string>{"rId2", "rId1"}));
  EXPECT_TRUE(lists.shapeRecords[1].relationshipIds.empty());
  EXPECT_EQ(lists.shapeRecords[1].children.at(0).relationshipIds, std::vector<std::string>{"rId1"});
}

TEST(ContentShapeFacts, InlineElementsOfShapeTextAndTableCells) {
  auto lists = facts(
      R"(<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:pPr/><a:r/><mc:AlternateContent><mc:Choice Requires="a14">)"
      R"(<a14:m/></mc:Choice></mc:AlternateContent><a:r/><a:endParaRPr/></a:p><a:p><a:br/><a:fld/><x:odd/></a:p></p:txBody></p:sp>)"
      R"(<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData><a:tbl><a:tblPr/><a:tblGrid/>)"
      R"(<a:tr><a:tc><a:txBody><a:p/></a:txBody></a:tc></a:tr><a:tr><a:tc><a:txBody><a:bodyPr/><a:p><a:r/><x:math/></a:p>)"
      R"(</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>)");
  const auto& text = lists.shapeRecords.at(0).inlineElements;
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].element, "a14:m");
  EXPECT_EQ(text[0].path, (Path{2, 2, 1, 2}));
  EXPECT_EQ(text[0].paragraph, 0u);
  EXPECT_EQ(text[0].runsBefore, 1u);
  EXPECT_FALSE(text[0].row);
  EXPECT_EQ(text[1].element, "x:odd");
  EXPECT_EQ(text[1].paragraph, 1u);
  EXPECT_EQ(text[1].runsBefore, 2u);

  const auto& cell = lists.shapeRecords.at(1).inlineElements;
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(cell[0].row, 1u);
  EXPECT_EQ(cell[0].column, 0u);
  EXPECT_EQ(cell[0].path, (Path{3, 2, 0, 0, 3, 0, 0, 1, 1}));
  EXPECT_EQ(cell[0].runsBefore, 1u);
}

}  // namespace

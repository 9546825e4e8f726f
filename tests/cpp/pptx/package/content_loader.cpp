// Slide content through the package loader: shape trees of slides, layouts
// and masters, the shared limits, shape facts and comments.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pptx/package/loader.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::testing;

const std::string kGroupOfTwo =
    "<p:cSld name=\"Agenda\"><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/><p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"2\" name=\"G\"/></p:nvGrpSpPr><p:grpSpPr/>"
    "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"A\"/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>one</a:t>"
    "</a:r></a:p></p:txBody></p:sp><p:sp><p:nvSpPr><p:cNvPr id=\"4\" name=\"B\"/></p:nvSpPr><p:spPr/></p:sp>"
    "</p:grpSp></p:spTree></p:cSld>";

TEST(ContentLoader, SlideShapeTreesAndFactsAreRead) {
  DeckFixture deck;
  deck.set("ppt/slides/slide1.xml", pml("sld", "", kGroupOfTwo));
  auto pkg = package::load_pptx_package(deck.build(), {});
  ASSERT_TRUE(pkg) << pkg.error().display();
  const auto& slide = pkg->slides.at(0);
  EXPECT_EQ(slide.name, "Agenda");
  const auto& group = std::get<model::GroupShape>(slide.shapes.at(0));
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(std::get<model::Shape>(group.children[0]).text->paragraphs.at(0).runs.at(0).text, "one");
  const auto& facts = pkg->source->slideShapeElements.at("ppt/slides/slide1.xml");
  ASSERT_EQ(facts.shapeRecords.size(), 1u);
  EXPECT_EQ(facts.shapeRecords[0].children.size(), 2u);
}

TEST(ContentLoader, LimitsNameThePartThatExceedsThem) {
  DeckFixture deck;
  deck.set("ppt/slides/slide1.xml", pml("sld", "", kGroupOfTwo));
  ParseLimits limits;
  limits.max_shapes = 2;
  auto shapes = package::load_pptx_package(deck.build(), limits);
  ASSERT_FALSE(shapes);
  EXPECT_EQ(shapes.error().display(), "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml");

  // Paragraphs count over the whole package: the slide's one passes, the
  // master's fails.
  deck.set("ppt/slideMasters/slideMaster1.xml",
           pml("sldMaster", "",
               "<p:cSld><p:spTree><p:sp><p:txBody><a:p/></p:txBody></p:sp></p:spTree></p:cSld>"
               "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
               "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
               "folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
               "</p:sldLayoutIdLst>"));
  ParseLimits paragraphs;
  paragraphs.max_paragraphs = 1;
  auto over = package::load_pptx_package(deck.build(), paragraphs);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().limit(), "paragraphs");
  paragraphs.max_paragraphs = 2;
  EXPECT_TRUE(package::load_pptx_package(deck.build(), paragraphs));
}

TEST(ContentLoader, LegacyCommentsAndAuthors) {
  DeckFixture deck;
  deck.set("ppt/slides/_rels/slide1.xml.rels", rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                         {"rId2", "comments", "../comments/comment1.xml"}}));
  deck.set("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                        {"rId2", "slide", "slides/slide1.xml"},
                                                        {"rId3", "theme", "theme/theme1.xml"},
                                                        {"rId4", "commentAuthors", "commentAuthors.xml"}}));
  deck.set("ppt/comments/comment1.xml", "<p:cmLst xmlns:p=\"" + kPNs +
                                            "\"><p:cm authorId=\"2\" dt=\"2024-05-01T10:00:00.000\" idx=\"5\">"
                                            "<p:pos x=\"10\" y=\"-3\"/><p:text>Check this</p:text></p:cm></p:cmLst>");
  deck.set("ppt/commentAuthors.xml",
           "<p:cmAuthorLst xmlns:p=\"" + kPNs +
               "\"><p:cmAuthor id=\"2\" name=\"Ann\" initials=\"A\" lastIdx=\"5\" clrIdx=\"0\"/>"
               "</p:cmAuthorLst>");
  auto pkg = package::load_pptx_package(deck.build(), {});
  ASSERT_TRUE(pkg) << pkg.error().display();
  EXPECT_EQ(pkg->commentFlavor, model::CommentFlavor::legacy);
  ASSERT_EQ(pkg->comments.size(), 1u);
  EXPECT_EQ(pkg->comments[0].id, "2:5");
  EXPECT_EQ(pkg->comments[0].slidePartPath, "ppt/slides/slide1.xml");
  EXPECT_EQ(pkg->comments[0].text, "Check this");
  EXPECT_EQ(pkg->comments[0].xEmu, 15875);
  EXPECT_EQ(pkg->comments[0].yEmu, -4763);
  ASSERT_EQ(pkg->commentAuthors.size(), 1u);
  EXPECT_EQ(pkg->commentAuthors[0].lastIndex, 5u);

  ParseLimits limits;
  limits.max_comments = 1;
  auto over = package::load_pptx_package(deck.build(), limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "PPTX resource limit comments exceeded in ppt/commentAuthors.xml");
}

}  // namespace

#include <gtest/gtest.h>

#include "deck_fixture.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::pptx::model::CommentFlavor;
using velmora::test::archive_texts;

// The fixture deck with legacy comments on slide7 and a legacy author list.
struct CommentedDeck : velmora::test::DeckFixture {
  CommentedDeck() {
    add("ppt/comments/comment1.xml", R"(<p:cmLst xmlns:p="urn:p"><p:cm authorId="0" idx="1"/></p:cmLst>)");
    add("ppt/commentAuthors.xml", R"(<p:cmAuthorLst xmlns:p="urn:p"><p:cmAuthor id="0"/></p:cmAuthorLst>)");
    auto& slide = package.relationships["ppt/slides/slide7.xml"];
    slide.push_back({"rId5",
                     std::string(velmora::test::kOfficeRels) + "/comments",
                     "../comments/comment1.xml",
                     {},
                     "ppt/comments/comment1.xml"});
    package.relationships["ppt/presentation.xml"].push_back(
        {"rId6",
         std::string(velmora::test::kOfficeRels) + "/commentAuthors",
         "commentAuthors.xml",
         {},
         "ppt/commentAuthors.xml"});
    for (auto& part : parts)
      if (part.name == "[Content_Types].xml") {
        std::string text(part.data.begin(), part.data.end());
        text.insert(text.find("</Types>"), R"(<Override PartName="/ppt/comments/comment1.xml" ContentType="c"/>)"
                                           R"(<Override PartName="/ppt/commentAuthors.xml" ContentType="a"/>)");
        part.data.assign(text.begin(), text.end());
      }
    package.commentFlavor = CommentFlavor::legacy;
  }
};

writer::SavePlan plan_with(writer::CommentSave comments) {
  writer::SavePlan plan;
  for (const char* path : {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide7.xml"})
    plan.slides.push_back(writer::UnchangedSlide{path});
  plan.comments = std::move(comments);
  return plan;
}

const std::vector<velmora::pptx::model::CommentAuthor> kAuthors{{"A1", "Ann", "A", 0, 0, "u", "p"}};

TEST(CommentParts, SwitchingToModernWritesNewPartsAndDropsTheLegacyOnes) {
  CommentedDeck deck;
  writer::CommentSave save{
      kAuthors, {{writer::SourceSlideRef{"ppt/slides/slide1.xml"}, {{"C1", "A1", "hi"}}}}, CommentFlavor::modern};
  auto bytes = writer::write_pptx(deck.source(), plan_with(save));
  ASSERT_TRUE(bytes) << bytes.error().display();
  auto out = archive_texts(*bytes);
  EXPECT_FALSE(out.contains("ppt/comments/comment1.xml"));
  EXPECT_FALSE(out.contains("ppt/commentAuthors.xml"));
  EXPECT_NE(out["ppt/comments/modernComment1.xml"].find(R"(<p188:cm authorId="A1" id="C1">)"), std::string::npos);
  EXPECT_NE(out["ppt/authors.xml"].find(R"(<p188:author id="A1")"), std::string::npos);
  const std::string types = out["[Content_Types].xml"];
  EXPECT_EQ(types.find("comment1.xml"), std::string::npos);
  EXPECT_EQ(types.find("commentAuthors.xml"), std::string::npos);
  EXPECT_NE(types.find(R"(<Override ContentType="application/vnd.ms-powerpoint.comments+xml" )"
                       R"(PartName="/ppt/comments/modernComment1.xml"/>)"),
            std::string::npos);
  EXPECT_NE(out["ppt/slides/_rels/slide1.xml.rels"].find(R"(Target="../comments/modernComment1.xml")"),
            std::string::npos);
  EXPECT_EQ(out["ppt/slides/_rels/slide7.xml.rels"].find("comment1.xml"), std::string::npos);
  EXPECT_NE(out["ppt/_rels/presentation.xml.rels"].find(R"(Target="authors.xml")"), std::string::npos);
  EXPECT_EQ(out["ppt/_rels/presentation.xml.rels"].find("commentAuthors"), std::string::npos);
}

TEST(CommentParts, EmptiedCommentsAndAuthorsAreDeleted) {
  CommentedDeck deck;
  auto bytes = writer::write_pptx(
      deck.source(), plan_with({{}, {{writer::SourceSlideRef{"ppt/slides/slide7.xml"}, {}}}, CommentFlavor::legacy}));
  ASSERT_TRUE(bytes) << bytes.error().display();
  auto out = archive_texts(*bytes);
  EXPECT_FALSE(out.contains("ppt/comments/comment1.xml"));
  EXPECT_FALSE(out.contains("ppt/commentAuthors.xml"));
  EXPECT_EQ(out["[Content_Types].xml"].find("comment"), std::string::npos);
}

TEST(CommentParts, ExistingPartsArePatchedInPlace) {
  CommentedDeck deck;
  const std::vector<writer::CommentEntry> comments{{"0:1", "0", "old", {}, {}, {}, 0, 0, 1},
                                                   {"A1:1", "A1", "x", {}, {}, {}, 0, 0, 1}};
  auto bytes = writer::write_pptx(
      deck.source(),
      plan_with({kAuthors, {{writer::SourceSlideRef{"ppt/slides/slide7.xml"}, comments}}, CommentFlavor::legacy}));
  ASSERT_TRUE(bytes) << bytes.error().display();
  auto out = archive_texts(*bytes);
  const std::string presentation_ns(velmora::pptx::writer::kPresentationMlNamespace);
  EXPECT_EQ(out["ppt/comments/comment1.xml"],
            R"(<p:cmLst xmlns:p="urn:p"><p:cm authorId="0" idx="1"/><p:cm authorId="A1" idx="1" xmlns:p=")" +
                presentation_ns + R"("><p:pos x="0" y="0"/><p:text>x</p:text></p:cm></p:cmLst>)");
  EXPECT_EQ(out["ppt/commentAuthors.xml"],
            R"(<p:cmAuthorLst xmlns:p="urn:p"><p:cmAuthor id="0"/><p:cmAuthor clrIdx="0" id="A1" initials="A" )"
            R"(lastIdx="0" name="Ann" xmlns:p=")" +
                presentation_ns + R"("/></p:cmAuthorLst>)");
  for (const auto& part : deck.parts)
    if (part.name == "[Content_Types].xml" || part.name == "ppt/_rels/presentation.xml.rels")
      EXPECT_EQ(out[part.name], std::string(part.data.begin(), part.data.end())) << part.name;
  EXPECT_FALSE(out.contains("ppt/slides/_rels/slide7.xml.rels"));
}

}  // namespace

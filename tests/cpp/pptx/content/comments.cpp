// Legacy and modern comments, replies and authors.
#include <gtest/gtest.h>

#include <map>

#include "pptx/content/readers.hpp"

namespace {

using namespace velmora::pptx;
using namespace velmora::pptx::content;

const std::string kOffice = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kModern = "http://schemas.microsoft.com/office/2018/10/relationships/";

model::Relationship rel(const std::string& id, const std::string& type, std::optional<std::string> target) {
  return {id, type, target.value_or("http://example.com"),
          target ? model::TargetMode::internal : model::TargetMode::external, target};
}

struct Package {
  std::map<std::string, std::string> files;
  std::vector<model::SlideReference> slides;
  RelationshipList presentation;
  model::RelationshipMap rels;
  ParseLimits limits;

  Read<CommentsRead> read() {
    PartMap parts;
    for (const auto& [name, text] : files)
      parts.emplace(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ParseBudget budget(limits);
    return read_comments_and_authors(parts, slides, presentation, rels, budget);
  }

  void slide(const std::string& path, std::vector<model::Relationship> slide_rels) {
    model::SlideReference ref;
    ref.partPath = path;
    slides.push_back(ref);
    rels[path] = std::move(slide_rels);
  }
};

const std::string kLegacyAuthors =
    R"(<p:cmAuthorLst xmlns:p="p"><p:cmAuthor id="2" name="Ann" initials="A" lastIdx="x" clrIdx="+3"/></p:cmAuthorLst>)";
const std::string kModernAuthors =
    R"(<p188:authorLst xmlns:p188="m"><p188:author id="{A1}" name="Bo" initials="B" userId="bo@x" providerId="AD"/></p188:authorLst>)";

Package both_forms() {
  Package p;
  p.slide("ppt/slides/slide1.xml", {rel("rId1", kModern + "comments", "ppt/comments/modernComment_1.xml")});
  p.slide("ppt/slides/slide2.xml", {rel("rId1", kOffice + "comments", "ppt/comments/comment2.xml"),
                                    rel("rId2", kOffice + "comments", "ppt/comments/other.xml")});
  p.presentation = {rel("rId8", kOffice + "commentAuthors", "ppt/commentAuthors.xml"),
                    rel("rId9", kModern + "authors", "ppt/authors.xml")};
  p.files["ppt/commentAuthors.xml"] = kLegacyAuthors;
  p.files["ppt/authors.xml"] = kModernAuthors;
  p.files["ppt/comments/comment2.xml"] =
      R"(<p:cmLst xmlns:p="p"><p:cm authorId="2" dt="yesterday" idx="5"><p:pos x="10" y="-3"/><p:text>Hi <b>there</b></p:text></p:cm>)"
      R"(<p:cm><p:pos x="1.5" y="9223372036854775807"/></p:cm><p:other/></p:cmLst>)";
  p.files["ppt/comments/other.xml"] = R"(<p:cmLst xmlns:p="p"><p:cm/></p:cmLst>)";
  p.files["ppt/comments/modernComment_1.xml"] = R"(<p188:cmLst xmlns:p188="m"><p188:cm id="{C}"/></p188:cmLst>)";
  return p;
}

TEST(ContentComments, LegacyFormWinsOverModern) {
  auto read = both_forms().read();
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->commentFlavor, model::CommentFlavor::legacy);
  ASSERT_EQ(read->comments.size(), 2u);
  const auto& c = read->comments[0];
  EXPECT_EQ(c.id, "2:5");
  EXPECT_EQ(c.authorId, "2");
  EXPECT_EQ(c.slidePartPath, "ppt/slides/slide2.xml");
  EXPECT_EQ(c.text, "Hi there");
  EXPECT_EQ(c.created, "yesterday");
  EXPECT_EQ(c.xEmu, 15875);
  EXPECT_EQ(c.yEmu, -4763);
  EXPECT_EQ(c.flavor, model::CommentFlavor::legacy);
  const auto& d = read->comments[1];
  EXPECT_EQ(d.id, "0:1");
  EXPECT_EQ(d.authorId, "0");
  EXPECT_EQ(d.xEmu, 0);
  EXPECT_EQ(d.yEmu, INT64_MAX);
  ASSERT_EQ(read->commentAuthors.size(), 1u);
  EXPECT_EQ(read->commentAuthors[0],
            (model::CommentAuthor{"2", "Ann", "A", std::nullopt, 3u, std::nullopt, std::nullopt}));
}

TEST(ContentComments, LegacyPositionsInEmu) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {{10, 15875},
                                                         {-3, -4763},
                                                         {1, 1588},
                                                         {-1, -1588},
                                                         {0, 0},
                                                         {INT64_MAX, INT64_MAX},
                                                         {INT64_MIN, INT64_MIN},
                                                         {5809998133451827, 9223372036854775363},
                                                         {5809998133451828, INT64_MAX}};
  for (const auto& [in, out] : cases) EXPECT_EQ(legacy_position_to_emu(in), out) << in;
}

TEST(ContentComments, ModernCommentsRepliesAndAuthors) {
  Package p;
  p.slide("ppt/slides/slide1.xml", {rel("rId1", kModern + "comments", "ppt/comments/modernComment_1.xml")});
  p.presentation = {rel("rId8", kOffice + "commentAuthors", "ppt/commentAuthors.xml"),
                    rel("rId9", kModern + "authors", "ppt/authors.xml")};
  p.files["ppt/authors.xml"] = kModernAuthors;
  p.files["ppt/comments/modernComment_1.xml"] =
      R"(<p188:cmLst xmlns:p188="m" xmlns:a="a"><p188:cm id="{C1}" authorId="{A1}" created="2024-01-02T03:04:05.678" status="resolved">)"
      R"(<p188:pos x="-10" y="x"/><p188:replyLst><p188:reply id="{R1}" authorId="{A1}"><p188:txBody><a:p><a:r><a:t>ok</a:t></a:r></a:p></p188:txBody>)"
      R"(<p188:replyLst><p188:reply id="{deep}"/></p188:replyLst></p188:reply><p188:reply id="{R2}"/></p188:replyLst>)"
      R"(<p188:txBody><a:bodyPr/><a:p><a:r><a:t>Hello</a:t></a:r></a:p><a:p><a:r><a:t>a</a:t></a:r><a:br/>)"
      R"(<a:r><a:t>b</a:t></a:r><a:r/><a:x>y</a:x></a:p><a:p/></p188:txBody></p188:cm></p188:cmLst>)";
  auto read = p.read();
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->commentFlavor, model::CommentFlavor::modern);
  ASSERT_EQ(read->comments.size(), 3u);
  const auto& c = read->comments[0];
  EXPECT_EQ(c.id, "{C1}");
  EXPECT_EQ(c.text, "Hello\na\nb\n");
  EXPECT_EQ(c.created, "2024-01-02T03:04:05.678");
  EXPECT_EQ(c.status, "resolved");
  EXPECT_EQ(c.xEmu, -10);
  EXPECT_EQ(c.yEmu, 0);
  EXPECT_FALSE(c.parentId);
  EXPECT_EQ(read->comments[1].id, "{R1}");
  EXPECT_EQ(read->comments[1].text, "ok");
  EXPECT_EQ(read->comments[1].parentId, "{C1}");
  EXPECT_EQ(read->comments[2].id, "{R2}");
  EXPECT_EQ(read->comments[2].parentId, "{C1}");
  EXPECT_EQ(read->comments[2].flavor, model::CommentFlavor::modern);
  ASSERT_EQ(read->commentAuthors.size(), 1u);
  EXPECT_EQ(read->commentAuthors[0],
            (model::CommentAuthor{"{A1}", "Bo", "B", std::nullopt, std::nullopt, "bo@x", "AD"}));

  // Comments, replies and authors all count: four pass a cap of four, not of three.
  p.limits.max_comments = 4;
  EXPECT_TRUE(p.read());
  p.limits.max_comments = 3;
  auto over = p.read();
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "PPTX resource limit comments exceeded in ppt/authors.xml");
  p.limits.max_comments = 1;
  EXPECT_EQ(p.read().error().display(), "PPTX resource limit comments exceeded in ppt/comments/modernComment_1.xml");
}

TEST(ContentComments, MissingAndOddPartsAreNotErrors) {
  Package authors_only;
  authors_only.slide("ppt/slides/slide1.xml", {});
  authors_only.presentation = {rel("rId8", kOffice + "commentAuthors", "ppt/commentAuthors.xml")};
  authors_only.files["ppt/commentAuthors.xml"] = kLegacyAuthors;
  auto none = authors_only.read();
  EXPECT_TRUE(none->commentAuthors.empty() && none->comments.empty() && !none->commentFlavor);

  Package odd;
  odd.slide("ppt/slides/slide1.xml", {rel("rId1", kOffice + "comments", std::nullopt),
                                      rel("rId2", kOffice + "comments", "ppt/comments/comment1.xml")});
  odd.slide("ppt/slides/slide2.xml", {rel("rId1", kOffice + "comments", "ppt/comments/missing.xml")});
  odd.slide("ppt/slides/slide3.xml", {rel("rId1", kOffice + "comments", "ppt/comments/comment3.xml")});
  odd.files["ppt/comments/comment3.xml"] = R"(<p:cmAuthorLst xmlns:p="p"><p:cm/></p:cmAuthorLst>)";
  odd.presentation = {rel("rId8", kOffice + "commentAuthors", std::nullopt)};
  auto quiet = odd.read();
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->commentFlavor, model::CommentFlavor::legacy);
  EXPECT_TRUE(quiet->comments.empty());

  Package broken = both_forms();
  broken.files["ppt/comments/comment2.xml"] = "<p:cmLst><p:cm></p:cmLst>";
  auto error = broken.read();
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().kind, PackageErrorKind::MalformedXml);
  EXPECT_EQ(error.error().part, "ppt/comments/comment2.xml");
}

}  // namespace

#include "pptx/writer/comment_writers.hpp"

#include <gtest/gtest.h>

#include "pptx/xml/writer.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::pptx::model::CommentAuthor;
using velmora::pptx::model::CommentFlavor;
using velmora::pptx::xml::to_xml_fragment;

TEST(CommentWriters, LegacyPositionsAreConvertedAndRoundedHalfAwayFromZero) {
  struct Case {
    std::int64_t emu, legacy;
  } cases[] = {{1000000, 630}, {793, 0}, {794, 1}, {-794, -1}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(writer::legacy_comment_coordinate(c.emu), c.legacy) << c.emu;
}

TEST(CommentWriters, LegacyCommentList) {
  writer::CommentEntry entry{"0:3", "0", "a & b\nc", {}, "2024-01-02T03:04:05", "resolved", 1000000, -794, 3};
  EXPECT_EQ(to_xml_fragment(writer::write_comment_list_part(CommentFlavor::legacy, {entry}, 256)),
            R"(<p:cmLst xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
            R"(<p:cm authorId="0" dt="2024-01-02T03:04:05" idx="3"><p:pos x="630" y="-1"/>)"
            R"(<p:text>a &amp; b)"
            "\n"
            R"(c</p:text></p:cm></p:cmLst>)");
}

TEST(CommentWriters, ModernCommentWithRepliesAndLines) {
  writer::CommentEntry reply{"R", "A2", "ok", {{"RR", "A1", "deeper"}}, std::nullopt, std::nullopt};
  writer::CommentEntry entry{"C", "A1", "a\n", {reply}, "t0", "active", 10, 20};
  const std::string body_a = R"(<p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>a</a:t></a:r></a:p>)"
                             R"(<a:p><a:r><a:t></a:t></a:r></a:p></p188:txBody>)";
  EXPECT_EQ(to_xml_fragment(writer::write_modern_comment(entry, 300)),
            R"(<p188:cm authorId="A1" created="t0" id="C" status="active"><pc:sldMkLst><pc:docMk/>)"
            R"(<pc:sldMk sldId="300"/></pc:sldMkLst><p188:pos x="10" y="20"/><p188:replyLst>)"
            R"(<p188:reply authorId="A2" id="R"><p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>ok</a:t>)"
            R"(</a:r></a:p></p188:txBody></p188:reply></p188:replyLst>)" +
                body_a + "</p188:cm>");
  EXPECT_EQ(to_xml_fragment(writer::write_comment_list_part(CommentFlavor::modern, {}, 1)),
            R"(<p188:cmLst xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
            R"(xmlns:p188="http://schemas.microsoft.com/office/powerpoint/2018/8/main" )"
            R"(xmlns:pc="http://schemas.microsoft.com/office/powerpoint/2013/main/command"/>)");
}

TEST(CommentWriters, AuthorParts) {
  std::vector<CommentAuthor> authors{{"1", "Ann", "A", 5, 2, std::nullopt, std::nullopt}};
  EXPECT_EQ(to_xml_fragment(writer::write_comment_authors_part(authors, CommentFlavor::legacy)),
            R"(<p:cmAuthorLst xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
            R"(<p:cmAuthor clrIdx="2" id="1" initials="A" lastIdx="5" name="Ann"/></p:cmAuthorLst>)");
  EXPECT_EQ(to_xml_fragment(writer::write_comment_authors_part(authors, CommentFlavor::modern)),
            R"(<p188:authorLst xmlns:p188="http://schemas.microsoft.com/office/powerpoint/2018/8/main">)"
            R"(<p188:author id="1" initials="A" name="Ann" providerId="" userId=""/></p188:authorLst>)");
}

}  // namespace

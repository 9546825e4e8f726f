// Patching existing comment list and author parts by byte ranges: only the
// changed bytes move, and every result is well-formed XML that reads back
// with the intended values.
#include "pptx/writer/comment_patches.hpp"

#include <gtest/gtest.h>

#include "pptx/writer/comment_writers.hpp"
#include "pptx/writer/staging.hpp"
#include "support.hpp"

namespace {

namespace writer = velmora::pptx::writer;
namespace xml = velmora::pptx::xml;
using velmora::pptx::model::CommentAuthor;
using velmora::pptx::model::CommentFlavor;
using writer::CommentEntry;

const std::string kModernNs(writer::kComments2018Namespace);
const std::string kDrawingNs(writer::kDrawingMlNamespace);
const std::string kCommandNs(writer::kCommand2013Namespace);
const std::string kPresentationNs(writer::kPresentationMlNamespace);
const std::string kDeclarations =
    R"( xmlns:a=")" + kDrawingNs + R"(" xmlns:p188=")" + kModernNs + R"(" xmlns:pc=")" + kCommandNs + R"(")";

template <class Patch>
std::string patched(std::string_view source, Patch patch) {
  const velmora::pptx::ParseLimits limits;
  velmora::pptx::ParseBudget budget(limits);
  auto scanned = writer::scan_comment_part(source, "ppt/comments/c.xml", budget);
  EXPECT_TRUE(scanned) << scanned.error().display();
  if (!scanned) return "(unreadable)";
  writer::CommentPatches patches{source, {}};
  patch(patches, scanned->root, scanned->span);
  return writer::apply_comment_patches(patches);
}

std::string patched_list(std::string_view source, CommentFlavor flavor, const std::vector<CommentEntry>& entries) {
  return patched(source,
                 [&](writer::CommentPatches& patches, const xml::XmlElement& root, const xml::XmlElementSpan& span) {
                   writer::patch_comment_list_part(patches, root, span, flavor, entries, true, 256);
                 });
}

CommentEntry modern(std::string id, std::optional<std::string> status = std::nullopt,
                    std::vector<CommentEntry> replies = {}) {
  return CommentEntry{std::move(id), "1", "t", std::move(replies), std::nullopt, std::move(status), 0, 0, 0};
}

std::string body(std::string_view text) {
  return "<p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>" + std::string(text) +
         "</a:t></a:r></a:p></p188:txBody>";
}

TEST(CommentPatches, ModernListsChangeOnlyWhereTheCommentsDid) {
  const std::string open = R"(<?xml version="1.0"?>)"
                           "\r\n"
                           R"(<p188:cmLst xmlns:p188="urn:m">)";
  const std::string reply_r0 = R"(<p188:reply id="R0" authorId="1">)" + body("r0") + "</p188:reply>";
  struct Case {
    std::string name;
    std::string source;
    std::vector<CommentEntry> entries;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing to change keeps every byte",
       open + "\n  <p188:cm id='A' authorId=\"1\" status = 'active'><x:extLst xmlns:x=\"u\"/></p188:cm></p188:cmLst>",
       {modern("A", "active")},
       open + "\n  <p188:cm id='A' authorId=\"1\" status = 'active'><x:extLst xmlns:x=\"u\"/></p188:cm></p188:cmLst>"},
      {"a comment that went loses exactly its element",
       open + "<p188:cm id=\"A\" authorId=\"1\"/>\n <p188:cm id=\"B\" authorId=\"1\">" + body("b") +
           "</p188:cm>\n <p188:cm id=\"C\" authorId=\"1\"/></p188:cmLst>",
       {modern("A"), modern("C")},
       open + "<p188:cm id=\"A\" authorId=\"1\"/>\n \n <p188:cm id=\"C\" authorId=\"1\"/></p188:cmLst>"},
      {"statuses are inserted, kept or replaced between their quotes",
       open + R"(<p188:cm id="A" authorId="1"></p188:cm><p188:cm id="B" status="resolved"></p188:cm>)" +
           R"(<p188:cm id="C" status='resolved' authorId="1"></p188:cm></p188:cmLst>)",
       {modern("A", "resolved"), modern("B", "resolved"), modern("C", "active")},
       open + R"(<p188:cm id="A" authorId="1" status="resolved"></p188:cm><p188:cm id="B" status="resolved">)" +
           R"(</p188:cm><p188:cm id="C" status='active' authorId="1"></p188:cm></p188:cmLst>)"},
      {"a new comment opens an empty-element list",
       R"(<p188:cmLst xmlns:p188="urn:m"/>)",
       {CommentEntry{"N", "1", "hi", {}, std::nullopt, std::nullopt, 5, 6, 0}},
       R"(<p188:cmLst xmlns:p188="urn:m"><p188:cm authorId="1" id="N")" + kDeclarations +
           R"(><pc:sldMkLst><pc:docMk/><pc:sldMk sldId="256"/></pc:sldMkLst><p188:pos x="5" y="6"/>)" + body("hi") +
           "</p188:cm></p188:cmLst>"},
      {"a new comment goes before the list's extension list",
       open + R"(<p188:cm id="A"/><p188:extLst/></p188:cmLst>)",
       {modern("A"), CommentEntry{"N", "1", "hi", {}, std::nullopt, std::nullopt, 5, 6, 0}},
       open + R"(<p188:cm id="A"/><p188:cm authorId="1" id="N")" + kDeclarations +
           R"(><pc:sldMkLst><pc:docMk/><pc:sldMk sldId="256"/></pc:sldMkLst><p188:pos x="5" y="6"/>)" + body("hi") +
           "</p188:cm><p188:extLst/></p188:cmLst>"},
      {"new replies go before the text or at the end of the reply list; replies that went are cut",
       open + R"(<p188:cm id="A" authorId="1">)" + body("a") + R"(</p188:cm><p188:cm id="B" authorId="1">)" +
           "<p188:replyLst>" + reply_r0 + R"(<p188:reply id="RX" authorId="1"/></p188:replyLst>)" + body("b") +
           "</p188:cm></p188:cmLst>",
       {modern("A", std::nullopt, {modern("R1")}), modern("B", std::nullopt, {modern("R0"), modern("R2")})},
       open + R"(<p188:cm id="A" authorId="1"><p188:replyLst xmlns:p188=")" + kModernNs +
           R"("><p188:reply authorId="1" id="R1")" + kDeclarations + ">" + body("t") + "</p188:reply></p188:replyLst>" +
           body("a") + R"(</p188:cm><p188:cm id="B" authorId="1"><p188:replyLst>)" + reply_r0 +
           R"(<p188:reply authorId="1" id="R2")" + kDeclarations + ">" + body("t") + "</p188:reply></p188:replyLst>" +
           body("b") + "</p188:cm></p188:cmLst>"},
      {"positions are patched where they differ and added only away from the origin",
       open + R"(<p188:cm id="A"><p188:pos x="5" y="+7"/></p188:cm><p188:cm id="B">)" + body("b") +
           R"(</p188:cm><p188:cm id="C"></p188:cm></p188:cmLst>)",
       {CommentEntry{"A", "1", "", {}, {}, {}, -5, 7, 0}, CommentEntry{"B", "1", "", {}, {}, {}, 1, 0, 0}, modern("C")},
       open + R"(<p188:cm id="A"><p188:pos x="-5" y="+7"/></p188:cm><p188:cm id="B"><p188:pos x="1" xmlns:p188=")" +
           kModernNs + R"(" y="0"/>)" + body("b") + R"(</p188:cm><p188:cm id="C"></p188:cm></p188:cmLst>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(patched_list(c.source, CommentFlavor::modern, c.entries), c.expected) << c.name;
}

TEST(CommentPatches, LegacyListsMatchByAuthorAndIndexAndConvertPositions) {
  const std::string source = R"(<p:cmLst xmlns:p="urn:p"><p:cm authorId="0" idx="1"><p:pos x="630" y="10"/>)"
                             R"(<p:text>t</p:text></p:cm><p:cm idx="2"><p:text>u</p:text></p:cm>)"
                             R"(<p:cm authorId="5"/></p:cmLst>)";
  const std::vector<CommentEntry> entries{{"0:1", "0", "t", {}, {}, {}, 1000000, 0, 1},
                                          {"0:2", "0", "u", {}, {}, {}, 3175, 0, 2}};
  EXPECT_EQ(patched_list(source, CommentFlavor::legacy, entries),
            R"(<p:cmLst xmlns:p="urn:p"><p:cm authorId="0" idx="1"><p:pos x="630" y="0"/>)"
            R"(<p:text>t</p:text></p:cm><p:cm idx="2"><p:pos x="2" xmlns:p=")" +
                kPresentationNs + R"(" y="0"/><p:text>u</p:text></p:cm></p:cmLst>)");
}

TEST(CommentPatches, AttributeValuesAreEscapedSoTheyReadBackUnchanged) {
  const std::string status = "a&b<c>\"d'\te\nf\rg";
  const std::string out = patched_list(R"(<p188:cmLst xmlns:p188="urn:m"><p188:cm id="A"/></p188:cmLst>)",
                                       CommentFlavor::modern, {modern("A", status)});
  EXPECT_NE(out.find(R"(status="a&amp;b&lt;c&gt;&quot;d&apos;&#9;e&#10;f&#13;g")"), std::string::npos) << out;
  const xml::XmlElement reread = velmora::testing::parse_snippet(out);
  EXPECT_EQ(*xml::attribute(*reread.children[0].element(), "status"), status);
}

TEST(CommentPatches, AnEmptyElementCommentTakesStatusPositionAndRepliesInOneStartTag) {
  CommentEntry entry = modern("E", "resolved", {modern("R")});
  entry.x = 1;
  entry.y = 2;
  const std::string out = patched_list(R"(<p188:cmLst xmlns:p188="urn:m"><p188:cm id="E" authorId="1"/></p188:cmLst>)",
                                       CommentFlavor::modern, {entry});
  EXPECT_EQ(out.substr(0, out.find("><p188:pos")),
            R"(<p188:cmLst xmlns:p188="urn:m"><p188:cm id="E" authorId="1" status="resolved")");
  const xml::XmlElement list = velmora::testing::parse_snippet(out);
  ASSERT_EQ(list.children.size(), 1u);
  const xml::XmlElement& comment = *list.children[0].element();
  EXPECT_EQ(*xml::attribute(comment, "status"), "resolved");
  std::vector<std::string> names;
  for (const xml::XmlNode& child : comment.children) names.push_back(child.element()->name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"p188:pos", "p188:replyLst"}));
  EXPECT_EQ(*xml::attribute(*comment.children[0].element(), "x"), "1");
  EXPECT_EQ(xml::local_name(comment.children[1].element()->children[0].element()->name), "reply");
}

TEST(CommentPatches, AuthorListsRaiseLegacyIndexesAndAppendNewAuthors) {
  const auto authors_patched = [](std::string_view source, CommentFlavor flavor,
                                  const std::vector<CommentAuthor>& authors) {
    return patched(source,
                   [&](writer::CommentPatches& patches, const xml::XmlElement& root, const xml::XmlElementSpan& span) {
                     writer::patch_comment_authors_part(patches, root, span, flavor, authors);
                   });
  };
  EXPECT_EQ(authors_patched(
                R"(<p:cmAuthorLst xmlns:p="urn:p"><p:cmAuthor id="0" name="Ann" lastIdx="3"/>)"
                R"(<p:cmAuthor id="1" name="Bo" lastIdx="9"/></p:cmAuthorLst>)",
                CommentFlavor::legacy,
                {{"0", "Ann", "A", 5, 0, {}, {}}, {"1", "Bo", "B", 2, 1, {}, {}}, {"2", "Cy", "C", 1, 2, {}, {}}}),
            R"(<p:cmAuthorLst xmlns:p="urn:p"><p:cmAuthor id="0" name="Ann" lastIdx="5"/>)"
            R"(<p:cmAuthor id="1" name="Bo" lastIdx="9"/><p:cmAuthor clrIdx="2" id="2" initials="C" lastIdx="1" )"
            R"(name="Cy" xmlns:p=")" +
                kPresentationNs + R"("/></p:cmAuthorLst>)");
  EXPECT_EQ(authors_patched(R"(<p188:authorLst xmlns:p188="urn:m"/>)", CommentFlavor::modern,
                            {{"G", "Ann", "A", {}, {}, {}, {}}}),
            R"(<p188:authorLst xmlns:p188="urn:m"><p188:author id="G" initials="A" name="Ann" providerId="" )"
            R"(userId="" xmlns:p188=")" +
                kModernNs + R"("/></p188:authorLst>)");
}

TEST(CommentPatches, PartsThatCannotBeScannedFailNamingThePart) {
  const velmora::pptx::ParseLimits limits;
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {"<p:cmLst><p:cm></p:cmLst>", "ppt/comments/c.xml"},
      {std::string("\xFF\xFE<\0r\0/\0>\0", 10),
       "could not write ppt/comments/c.xml: comment parts in encodings other than UTF-8 cannot be patched"},
  };
  for (const Case& c : cases) {
    velmora::pptx::ParseBudget budget(limits);
    auto scanned = writer::scan_comment_part(c.source, "ppt/comments/c.xml", budget);
    ASSERT_FALSE(scanned);
    EXPECT_NE(scanned.error().display().find(c.error), std::string::npos) << scanned.error().display();
  }
}

}  // namespace

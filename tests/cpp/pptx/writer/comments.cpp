// Comment list and author parts in a save: new, patched, deleted and
// switched between flavours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "deck_fixture.hpp"
#include "opc/zip_writer.hpp"
#include "pptx/writer/comment_writers.hpp"
#include "sample_decks.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::pptx::model::CommentFlavor;
using velmora::test::archive_texts;

// The fixture deck with legacy comments on slide7 and a legacy author list.
struct CommentedDeck : velmora::test::WriterDeck {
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
  for (const auto& part : deck.parts) {
    if (part.name == "[Content_Types].xml" || part.name == "ppt/_rels/presentation.xml.rels") {
      EXPECT_EQ(out[part.name], std::string(part.data.begin(), part.data.end())) << part.name;
    }
  }
  EXPECT_FALSE(out.contains("ppt/slides/_rels/slide7.xml.rels"));
}

}  // namespace

namespace {

using velmora::opc::PackagePart;

std::string text_of(const PackagePart& part) { return std::string(part.data.begin(), part.data.end()); }
void set_text(PackagePart& part, std::string_view text) { part.data.assign(text.begin(), text.end()); }
void insert_before(PackagePart& part, std::string_view anchor, std::string_view text) {
  std::string body = text_of(part);
  body.insert(body.rfind(anchor), text);
  set_text(part, body);
}

// The smallest sample deck with at least two slides, given modern comments
// (A, B, C with reply R0) and an author on its first slide, which also links
// to the second slide.
struct CommentedSample {
  std::vector<std::uint8_t> bytes;
  std::string first, second;
  std::string comment_part = "ppt/comments/modernComment9.xml";
};

CommentedSample commented_sample() {
  const velmora::pptx::ParseLimits limits;
  std::vector<std::filesystem::path> paths = velmora::test::sample_deck_paths();
  std::ranges::sort(paths, {}, [](const auto& p) { return std::filesystem::file_size(p); });
  for (const auto& path : paths) {
    const auto bytes = velmora::test::read_file_bytes(path);
    auto package = velmora::pptx::package::load_pptx_package(bytes, limits);
    if (!package || package->presentation.slides.size() < 2 || package->commentFlavor) continue;
    CommentedSample sample{{}, package->presentation.slides[0].partPath, package->presentation.slides[1].partPath};
    auto parts = velmora::opc::read_zip_parts(bytes, [](std::string_view n, std::string& key) {
      key.assign(n);
      return true;
    });
    const std::string modern_rels = "http://schemas.microsoft.com/office/2018/10/relationships";
    const std::string first_rels = writer::relationships_part_path(sample.first);
    bool linked = false;
    for (PackagePart& part : *parts) {
      if (part.name == first_rels) {
        insert_before(part, "</",
                      R"(<Relationship Id="rIdC9" Type=")" + modern_rels + R"(/comments" )" +
                          R"(Target="../comments/modernComment9.xml"/><Relationship Id="rIdS9" Type=")" +
                          std::string(velmora::test::kOfficeRels) + R"(/slide" Target=")" +
                          writer::relative_target_path(sample.first, sample.second) + R"("/>)");
        linked = true;
      } else if (part.name == "ppt/_rels/presentation.xml.rels") {
        insert_before(part, "</",
                      R"(<Relationship Id="rIdA9" Type=")" + modern_rels + R"(/authors" Target="authors.xml"/>)");
      } else if (part.name == "[Content_Types].xml") {
        insert_before(
            part, "</",
            R"(<Override PartName="/ppt/comments/modernComment9.xml" )"
            R"(ContentType="application/vnd.ms-powerpoint.comments+xml"/>)"
            R"(<Override PartName="/ppt/authors.xml" ContentType="application/vnd.ms-powerpoint.authors+xml"/>)");
      }
    }
    if (!linked) continue;
    const std::string body =
        R"(<p188:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>{}</a:t></a:r></a:p></p188:txBody>)";
    const auto comment = [&](std::string_view id, std::string_view text, std::string_view inner) {
      std::string b = body;
      b.replace(b.find("{}"), 2, text);
      return R"(<p188:cm id=")" + std::string(id) + R"(" authorId="G1" created="2024-01-01T00:00:00.000">)" +
             R"(<p188:pos x="10" y="20"/>)" + std::string(inner) + b + "</p188:cm>";
    };
    std::string reply_body = body;
    reply_body.replace(reply_body.find("{}"), 2, "r0");
    const std::string list =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\r\n"
        R"(<p188:cmLst xmlns:a=")" +
        std::string(writer::kDrawingMlNamespace) + R"(" xmlns:p188=")" + std::string(writer::kComments2018Namespace) +
        R"(">)" + comment("{A}", "a", "") + comment("{B}", "b", "") +
        comment(
            "{C}", "c",
            R"(<p188:replyLst><p188:reply id="{R0}" authorId="G1">)" + reply_body + "</p188:reply></p188:replyLst>") +
        R"(<p188:extLst><p188:ext uri="{KEEP}"/></p188:extLst></p188:cmLst>)";
    parts->push_back({sample.comment_part, {list.begin(), list.end()}});
    const std::string authors = R"(<p188:authorLst xmlns:p188=")" + std::string(writer::kComments2018Namespace) +
                                R"("><p188:author id="G1" name="Ann" initials="A" userId="u" providerId="p"/>)"
                                R"(</p188:authorLst>)";
    parts->push_back({"ppt/authors.xml", {authors.begin(), authors.end()}});
    auto zipped =
        velmora::opc::write_package(velmora::opc::output_parts_of(*parts), [](std::string_view n, std::string& key) {
          key.assign(n);
          return true;
        });
    EXPECT_TRUE(zipped);
    sample.bytes = std::move(*zipped);
    return sample;
  }
  ADD_FAILURE() << "no sample deck fits";
  return {};
}

TEST(CommentParts, PatchedPartsOfASampleDeckReopenWithTheirComments) {
  const velmora::pptx::ParseLimits limits;
  const CommentedSample sample = commented_sample();
  auto package = velmora::pptx::package::load_pptx_package(sample.bytes, limits);
  ASSERT_TRUE(package) << package.error().display();
  ASSERT_EQ(package->comments.size(), 4u);

  // A resolved, B gone, C answered once more, N new; the second slide goes.
  writer::SavePlan plan;
  for (const auto& slide : package->presentation.slides)
    if (slide.partPath != sample.second) plan.slides.push_back(writer::UnchangedSlide{slide.partPath});
  const writer::CommentEntry r0{"{R0}", "G1", "r0", {}, "2024-01-01T00:00:00.000", {}, 0, 0, 0};
  const writer::CommentEntry r1{"{R1}", "G2", "r1", {}, {}, {}, 0, 0, 0};
  const std::vector<writer::CommentEntry> entries{{"{A}", "G1", "a", {}, {}, "resolved", 10, 20, 0},
                                                  {"{C}", "G1", "c", {r0, r1}, {}, {}, 10, 20, 0},
                                                  {"{N}", "G2", "n\nm", {}, {}, {}, 30, 40, 0}};
  std::vector<velmora::pptx::model::CommentAuthor> authors = package->commentAuthors;
  authors.push_back({"G2", "Bo", "B", {}, {}, {}, {}});
  plan.comments =
      writer::CommentSave{authors, {{writer::SourceSlideRef{sample.first}, entries}}, CommentFlavor::modern};
  auto saved = writer::write_pptx(writer::source_package_of(*package), plan);
  ASSERT_TRUE(saved) << saved.error().display();

  auto reopened = velmora::pptx::package::load_pptx_package(*saved, limits);
  ASSERT_TRUE(reopened) << reopened.error().display();
  std::vector<std::string> read;
  for (const auto& c : reopened->comments)
    read.push_back(c.id + " " + c.authorId + " " + c.text + " " + c.parentId.value_or("-") + " " +
                   c.status.value_or("-") + " " + std::to_string(c.xEmu));
  EXPECT_EQ(read, (std::vector<std::string>{"{A} G1 a - resolved 10", "{C} G1 c - - 10", "{R0} G1 r0 {C} - 0",
                                            "{R1} G2 r1 {C} - 0", "{N} G2 n\nm - - 30"}));
  ASSERT_EQ(reopened->commentAuthors.size(), 2u);
  EXPECT_EQ(reopened->commentAuthors[1].name, "Bo");
  const auto out = archive_texts(*saved);
  EXPECT_NE(out.at(sample.comment_part).find(R"(<p188:extLst><p188:ext uri="{KEEP}"/></p188:extLst>)"),
            std::string::npos);
  EXPECT_FALSE(out.contains(sample.second));
  for (const auto& r : reopened->relationships.at(sample.first)) EXPECT_NE(r.resolvedTarget, sample.second);
}

}  // namespace

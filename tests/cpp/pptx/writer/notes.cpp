#include "pptx/writer/notes.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "pptx/xml/writer.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::pptx::xml::to_xml_fragment;
using velmora::test::archive_texts;
using velmora::test::without_prologue;
using velmora::test::WriterDeck;

constexpr const char* kA = R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";
constexpr const char* kP = R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")";

std::string notes_para(std::string_view text) {
  return std::string("<a:p ") + kA + "><a:r><a:t>" + std::string(text) + "</a:t></a:r></a:p>";
}

TEST(NotesBody, BodyPlaceholderShape) {
  EXPECT_EQ(
      to_xml_fragment(writer::new_notes_body_shape("one\ntwo", 2)),
      std::string("<p:sp ") + kA + " " + kP +
          R"(><p:nvSpPr><p:cNvPr id="2" name="Notes Placeholder"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)"
          R"(<p:nvPr><p:ph idx="1" type="body"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="685800" y="4351338"/>)"
          R"(<a:ext cx="5486400" cy="3200400"/></a:xfrm></p:spPr><p:txBody )" +
          kA + " " + kP + "><a:bodyPr/><a:lstStyle/>" + notes_para("one") + notes_para("two") + "</p:txBody></p:sp>");
}

TEST(NotesBody, EveryLinePieceIsAParagraph) {
  struct Case {
    const char* text;
    std::string paragraphs;
  } cases[] = {
      {"", notes_para("")},
      {"a\n", notes_para("a") + notes_para("")},
      {"x < y\r\nz", notes_para("x &lt; y&#xD;") + notes_para("z")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_xml_fragment(writer::notes_body_with_text(c.text)),
              std::string("<p:txBody ") + kA + " " + kP + "><a:bodyPr/><a:lstStyle/>" + c.paragraphs + "</p:txBody>")
        << c.text;
}

writer::SavePlan with_notes(std::vector<writer::NotesSave> notes) {
  writer::SavePlan plan;
  for (const char* path : {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide7.xml"})
    plan.slides.push_back(writer::UnchangedSlide{path});
  plan.notes = std::move(notes);
  return plan;
}

TEST(NotesSlides, ExistingNotesGetTheirParagraphsReplaced) {
  WriterDeck deck;
  auto out = archive_texts(*writer::write_pptx(
      deck.source(), with_notes({{writer::SourceSlideRef{"ppt/slides/slide2.xml"}, "first\nsecond"}})));
  const std::string notes = out["ppt/notesSlides/notesSlide2.xml"];
  EXPECT_NE(
      notes.find(R"(<p:txBody><a:bodyPr/><a:lstStyle/>)" + notes_para("first") + notes_para("second") + "</p:txBody>"),
      std::string::npos)
      << notes;
  EXPECT_EQ(out["ppt/slides/_rels/slide2.xml.rels"],
            velmora::test::rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                     {"rId2", "image", "../media/image1.png"},
                                     {"rId3", "image", "../media/image2.png"},
                                     {"rId4", "notesSlide", "../notesSlides/notesSlide2.xml"}}));
}

TEST(NotesSlides, NewNotesSlideWithItsRelationshipsAndContentType) {
  WriterDeck deck;
  auto out =
      archive_texts(*writer::write_pptx(deck.source(), with_notes({
                                                           {writer::SourceSlideRef{"ppt/slides/slide1.xml"}, "hi"},
                                                           {writer::SourceSlideRef{"ppt/slides/slide7.xml"}, ""},
                                                       })));
  EXPECT_EQ(without_prologue(out["ppt/notesSlides/notesSlide1.xml"]),
            std::string("<p:notes ") + kA + " " + kP +
                R"(><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"
                R"(<p:grpSpPr/>)" +
                to_xml_fragment(writer::new_notes_body_shape("hi", 2)) + "</p:spTree></p:cSld></p:notes>");
  EXPECT_NE(out["[Content_Types].xml"].find(R"(PartName="/ppt/notesSlides/notesSlide1.xml")"), std::string::npos);
  EXPECT_NE(out["ppt/slides/_rels/slide1.xml.rels"].find(R"(Id="rId3" Target="../notesSlides/notesSlide1.xml")"),
            std::string::npos);
  const std::string rels = out["ppt/notesSlides/_rels/notesSlide1.xml.rels"];
  EXPECT_NE(rels.find(R"(Id="rId1" Target="../slides/slide1.xml")"), std::string::npos) << rels;
  EXPECT_NE(rels.find(R"(Id="rId2" Target="../notesMasters/notesMaster1.xml")"), std::string::npos) << rels;
  EXPECT_FALSE(out.contains("ppt/notesSlides/notesSlide7.xml")) << "empty notes on a slide without notes";
}

TEST(NotesSlides, ExhaustedShapeIdsFailInsteadOfOverflowing) {
  WriterDeck deck;
  for (auto& part : deck.parts)
    if (part.name == "ppt/notesSlides/notesSlide2.xml") {
      const std::string text = R"(<p:notes xmlns:p="urn:p"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="4294967295"/>)"
                               R"(</p:nvGrpSpPr></p:spTree></p:cSld></p:notes>)";
      part.data.assign(text.begin(), text.end());
    }
  auto failed = writer::write_pptx(deck.source(), with_notes({{writer::SourceSlideRef{"ppt/slides/slide2.xml"}, "x"}}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(),
            "could not write ppt/notesSlides/notesSlide2.xml: the shape id space is exhausted");
}

}  // namespace

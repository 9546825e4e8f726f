#include "pptx/writer/package_writer.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::test::archive_texts;
using velmora::test::without_prologue;
using velmora::test::WriterDeck;

writer::SlideSave unchanged(std::string path) { return writer::UnchangedSlide{std::move(path)}; }

std::map<std::string, std::string> save(const WriterDeck& deck, const writer::SavePlan& plan) {
  auto bytes = writer::write_pptx(deck.source(), plan);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().display());
  return bytes ? archive_texts(*bytes) : std::map<std::string, std::string>{};
}

std::string error_of(const WriterDeck& deck, const writer::SavePlan& plan) {
  auto bytes = writer::write_pptx(deck.source(), plan);
  return bytes ? "<saved>" : bytes.error().display();
}

std::string part_text(const WriterDeck& deck, std::string_view name) {
  for (const auto& part : deck.parts)
    if (part.name == name) return std::string(part.data.begin(), part.data.end());
  return "<none>";
}

TEST(PackageWriter, UnchangedPlanEmitsEverySourcePartAsItWas) {
  WriterDeck deck;
  auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide2.xml"),
                          unchanged("ppt/slides/slide7.xml")}});
  ASSERT_EQ(out.size(), deck.parts.size());
  for (const auto& part : deck.parts) EXPECT_EQ(out[part.name], part_text(deck, part.name)) << part.name;
}

TEST(PackageWriter, AChangedSlideIsRewrittenOnlyWhenItsTreeChanges) {
  // Three equal shapes, the third inside alternate content.
  const std::string shape =
      R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="a"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>)";
  const auto slide = [&](std::string_view declarations) {
    return R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
           R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")" +
           std::string(declarations) + R"(><p:cSld><p:spTree>)" +
           R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)" + shape +
           shape + R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)" +
           R"(<mc:Choice xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" Requires="a">)" + shape +
           R"(</mc:Choice></mc:AlternateContent></p:spTree></p:cSld></p:sld>)";
  };
  // The root declares every prefix the writers use, or lacks the
  // relationships one.
  const std::string declared =
      slide(R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")");
  const std::string undeclared = slide("");
  const auto keep = [](std::size_t i) { return writer::ShapeWrite{writer::KeepShape{i}}; };
  const auto patch = [](std::size_t i, writer::ShapePatch p) { return writer::ShapeWrite{writer::PatchShape{i, p}}; };
  writer::ShapePatch filled;
  filled.fill = velmora::pptx::model::shape_fill_of_type("none");
  struct Case {
    std::string name;
    const std::string& source;
    std::vector<writer::ShapeWrite> writes;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {"all kept", declared, {keep(0), keep(1), keep(2)}, false},
      {"all patched with nothing", declared, {patch(0, {}), patch(1, {}), patch(2, {})}, false},
      {"the two plain ones swapped", declared, {keep(1), keep(0), keep(2)}, false},
      {"the first filled", declared, {patch(0, filled), keep(1), keep(2)}, true},
      {"the one in alternate content filled", declared, {keep(0), patch(1, {}), patch(2, filled)}, true},
      {"one dropped", declared, {keep(0), keep(2)}, true},
      {"all dropped", declared, {}, true},
      {"all kept, a prefix declared", undeclared, {keep(0), keep(1), keep(2)}, true},
  };
  for (const Case& c : cases) {
    WriterDeck deck;
    for (auto& part : deck.parts)
      if (part.name == "ppt/slides/slide7.xml") part.data.assign(c.source.begin(), c.source.end());
    auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide2.xml"),
                            writer::ChangedSlide{"ppt/slides/slide7.xml", c.writes}}});
    EXPECT_EQ(out["ppt/slides/slide7.xml"] != c.source, c.rewritten) << c.name << ": " << out["ppt/slides/slide7.xml"];
  }
}

TEST(PackageWriter, RemovingASlideDropsWhatOnlyItReachedAndItsReferences) {
  WriterDeck deck;
  auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide7.xml")}});
  for (const char* gone :
       {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels", "ppt/notesSlides/notesSlide2.xml",
        "ppt/notesSlides/_rels/notesSlide2.xml.rels", "ppt/media/image1.png"})
    EXPECT_FALSE(out.contains(gone)) << gone;
  EXPECT_EQ(out["ppt/media/image2.png"], "PNG2") << "slide1 still uses it";
  EXPECT_EQ(out["ppt/slides/slide1.xml"], part_text(deck, "ppt/slides/slide1.xml"));

  const std::string presentation = out["ppt/presentation.xml"];
  EXPECT_NE(
      presentation.find(R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId4"/></p:sldIdLst>)"),
      std::string::npos)
      << presentation;
  EXPECT_NE(presentation.find(R"(<p14:sldIdLst><p14:sldId id="256"/></p14:sldIdLst>)"), std::string::npos);
  EXPECT_NE(presentation.find(R"(<p:sldLst><p:sld r:id="rId4"/></p:sldLst>)"), std::string::npos);
  EXPECT_EQ(out["ppt/_rels/presentation.xml.rels"].find("rId3"), std::string::npos);
  const std::string types = out["[Content_Types].xml"];
  EXPECT_EQ(types.find("slide2.xml"), std::string::npos);
  EXPECT_EQ(types.find("notesSlide2.xml"), std::string::npos);
  EXPECT_NE(types.find("slide7.xml"), std::string::npos);
}

TEST(PackageWriter, AnOrphanThatAKeptPartStillTargetsStays) {
  WriterDeck deck;
  // A part the root does not reach links to slide2's picture.
  deck.add("ppt/extra.xml", "<x/>");
  deck.package.relationships["ppt/extra.xml"].push_back({"rId1", "t", "media/image1.png", {}, "ppt/media/image1.png"});
  auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide7.xml")}});
  EXPECT_EQ(out["ppt/media/image1.png"], "PNG1");
  EXPECT_FALSE(out.contains("ppt/notesSlides/notesSlide2.xml"));
}

TEST(PackageWriter, NoKeptPartKeepsARelationshipToADroppedPart) {
  WriterDeck deck;
  // slide7 jumps to slide2 by a hyperlink; a part nothing reaches links to
  // slide2 as well.
  const std::string hyperlink = R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Link"><a:hlinkClick r:id="rId2" )"
                                R"(action="ppaction://hlinksldjump"/></p:cNvPr><p:cNvSpPr/><p:nvPr/></p:nvSpPr>)"
                                R"(<p:spPr/></p:sp>)";
  std::string slide7 = velmora::test::slide_xml(hyperlink);
  slide7.insert(slide7.find(' '), std::string(R"( xmlns:r=")") + std::string(velmora::test::kOfficeRels) + "\"");
  for (auto& part : deck.parts)
    if (part.name == "ppt/slides/slide7.xml") part.data.assign(slide7.begin(), slide7.end());
  const std::array<std::string, 3> linking[] = {
      {"ppt/slides/slide7.xml", "../slideLayouts/slideLayout1.xml", "slide2.xml"},
      {"ppt/extra.xml", "slideLayouts/slideLayout1.xml", "slides/slide2.xml"}};
  for (const auto& [owner, layout, target] : linking) {
    deck.add(velmora::pptx::writer::relationships_part_path(owner),
             velmora::test::rels_xml({{"rId1", "slideLayout", layout}, {"rId2", "slide", target}}));
    auto& list = deck.package.relationships[owner];
    list.push_back({"rId1",
                    std::string(velmora::test::kOfficeRels) + "/slideLayout",
                    layout,
                    {},
                    "ppt/slideLayouts/slideLayout1.xml"});
    list.push_back({"rId2", std::string(velmora::test::kOfficeRels) + "/slide", target, {}, "ppt/slides/slide2.xml"});
  }
  deck.add("ppt/extra.xml", "<x/>");
  auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide7.xml")}});
  ASSERT_FALSE(out.contains("ppt/slides/slide2.xml"));
  // Every internal target of every relationships part is in the archive.
  for (const auto& [name, text] : out) {
    const auto owner = velmora::pptx::package::relationship_source_path(name);
    if (!owner) continue;
    const auto root = velmora::test::parse_text(text);
    for (const auto& child : root.children) {
      const auto* relationship = child.element();
      if (!relationship) continue;
      const auto target =
          velmora::pptx::package::resolve_target_path(*owner, *velmora::pptx::xml::attribute(*relationship, "Target"));
      ASSERT_TRUE(target);
      EXPECT_TRUE(out.contains(*target)) << name << " -> " << *target;
    }
  }
  EXPECT_NE(out["ppt/slides/_rels/slide7.xml.rels"].find("slideLayout1.xml"), std::string::npos);
  const std::string kept = out["ppt/slides/slide7.xml"];
  EXPECT_EQ(kept.find("rId2"), std::string::npos) << kept;
  EXPECT_NE(kept.find(R"(<a:hlinkClick action="ppaction://hlinksldjump"/>)"), std::string::npos) << kept;
  EXPECT_EQ(out["ppt/extra.xml"], "<x/>");
}

TEST(PackageWriter, ReorderingMovesSlideIdElementsWithTheirAttributes) {
  WriterDeck deck;
  auto out = save(deck, {{unchanged("ppt/slides/slide2.xml"), unchanged("ppt/slides/slide1.xml"),
                          unchanged("ppt/slides/slide7.xml")}});
  EXPECT_NE(out["ppt/presentation.xml"].find(R"(<p:sldIdLst><p:sldId extra="kept" id="300" r:id="rId3"/>)"
                                             R"(<p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId4"/>)"),
            std::string::npos);
  for (const char* same : {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/notesSlides/notesSlide2.xml"})
    EXPECT_EQ(out[same], part_text(deck, same));
}

TEST(PackageWriter, NewSlidesTakeFreeNamesRelationshipIdsAndSlideIds) {
  WriterDeck deck;
  deck.package.relationships["ppt/presentation.xml"].push_back({"rId9", "t", "x", {}, std::nullopt});
  deck.package.relationships["ppt/presentation.xml"].push_back({"rIdx", "t", "y", {}, std::nullopt});
  writer::NewSlide named{{}, "Intro", "ppt/slideLayouts/none.xml"};
  auto out = save(deck, {{unchanged("ppt/slides/slide1.xml"), named, unchanged("ppt/slides/slide2.xml"),
                          writer::NewSlide{}, unchanged("ppt/slides/slide7.xml")}});
  EXPECT_EQ(without_prologue(out["ppt/slides/slide8.xml"]),
            R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
            R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
            R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<p:cSld name="Intro"><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/>)"
            R"(</p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>)"
            R"(<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr></p:spTree></p:cSld>)"
            R"(<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>)");
  EXPECT_NE(out["ppt/slides/_rels/slide9.xml.rels"].find(R"(Target="../slideLayouts/slideLayout1.xml")"),
            std::string::npos);
  EXPECT_NE(out["ppt/presentation.xml"].find(
                R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="301" r:id="rId10"/>)"
                R"(<p:sldId extra="kept" id="300" r:id="rId3"/><p:sldId id="302" r:id="rId11"/>)"),
            std::string::npos)
      << out["ppt/presentation.xml"];
  EXPECT_NE(out["ppt/_rels/presentation.xml.rels"].find(
                R"(<Relationship Id="rId11" Target="slides/slide9.xml" Type="http://schemas.openxmlformats.org/)"
                R"(officeDocument/2006/relationships/slide"/>)"),
            std::string::npos);
  EXPECT_NE(out["[Content_Types].xml"].find(R"(PartName="/ppt/slides/slide9.xml")"), std::string::npos);
}

TEST(PackageWriter, NewPartsPassOverNamesHeldInAnotherLetterCase) {
  // The archive compares entry names ignoring letter case: a new part skips
  // every name an entry holds in any case, and names whose relationships part
  // an entry holds.
  writer::NewShapeSpec picture;
  picture.image = writer::NewImage{{'P'}, "image/png"};
  const writer::SourceSlideRef slide1{"ppt/slides/slide1.xml"};
  const writer::CommentSave legacy{{{"0", "Ann", "A"}}, {{slide1, {{"c", "0", "hi", {}, {}, {}, 0, 0, 1}}}}};
  writer::CommentSave modern = legacy;
  modern.flavor = velmora::pptx::model::CommentFlavor::modern;
  struct Case {
    std::string held;
    writer::SavePlan plan;
    std::string expected;
  };
  const std::vector<writer::SlideSave> kept{unchanged("ppt/slides/slide1.xml"), unchanged("ppt/slides/slide2.xml"),
                                            unchanged("ppt/slides/slide7.xml")};
  auto with_new_slide = [&](std::vector<writer::NewShapeSpec> shapes) {
    writer::SavePlan plan{kept};
    plan.slides.push_back(writer::NewSlide{std::move(shapes), {}, {}});
    return plan;
  };
  const std::vector<Case> cases = {
      {"ppt/slides/Slide8.xml", with_new_slide({}), "ppt/slides/slide9.xml"},
      {"PPT/SLIDES/_RELS/SLIDE8.XML.RELS", with_new_slide({}), "ppt/slides/slide9.xml"},
      {"ppt/media/Image3.png", with_new_slide({picture}), "ppt/media/image4.png"},
      {"ppt/notesSlides/NotesSlide1.xml", {kept, {}, {{{slide1, "note"}}}}, "ppt/notesSlides/notesSlide3.xml"},
      {"ppt/notesSlides/_rels/notesSlide1.xml.rels",
       {kept, {}, {{{slide1, "note"}}}},
       "ppt/notesSlides/notesSlide3.xml"},
      {"ppt/comments/Comment1.xml", {kept, legacy, {}}, "ppt/comments/comment2.xml"},
      {"ppt/Authors.xml", {kept, modern, {}}, "ppt/authors2.xml"},
  };
  for (const Case& c : cases) {
    WriterDeck deck;
    deck.add(c.held, "held");
    auto out = save(deck, c.plan);
    EXPECT_TRUE(out.contains(c.expected)) << c.held;
    EXPECT_EQ(out[c.held], "held") << c.held;
  }
}

TEST(PackageWriter, PlanErrors) {
  WriterDeck deck;
  writer::SavePlan twice{{unchanged("ppt/slides/slide1.xml"), writer::ChangedSlide{"ppt/slides/slide1.xml", {}}}};
  EXPECT_EQ(error_of(deck, twice), "could not write PPTX: slide part ppt/slides/slide1.xml is used by two slides");
  EXPECT_EQ(error_of(deck, {{unchanged("ppt/slideLayouts/slideLayout1.xml")}}),
            "could not write ppt/slideLayouts/slideLayout1.xml: not a slide of this deck");
  deck.package.presentation.slides[1].id = 2147483647;
  EXPECT_EQ(error_of(deck, {{unchanged("ppt/slides/slide1.xml"), writer::NewSlide{}}}),
            "could not write ppt/presentation.xml: the slide id space is exhausted");
  deck.package.presentation.slides.push_back({7, "rId99", "ppt/slides/slide99.xml"});
  EXPECT_EQ(error_of(deck, {{writer::ChangedSlide{"ppt/slides/slide99.xml", {}}}}),
            "missing required PPTX part ppt/slides/slide99.xml");
}

TEST(PackageWriter, ANewSlideIdListFollowsTheMasterIdLists) {
  WriterDeck deck;
  for (auto& part : deck.parts)
    if (part.name == "ppt/presentation.xml") {
      std::string text(part.data.begin(), part.data.end());
      const auto from = text.find("<p:sldIdLst>"), to = text.find("</p:sldIdLst>") + 13;
      text.erase(from, to - from);
      part.data.assign(text.begin(), text.end());
    }
  auto out = save(deck, {{unchanged("ppt/slides/slide7.xml")}});
  EXPECT_NE(out["ppt/presentation.xml"].find(
                R"(</p:notesMasterIdLst><p:sldIdLst><p:sldId id="257" r:id="rId4"/></p:sldIdLst><p:sldSz)"),
            std::string::npos)
      << out["ppt/presentation.xml"];
}

}  // namespace

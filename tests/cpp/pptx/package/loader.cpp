#include "pptx/package/loader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "fixture.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/style/layout_lookup.hpp"
#include "pptx/xml/parser.hpp"
#include "unused_parts.hpp"

namespace {

using namespace velmora::pptx;
using package::load_pptx_package;
using velmora::testing::DeckFixture;
using velmora::testing::kEmptyTree;
using velmora::testing::pml;
using velmora::testing::Rel;
using velmora::testing::rels_xml;

std::expected<model::PptxPackage, PackageError> load(const DeckFixture& deck, const ParseLimits& limits = {}) {
  return load_pptx_package(deck.build(), limits);
}

model::PptxPackage load_ok(const DeckFixture& deck) {
  auto r = load(deck);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : model::PptxPackage{};
}

std::string load_error_of(const DeckFixture& deck, const ParseLimits& limits = {}) {
  auto r = load(deck, limits);
  return r ? std::string("<loaded>") : r.error().display();
}

std::string presentation_with(const std::string& body, const std::string& attrs = "") {
  return pml("presentation", attrs, body);
}

TEST(PackageLoader, MinimalDeckLoadsEveryStructure) {
  DeckFixture deck;
  auto pkg = load_ok(deck);
  EXPECT_EQ(pkg.presentation.partPath, "ppt/presentation.xml");
  EXPECT_EQ(pkg.presentation.widthEmu, 9144000);
  EXPECT_EQ(pkg.presentation.heightEmu, 6858000);
  EXPECT_EQ(pkg.presentation.firstSlideNum, 1);
  ASSERT_EQ(pkg.presentation.slides.size(), 1u);
  EXPECT_EQ(pkg.presentation.slides[0].id, 256u);
  EXPECT_EQ(pkg.presentation.slides[0].relationshipId, "rId2");
  EXPECT_EQ(pkg.presentation.slides[0].partPath, "ppt/slides/slide1.xml");
  EXPECT_EQ(pkg.presentation.masterPartPaths, std::vector<std::string>{"ppt/slideMasters/slideMaster1.xml"});
  ASSERT_EQ(pkg.slides.size(), 1u);
  EXPECT_EQ(pkg.slides[0].layoutPartPath, "ppt/slideLayouts/slideLayout1.xml");
  EXPECT_EQ(pkg.slides[0].hidden, false);
  EXPECT_TRUE(pkg.slides[0].showMasterShapes);
  EXPECT_FALSE(pkg.slides[0].colorMapOverride);
  ASSERT_EQ(pkg.masters.size(), 1u);
  EXPECT_EQ(pkg.masters[0].themePartPath, "ppt/theme/theme1.xml");
  EXPECT_EQ(pkg.masters[0].layoutPartPaths, std::vector<std::string>{"ppt/slideLayouts/slideLayout1.xml"});
  EXPECT_TRUE(pkg.masters[0].colorMap.empty());  // identity mapping
  ASSERT_EQ(pkg.layouts.size(), 1u);
  EXPECT_EQ(pkg.layouts[0].layoutType, "title");
  EXPECT_EQ(pkg.layouts[0].masterPartPath, "ppt/slideMasters/slideMaster1.xml");
  ASSERT_EQ(pkg.themes.size(), 1u);
  EXPECT_TRUE(pkg.tableStyles.empty());
  EXPECT_TRUE(pkg.charts.empty());
  EXPECT_EQ(pkg.shapeElements, model::ShapeElements::withoutConnectors);
  std::vector<std::string> keys;
  for (const auto& [k, v] : pkg.relationships) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "ppt/presentation.xml", "ppt/slideLayouts/slideLayout1.xml",
                                            "ppt/slideMasters/slideMaster1.xml", "ppt/slides/slide1.xml"}));
  ASSERT_TRUE(pkg.source);
  EXPECT_EQ(pkg.source->sourceParts.size(), 11u);
  EXPECT_EQ(*pkg.source->sourceBytes, deck.build());
  EXPECT_TRUE(pkg.source->slideShapeElements.contains("ppt/slides/slide1.xml"));

  // Bytes the caller shares are kept, not copied, and load the same package.
  const auto shared = std::make_shared<const std::vector<std::uint8_t>>(deck.build());
  auto from_shared = load_pptx_package(shared, ParseLimits{});
  ASSERT_TRUE(from_shared) << from_shared.error().display();
  EXPECT_EQ(*from_shared, pkg);
  EXPECT_EQ(from_shared->source->sourceBytes, shared);
  EXPECT_EQ(from_shared->source->archive.data(), shared->data());
}

// A load over borrowed bytes reads the same package, keeps no copy of the
// bytes, and shows the reader each slide part and notes slide part once, with
// the content the archive gives for it; no other part is shown.
TEST(PackageLoader, BorrowedBytesAreReadInPlaceAndSlidePartsShownOnce) {
  DeckFixture deck;
  deck.set("ppt/slides/_rels/slide1.xml.rels", rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                         {"rId2", "notesSlide", "../notesSlides/notesSlide1.xml"}}));
  deck.set("ppt/notesSlides/notesSlide1.xml", pml("notes", "", kEmptyTree));
  // The slide listed twice is read, and shown, once.
  deck.at("ppt/presentation.xml") =
      presentation_with(R"(<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>)"
                        R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId2"/></p:sldIdLst>)"
                        R"(<p:sldSz cx="9144000" cy="6858000"/>)");
  const std::vector<std::uint8_t> zip = deck.build();
  const auto owned = load_pptx_package(zip, {});
  ASSERT_TRUE(owned) << owned.error().display();

  std::vector<std::pair<std::string, std::string>> shown;
  const package::SlidePartReader reader = [&](std::string_view name, std::span<const std::uint8_t> content) {
    shown.emplace_back(name, std::string(content.begin(), content.end()));
  };
  auto borrowed = package::load_pptx_package_borrowing(zip, {}, reader);
  ASSERT_TRUE(borrowed) << borrowed.error().display();
  EXPECT_EQ(*borrowed, *owned);
  EXPECT_FALSE(borrowed->source->sourceBytes);
  EXPECT_EQ(borrowed->source->archive.data(), zip.data());
  EXPECT_EQ(borrowed->source->sourceParts, owned->source->sourceParts);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                       {"ppt/slides/slide1.xml", deck.at("ppt/slides/slide1.xml")},
                       {"ppt/notesSlides/notesSlide1.xml", deck.at("ppt/notesSlides/notesSlide1.xml")}}));

  // Without a reader the load is the same.
  auto unseen = package::load_pptx_package_borrowing(zip, {});
  ASSERT_TRUE(unseen) << unseen.error().display();
  EXPECT_EQ(*unseen, *owned);
}

TEST(PackageLoader, SourcePartsKeepTheirPlaceAndTheMediaTheirContentOnce) {
  DeckFixture deck;
  deck.set("ppt/media/image1.png", "PNG bytes");
  deck.set("docProps/unused.xml", "<never-parsed/>");
  const std::vector<std::uint8_t> zip = deck.build();
  auto pkg = load_pptx_package(zip, {});
  ASSERT_TRUE(pkg) << pkg.error().display();
  auto full = package::read_zip_parts(zip);
  ASSERT_TRUE(full);
  ASSERT_EQ(pkg->source->sourceParts.size(), full->size());
  for (std::size_t i = 0; i < full->size(); ++i) {
    const auto& part = pkg->source->sourceParts[i];
    EXPECT_TRUE(part.location && part.data.empty()) << part.name << " holds no content";
    auto content = package::read_package_part(part, *pkg->source->sourceBytes);
    ASSERT_TRUE(content) << part.name;
    EXPECT_TRUE(std::ranges::equal(content->bytes(), (*full)[i].data)) << part.name;
  }
  ASSERT_EQ(pkg->media.size(), 1u);
  EXPECT_EQ(std::string(pkg->media[0].bytes.begin(), pkg->media[0].bytes.end()), "PNG bytes");

  // An entry the load never parses is still checked when the deck opens, and
  // its failure comes ahead of any other.
  for (const bool broken_presentation : {false, true}) {
    DeckFixture changed = deck;
    if (broken_presentation) changed.at("ppt/presentation.xml") = "<p:presentation";
    std::vector<std::uint8_t> corrupt = changed.build();
    auto listed = package::read_zip_entries(corrupt);
    ASSERT_TRUE(listed);
    for (const auto& part : *listed)
      if (part.name == "docProps/unused.xml") corrupt[part.location->data_offset] ^= 0x5A;
    auto failed = load_pptx_package(corrupt, {});
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().display().starts_with("PPTX container error: read failed for docProps/unused.xml: "))
        << failed.error().display();
  }
}

// Media stored without compression are read in place when the archive stays
// with the package, copied when it does not; either way the content outlives
// the caller's buffer and any copy of the package, and a corrupt stored entry
// still fails the open.
TEST(PackageLoader, StoredMediaKeepTheirContentWhicheverWayTheArchiveIsHeld) {
  DeckFixture deck;
  deck.set_stored("ppt/media/image1.png", "stored PNG bytes");
  deck.set("ppt/media/image2.png", "deflated PNG bytes");
  const std::vector<std::uint8_t> zip = deck.build();
  const auto contents = [](const model::PptxPackage& pkg) {
    std::vector<std::string> out;
    for (const auto& m : pkg.media) out.emplace_back(m.bytes.begin(), m.bytes.end());
    return out;
  };
  const std::vector<std::string> expected = {"stored PNG bytes", "deflated PNG bytes"};

  std::optional<model::PptxPackage> copied, shared, borrowed;
  {
    std::vector<std::uint8_t> bytes = zip;
    copied.emplace(*load_pptx_package(std::span<const std::uint8_t>(bytes), {}));
  }
  {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(zip);
    auto loaded = load_pptx_package(std::move(bytes), {});
    ASSERT_TRUE(loaded) << loaded.error().display();
    // A copy of the media outlives the package and its source.
    model::PptxPackage copy = *loaded;
    copy.source.reset();
    shared.emplace(std::move(copy));
  }
  auto lent = package::load_pptx_package_borrowing(zip, {});
  ASSERT_TRUE(lent) << lent.error().display();
  borrowed.emplace(std::move(*lent));
  for (const auto* pkg : {&*copied, &*shared, &*borrowed}) EXPECT_EQ(contents(*pkg), expected);
  EXPECT_EQ(*shared, *borrowed);
  const auto& parts = borrowed->source->sourceParts;
  const auto stored = std::ranges::find(parts, std::string("ppt/media/image1.png"), &velmora::opc::PackagePart::name);
  ASSERT_NE(stored, parts.end());
  EXPECT_EQ(borrowed->media[0].bytes.data(), zip.data() + stored->location->data_offset) << "read in place";

  std::vector<std::uint8_t> corrupt = zip;
  corrupt[stored->location->data_offset] ^= 0x5A;
  for (const bool lend : {false, true}) {
    auto failed = lend ? package::load_pptx_package_borrowing(corrupt, {}) : load_pptx_package(corrupt, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "PPTX container error: read failed for ppt/media/image1.png: CRC-32 mismatch");
  }
}

TEST(PackageLoader, RequiredPartsAndFailuresEndTheLoad) {
  struct Case {
    std::function<void(DeckFixture&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](DeckFixture& d) { d.remove("[Content_Types].xml"); }, "missing required PPTX part [Content_Types].xml"},
      {[](DeckFixture& d) { d.remove("ppt/presentation.xml"); }, "missing required PPTX part ppt/presentation.xml"},
      {[](DeckFixture& d) { d.remove("ppt/slides/slide1.xml"); }, "missing required PPTX part ppt/slides/slide1.xml"},
      {[](DeckFixture& d) {
         d.set("ppt/presentation.xml",
               presentation_with("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId99\"/></p:sldIdLst>"));
       },
       "missing required PPTX part slide relationship rId99"},
      {[](DeckFixture& d) {
         d.set("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                            {"rId2", "slide", "http://x/s.xml", true}}));
       },
       "missing required PPTX part slide relationship rId2"},
      {[](DeckFixture& d) { d.set("../evil.xml", "x"); }, "PPTX container error: unsafe zip entry path: ../evil.xml"},
      {[](DeckFixture& d) { d.set("PPT/Presentation.XML", "<x/>"); },
       "PPTX container error: duplicate normalized zip entry path: PPT/Presentation.XML"},
      {[](DeckFixture& d) { d.at("ppt/slides/slide1.xml").insert(0, "<!DOCTYPE p:sld>"); },
       "unsafe XML in ppt/slides/slide1.xml: DTD/entity declarations are forbidden"},
      {[](DeckFixture& d) { d.at("ppt/slides/slide1.xml") += "<p:sld/>"; },
       "malformed XML in ppt/slides/slide1.xml at byte 0: multiple root elements"},
      // Read for its failures alone: the fixture holds no media part.
      {[](DeckFixture& d) { d.at("[Content_Types].xml") += "<Types/>"; },
       "malformed XML in [Content_Types].xml at byte 0: multiple root elements"},
      {[](DeckFixture& d) {
         d.set("ppt/slideMasters/_rels/slideMaster1.xml.rels",
               rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout9.xml"},
                         {"rId2", "theme", "../theme/theme1.xml"}}));
       },
       "missing required PPTX part ppt/slideLayouts/slideLayout9.xml"},
      {[](DeckFixture& d) {
         d.set("ppt/slideMasters/_rels/slideMaster1.xml.rels",
               rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                         {"rId2", "theme", "../theme/theme7.xml"}}));
       },
       "missing required PPTX part ppt/theme/theme7.xml"},
      {[](DeckFixture& d) {
         d.set("ppt/slides/_rels/slide1.xml.rels", rels_xml({{"rId1", "hyperlink", "http://example.com/"}}));
       },
       "invalid relationship target http://example.com/ from ppt/slides/slide1.xml"},
      {[](DeckFixture& d) { d.set("_rels/.rels", rels_xml({{"rId1", "officeDocument", "../x.xml"}})); },
       "invalid relationship target ../x.xml from "},
      {[](DeckFixture& d) { d.set("ppt/unused/_rels/a.xml.rels", "<Relationships>"); },
       "malformed XML in ppt/unused/_rels/a.xml.rels at byte 15: unclosed element"},
      {[](DeckFixture& d) { d.set("ppt/tableStyles.xml", "<a:tblStyleLst><a:tblStyleLst/>"); },
       "malformed XML in ppt/tableStyles.xml at byte 31: unclosed element"},
  };
  for (const auto& c : cases) {
    DeckFixture deck;
    c.change(deck);
    EXPECT_EQ(load_error_of(deck), c.message);
  }
}

TEST(PackageLoader, RelationshipSourcesAndTargets) {
  const std::pair<std::string_view, std::optional<std::string>> sources[] = {
      {"_rels/.rels", ""},
      {"ppt/slides/_rels/slide1.xml.rels", "ppt/slides/slide1.xml"},
      {"ppt/_rels/presentation.xml.rels", "ppt/presentation.xml"},
      {"ppt/_rels/.rels", "ppt/"},
      {"_rels/other.rels", std::nullopt},
      {"ppt/_rels/notes.txt", std::nullopt},
      {"other/.rels", std::nullopt},
  };
  for (const auto& [name, source] : sources) EXPECT_EQ(package::relationship_source_path(name), source) << name;

  const std::string slide = "ppt/slides/slide1.xml";
  const std::pair<std::string_view, std::string> targets[] = {
      {"../slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout1.xml"},
      {"/ppt/media/a.png", "ppt/media/a.png"},
      {"..\\media\\a.png", "ppt/media/a.png"},
      {"slide2.xml#page", "ppt/slides/slide2.xml"},
      {"./a//b.xml", "ppt/slides/a/b.xml"},
      {"#only", "ppt/slides"},
      {"", "ppt/slides"},
      {"Mailto:x@y", "ppt/slides/Mailto:x@y"},
      {"../../x.xml", "x.xml"},
      {".hidden/../a.xml", "ppt/slides/a.xml"},
      {"a/.b/c.xml", "ppt/slides/a/.b/c.xml"},
      {"../a/./b/../c.xml", "ppt/a/c.xml"},
      {"../a/", "ppt/a"},
  };
  for (const auto& [target, resolved] : targets) {
    auto r = package::resolve_target_path(slide, target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(*r, resolved);
  }
  // The source's folder is taken as it stands, "." and ".." segments too.
  const std::tuple<std::string_view, std::string_view, std::string> from_sources[] = {
      {"a//./b/c.xml", "../d.xml", "a/./d.xml"},
      {"../x/c.xml", "../../d.xml", "d.xml"},
      {"c.xml", "d/../e.xml", "e.xml"},
      {"c.xml", "d/e.xml", "d/e.xml"},
      {"/c.xml", "d.xml", "d.xml"},
      {"a/b/c.xml", "../../a/f.xml#x", "a/f.xml"},
  };
  for (const auto& [source, target, resolved] : from_sources) {
    auto r = package::resolve_target_path(source, target);
    ASSERT_TRUE(r) << source << " " << target;
    EXPECT_EQ(*r, resolved);
  }
  const std::tuple<std::string_view, std::string_view, std::string> failures[] = {
      {"", "../x.xml", "invalid relationship target ../x.xml from "},
      {"", "", "invalid relationship target  from "},
      {slide, "mailto:x@y", "invalid relationship target mailto:x@y from ppt/slides/slide1.xml"},
      {slide, "data:abc", "invalid relationship target data:abc from ppt/slides/slide1.xml"},
      {slide, "..\\..\\..\\x#f", "invalid relationship target ../../../x from ppt/slides/slide1.xml"},
      {"c.xml", "../d.xml", "invalid relationship target ../d.xml from c.xml"},
      {slide, "../../../x.xml", "invalid relationship target ../../../x.xml from ppt/slides/slide1.xml"},
  };
  for (const auto& [source, target, message] : failures) {
    auto r = package::resolve_target_path(source, target);
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error().display(), message);
  }
}

TEST(PackageLoader, PresentationPartIsFoundThroughThePackageRelationship) {
  DeckFixture moved;
  moved.set("ppt/main.xml", moved.at("ppt/presentation.xml")).remove("ppt/presentation.xml");
  moved.set("ppt/_rels/main.xml.rels", moved.at("ppt/_rels/presentation.xml.rels"))
      .remove("ppt/_rels/presentation.xml.rels");
  moved.set("_rels/.rels", rels_xml({{"rId1", "officeDocument", "/ppt/main.xml"}}));
  EXPECT_EQ(load_ok(moved).presentation.partPath, "ppt/main.xml");

  DeckFixture external;
  external.set("_rels/.rels", rels_xml({{"rId1", "officeDocument", "http://x/y.xml", true}}));
  EXPECT_EQ(load_ok(external).presentation.partPath, "ppt/presentation.xml");

  DeckFixture none;
  none.remove("_rels/.rels");
  EXPECT_EQ(load_ok(none).presentation.partPath, "ppt/presentation.xml");
}

TEST(PackageLoader, PresentationValues) {
  struct Case {
    std::string size, attrs;
    std::int64_t cx, cy;
    std::int32_t first;
  };
  const Case cases[] = {
      {"", "", 12192000, 6858000, 1},
      {"<p:sldSz cx=\"0\" cy=\"-5\"/>", " firstSlideNum=\"0\"", 12192000, 6858000, 0},
      {"<p:sldSz cx=\"1e6\" cy=\"+500\"/>", " firstSlideNum=\"-3\"", 12192000, 500, -3},
      {"<p:sldSz cx=\"1000000000000001\" cy=\"1000000000000000\"/>", " firstSlideNum=\"2147483648\"", 12192000,
       1000000000000000, 1},
      {"<p:sldSz cx=\"100\"/>", " firstSlideNum=\"abc\"", 100, 6858000, 1},
  };
  for (const auto& c : cases) {
    DeckFixture deck;
    deck.set("ppt/presentation.xml",
             presentation_with("<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>" + c.size, c.attrs));
    auto pkg = load_ok(deck);
    EXPECT_EQ(pkg.presentation.widthEmu, c.cx) << c.size;
    EXPECT_EQ(pkg.presentation.heightEmu, c.cy) << c.size;
    EXPECT_EQ(pkg.presentation.firstSlideNum, c.first) << c.attrs;
    EXPECT_TRUE(pkg.presentation.masterPartPaths.empty());
    EXPECT_EQ(pkg.masters.size(), 1u);  // found by the folder scan
  }

  DeckFixture ids;
  ids.set(
      "ppt/presentation.xml",
      presentation_with("<p:sldMasterIdLst><p:sldMasterId r:id=\"rId7\"/><p:sldMasterId r:id=\"rId1\"/>"
                        "</p:sldMasterIdLst><p:sldIdLst><p:sldId id=\"-1\" r:id=\"rId2\"/>"
                        "<p:sldId id=\"4294967296\" r:id=\"rId2\"/><p:sldId id=\"+7\" r:id=\"rId2\"/></p:sldIdLst>"));
  auto pkg = load_ok(ids);
  ASSERT_EQ(pkg.presentation.slides.size(), 3u);
  EXPECT_EQ(pkg.presentation.slides[0].id, 0u);
  EXPECT_EQ(pkg.presentation.slides[1].id, 0u);
  EXPECT_EQ(pkg.presentation.slides[2].id, 7u);
  EXPECT_EQ(pkg.slides.size(), 3u);  // a slide named three times is read three times
  EXPECT_EQ(pkg.presentation.masterPartPaths, std::vector<std::string>{"ppt/slideMasters/slideMaster1.xml"});
}

TEST(PackageLoader, SlideVisibilityMasterShapesAndColourMapOverride) {
  const std::tuple<std::string, bool, bool> cases[] = {
      {" show=\"0\" showMasterSp=\"off\"", true, false},
      {" show=\"false\" showMasterSp=\"0\"", true, false},
      {" show=\"1\" showMasterSp=\"no\"", false, true},
      {" show=\"true\" showMasterSp=\"False\"", false, true},
      {"", false, true},
  };
  for (const auto& [attrs, hidden, show_master] : cases) {
    DeckFixture deck;
    deck.set("ppt/slides/slide1.xml", pml("sld", attrs, kEmptyTree));
    auto pkg = load_ok(deck);
    EXPECT_EQ(pkg.slides[0].hidden, hidden) << attrs;
    EXPECT_EQ(pkg.slides[0].showMasterShapes, show_master) << attrs;
  }
  DeckFixture deck;
  deck.set("ppt/slides/slide1.xml",
           pml("sld", "", kEmptyTree + "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\"/></p:clrMapOvr>"));
  auto pkg = load_ok(deck);
  ASSERT_TRUE(pkg.slides[0].colorMapOverride);
  EXPECT_EQ(pkg.slides[0].colorMapOverride->entries,
            (std::vector<std::pair<std::string, std::string>>{{"background1", "dk1"}, {"text1", "lt1"}}));
}

TEST(PackageLoader, NotesText) {
  auto body = [](const std::string& type, const std::string& paragraphs) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/><p:cNvSpPr/><p:nvPr>" +
           (type.empty() ? std::string() : "<p:ph type=\"" + type + "\"/>") + "</p:nvPr></p:nvSpPr><p:txBody>" +
           paragraphs + "</p:txBody></p:sp>";
  };
  DeckFixture deck;
  deck.set("ppt/slides/_rels/slide1.xml.rels", rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                         {"rId2", "notesSlide", "../notesSlides/notesSlide1.xml"}}));
  deck.set("ppt/notesSlides/notesSlide1.xml",
           pml("notes", "",
               "<p:cSld><p:spTree>" + body("sldNum", "<a:p><a:r><a:t>3</a:t></a:r></a:p>") +
                   body("body", "<a:bodyPr/><a:p><a:r><a:t>x</a:t></a:r><a:r><a:rPr/><a:t>y</a:t></a:r></a:p><a:p/>") +
                   body("", "<a:p><a:r><a:t>draft</a:t></a:r></a:p>") + body("", "<a:p><a:r><a:t></a:t></a:r></a:p>") +
                   "<p:grpSp>" + body("", "<a:p><a:r><a:t> </a:t></a:r></a:p>") + "</p:grpSp></p:spTree></p:cSld>"));
  auto pkg = load_ok(deck);
  EXPECT_EQ(pkg.slides[0].notes, "xy\n");
  ASSERT_TRUE(pkg.source->notesSlides.contains("ppt/slides/slide1.xml"));
  const auto& ref = pkg.source->notesSlides.at("ppt/slides/slide1.xml");
  EXPECT_EQ(ref.partPath, "ppt/notesSlides/notesSlide1.xml");
  EXPECT_EQ(ref.otherTextShapes, 2u);  // "draft" and the grouped white space

  deck.remove("ppt/notesSlides/notesSlide1.xml");
  auto without = load_ok(deck);
  EXPECT_EQ(without.slides[0].notes, "");
  EXPECT_FALSE(without.source->notesSlides.contains("ppt/slides/slide1.xml"));
}

TEST(PackageLoader, MastersAndLayoutsAreReadOnceInListThenArchiveOrder) {
  DeckFixture deck;
  deck.set("ppt/slideLayouts/slideLayout0.xml", pml("sldLayout", " matchingName=\"\" showMasterSp=\"false\"",
                                                    kEmptyTree + "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"));
  deck.set("ppt/slideLayouts/slideLayout2.xml",
           pml("sldLayout", " matchingName=\"Two\"",
               kEmptyTree + "<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" accent1=\"accent1\"/></p:clrMapOvr>"));
  deck.set("ppt/slideLayouts/_rels/slideLayout2.xml.rels", "<Relationships/>");
  deck.set("ppt/slideMasters/_rels/slideMaster1.xml.rels",
           rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout2.xml"},
                     {"rId2", "theme", "http://x/theme.xml", true},
                     {"rId3", "theme", "../theme/theme1.xml"},
                     {"rId4", "slideLayout", "../slideLayouts/slideLayout2.xml"}}));
  auto pkg = load_ok(deck);
  ASSERT_EQ(pkg.masters.size(), 1u);
  EXPECT_FALSE(pkg.masters[0].themePartPath);  // the first theme relationship is external
  EXPECT_EQ(pkg.masters[0].layoutPartPaths.size(), 2u);
  std::vector<std::string> order;
  for (const auto& l : pkg.layouts) order.push_back(l.partPath);
  // the master's layout first, then the rest in archive order (the fixture
  // writes the parts it was given later at the end)
  EXPECT_EQ(order, (std::vector<std::string>{"ppt/slideLayouts/slideLayout2.xml", "ppt/slideLayouts/slideLayout1.xml",
                                             "ppt/slideLayouts/slideLayout0.xml"}));
  EXPECT_EQ(pkg.layouts[0].name, "Two");
  ASSERT_TRUE(pkg.layouts[0].colorMapOverride);
  EXPECT_TRUE(pkg.layouts[0].colorMapOverride->empty());
  EXPECT_FALSE(pkg.layouts[0].masterPartPath);
  EXPECT_EQ(pkg.layouts[2].name, "");
  EXPECT_FALSE(pkg.layouts[2].showMasterShapes);
  EXPECT_FALSE(pkg.layouts[2].colorMapOverride);
  EXPECT_FALSE(pkg.layouts[2].layoutType);
  EXPECT_EQ(pkg.themes.size(), 1u);  // still read by the folder scan
}

TEST(PackageLoader, ColourMapsKeepOnlyUsableOverridesInAttributeOrder) {
  auto map_of = [](const std::string& attrs) {
    velmora::pptx::ParseLimits limits;
    velmora::pptx::ParseBudget budget(limits);
    auto e = xml::parse_xml_part("<p:clrMap " + attrs + "/>", "m.xml", budget);
    return package::read_color_map(*e).entries;
  };
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(map_of("bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\" accent1=\"accent1\" hlink=\"hlink\""),
            (Entries{{"background1", "dk1"}, {"background2", "dk2"}, {"text1", "lt1"}, {"text2", "lt2"}}));
  EXPECT_EQ(map_of("accent1=\"accent2\" accent2=\"tx1\" accent3=\"\" accent4=\"Accent1\" bg1=\"text1\""),
            (Entries{{"accent1", "accent2"}, {"background1", "text1"}}));
  // "background1" sorts before "bg1": the later attribute replaces the value in place
  EXPECT_EQ(map_of("bg1=\"dk1\" background1=\"dk2\""), (Entries{{"background1", "dk1"}}));
}

TEST(PackageLoader, ThemesFillDefaultsAndAreFoundByFolderScan) {
  DeckFixture deck;
  deck.set("ppt/theme/theme2.xml",
           "<a:theme xmlns:a=\"" + velmora::testing::kANs +
               "\"><a:themeElements><a:clrScheme><a:dk1><a:sysClr val=\"activeBorder\"/></a:dk1>"
               "<a:lt2><a:sysClr val=\"windowText\"/></a:lt2></a:clrScheme><a:fmtScheme><a:fillStyleLst><a:solidFill/>"
               "<a:gradFill/><a:pattFill/></a:fillStyleLst><a:lnStyleLst><a:ln/><!-- c --><a:effectStyle/>"
               "</a:lnStyleLst><a:bgFillStyleLst><a:solidFill/></a:bgFillStyleLst></a:fmtScheme></a:themeElements>"
               "</a:theme>");
  deck.set("ppt/theme/theme3.xml", "<t name=\"\"/>");
  auto pkg = load_ok(deck);
  ASSERT_EQ(pkg.themes.size(), 3u);
  const auto& first = pkg.themes[0].theme;
  EXPECT_EQ(first.name, "Test Theme");
  EXPECT_EQ(first.colorScheme.dk1, "1F1F1F");
  EXPECT_EQ(first.colorScheme.lt1, "FFFFFF");
  EXPECT_EQ(first.colorScheme.accent1, "abc");
  EXPECT_EQ(first.colorScheme.accent2, "ED7D31");
  EXPECT_EQ(first.colorScheme.hlink, "0563C1");
  EXPECT_EQ(first.colorScheme.folHlink, "954F72");
  EXPECT_EQ(first.fontScheme.majorFont.latin, "Aptos Display");
  EXPECT_EQ(first.fontScheme.majorFont.fonts.entries,
            (std::vector<std::pair<std::string, std::string>>{{"Jpan", "C"}, {"Hang", "B"}}));
  EXPECT_EQ(first.fontScheme.minorFont.latin, "Calibri");
  EXPECT_TRUE(first.colorMap.empty());

  const auto& second = pkg.themes[1];
  EXPECT_EQ(second.partPath, "ppt/theme/theme2.xml");
  EXPECT_EQ(second.theme.name, "Office Theme");
  EXPECT_EQ(second.theme.colorScheme.dk1, "000000");
  EXPECT_EQ(second.theme.colorScheme.lt2, "000000");
  EXPECT_EQ(second.theme.fontScheme.majorFont.latin, "Calibri Light");
  EXPECT_EQ(second.formatScheme.fills.size(), 3u);
  EXPECT_FALSE(second.formatScheme.fills[2]);  // a pattern fill keeps an empty slot
  EXPECT_EQ(second.formatScheme.lines.size(), 2u);
  EXPECT_FALSE(second.formatScheme.lines[1]);
  EXPECT_TRUE(second.formatScheme.lines[0]);
  EXPECT_EQ(second.formatScheme.backgroundFills.size(), 1u);
  EXPECT_TRUE(second.backgroundPictures.empty());
  EXPECT_EQ(pkg.themes[2].theme.name, "");
}

// A font of the font scheme takes the first latin, east Asian and complex
// script typefaces; each script keeps the place of its first entry and the
// typeface of its last.
TEST(PackageLoader, ThemeFontSchemeTakesFirstTypefacesAndLastScriptEntries) {
  DeckFixture deck;
  deck.at("ppt/theme/theme1.xml") =
      "<a:theme xmlns:a=\"" + velmora::testing::kANs +
      "\"><a:themeElements><a:fontScheme><a:minorFont><a:latin typeface=\"L1\"/><x:latin typeface=\"L2\"/>"
      "<a:cs typeface=\"C1\"/><a:font script=\"Arab\" typeface=\"A1\"/><a:ea typeface=\"E1\"/>"
      "<a:font script=\"Hebr\" typeface=\"H1\"/><a:font script=\"Arab\" typeface=\"A2\"/><a:font script=\"Thai\"/>"
      "<a:cs typeface=\"C2\"/><a:font script=\"Beng\" typeface=\"B1\"/><a:font script=\"Arab\" typeface=\"A3\"/>"
      "<a:font script=\"Hebr\" typeface=\"H2\"/><a:ea typeface=\"E2\"/></a:minorFont></a:fontScheme>"
      "</a:themeElements></a:theme>";
  const auto pkg = load_ok(deck);
  const auto& minor = pkg.themes.at(0).theme.fontScheme.minorFont;
  EXPECT_EQ(minor.latin, "L1");
  EXPECT_EQ(minor.ea, "E1");
  EXPECT_EQ(minor.cs, "C1");
  EXPECT_EQ(minor.fonts.entries,
            (std::vector<std::pair<std::string, std::string>>{{"Arab", "A3"}, {"Hebr", "H2"}, {"Beng", "B1"}}));
}

// The format scheme's effect styles, the object defaults and the extra colour
// schemes are not read, whatever they hold; the first format scheme and its
// first list of each kind are, and every element counts against the caps.
TEST(PackageLoader, ThemeFormatSchemeReadsItsFirstListsAndCountsTheRest) {
  DeckFixture deck;
  const std::string decoy = "<a:fillStyleLst><a:solidFill/><a:solidFill/><a:solidFill/></a:fillStyleLst>";
  deck.at("ppt/theme/theme1.xml") =
      "<a:theme xmlns:a=\"" + velmora::testing::kANs + "\"><a:themeElements><a:fmtScheme><a:effectStyleLst>" + decoy +
      "</a:effectStyleLst><a:fillStyleLst><a:noFill/></a:fillStyleLst>" + decoy +
      "<a:lnStyleLst><a:ln w=\"5\"/><a:ln/></a:lnStyleLst></a:fmtScheme><a:fmtScheme>" + decoy +
      "</a:fmtScheme></a:themeElements><a:objectDefaults><a:fmtScheme>" + decoy +
      "</a:fmtScheme></a:objectDefaults><a:extraClrSchemeLst>" + decoy + "</a:extraClrSchemeLst></a:theme>";
  const auto pkg = load_ok(deck);
  const model::ThemeFormatScheme& scheme = pkg.themes.at(0).formatScheme;
  EXPECT_EQ(scheme.fills.size(), 1u);
  EXPECT_EQ(scheme.lines.size(), 2u);
  EXPECT_TRUE(scheme.backgroundFills.empty());

  // Without the branches that are not read, the deck loads under a tighter
  // event cap than with them: the cap the bare deck just meets fails the
  // whole one in its theme.
  DeckFixture bare = deck;
  bare.at("ppt/theme/theme1.xml") =
      "<a:theme xmlns:a=\"" + velmora::testing::kANs +
      "\"><a:themeElements><a:fmtScheme>"
      "<a:fillStyleLst><a:noFill/></a:fillStyleLst><a:lnStyleLst><a:ln w=\"5\"/><a:ln/></a:lnStyleLst></a:fmtScheme>"
      "</a:themeElements></a:theme>";
  ParseLimits cap;
  std::uint64_t low = 0, high = 100000;  // the least cap the bare deck loads under lies in (low, high]
  while (high - low > 1) {
    cap.max_xml_events = (low + high) / 2;
    (load(bare, cap) ? high : low) = cap.max_xml_events;
  }
  cap.max_xml_events = high;
  EXPECT_EQ(load_error_of(deck, cap), "PPTX resource limit xmlEvents exceeded in ppt/theme/theme1.xml");
}

TEST(PackageLoader, TableStylesFromTheNamedPartAndBuiltins) {
  DeckFixture deck;
  deck.set("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                        {"rId2", "slide", "slides/slide1.xml"},
                                                        {"rId3", "tableStyles", "styles/tables.xml"}}));
  deck.set("ppt/styles/tables.xml",
           "<a:tblStyleLst xmlns:a=\"" + velmora::testing::kANs +
               "\" def=\"{X}\"><a:tblStyle><a:wholeTbl><a:tcTxStyle b=\"on\" i=\"0\"/><a:tcStyle><a:tcBdr>"
               "<a:left><a:ln><a:noFill/></a:ln></a:left><a:top><a:ln w=\"1\"/></a:top><a:bottom><a:lnRef idx=\"1\"/>"
               "</a:bottom></a:tcBdr></a:tcStyle></a:wholeTbl><a:band1V><a:tcStyle/></a:band1V>"
               "<a:firstRow><a:tcTxStyle b=\"True\"/></a:firstRow></a:tblStyle>"
               "<a:tblStyle styleId=\"{X}\" styleName=\"x\"/></a:tblStyleLst>");
  auto pkg = load_ok(deck);
  EXPECT_EQ(pkg.tableStyles.defaultStyleId, "{X}");
  ASSERT_EQ(pkg.tableStyles.styles.size(), 2u);
  const auto& s = pkg.tableStyles.styles[0];
  EXPECT_EQ(s.styleId, "");
  EXPECT_FALSE(s.styleName);
  ASSERT_TRUE(s.wholeTable);
  EXPECT_EQ(s.wholeTable->text.bold, true);
  EXPECT_EQ(s.wholeTable->text.italic, false);
  ASSERT_TRUE(s.wholeTable->cell.borders.left);
  EXPECT_FALSE(s.wholeTable->cell.borders.left->is_line());
  ASSERT_TRUE(s.wholeTable->cell.borders.top);
  EXPECT_TRUE(s.wholeTable->cell.borders.top->is_line());
  EXPECT_FALSE(s.wholeTable->cell.borders.bottom);
  EXPECT_FALSE(s.wholeTable->cell.borders.right);
  EXPECT_FALSE(s.band1Row);
  ASSERT_TRUE(s.firstRow);
  EXPECT_FALSE(s.firstRow->text.bold);
  EXPECT_EQ(pkg.tableStyles.styles[1].styleName, "x");

  const model::TableStyle* medium = package::builtin_table_style("{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}");
  ASSERT_NE(medium, nullptr);
  EXPECT_EQ(medium->styleName, "Medium Style 2 - Accent 1");
  EXPECT_TRUE(medium->wholeTable && medium->band1Row && medium->band2Row && medium->firstRow && medium->lastRow &&
              medium->firstColumn && medium->lastColumn);
  EXPECT_EQ(medium->firstRow->text.bold, true);
  EXPECT_FALSE(medium->band1Row->text.bold);
  EXPECT_TRUE(medium->wholeTable->cell.borders.insideVertical->is_line());
  EXPECT_TRUE(medium->lastRow->cell.borders.top && !medium->lastRow->cell.borders.bottom);
  EXPECT_EQ(package::builtin_table_style("{5c22544a-7ee6-4342-b048-85bdc9fd1c3a}"), nullptr);
  const model::TableStyle* none = package::builtin_table_style("{2D5ABB26-0587-4C30-8999-92F81FD0307C}");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->styleName, "No Style, No Grid");
  EXPECT_FALSE(none->wholeTable->cell.borders.left->is_line());
  EXPECT_FALSE(none->band1Row);
  const model::TableStyle* grid = package::builtin_table_style("{5940675A-B579-460E-94D1-54222C63F5DA}");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->wholeTable->cell.borders.insideHorizontal->is_line());
}

TEST(PackageLoader, MediaContentTypes) {
  DeckFixture deck;
  deck.set("[Content_Types].xml",
           "<Types><Default Extension=\"PNG\" ContentType=\"image/png\"/><Default Extension=\"gz\" "
           "ContentType=\"application/gzip\"/><Default Extension=\"bin\" ContentType=\"application/x-bin\"/>"
           "<Override PartName=\"/ppt/media/a.bin\" ContentType=\"first\"/><Override PartName=\"ppt/media/a.bin\" "
           "ContentType=\"second\"/><Default Extension=\"xml\"/></Types>");
  for (const char* name : {"ppt/media/image1.PNG", "ppt/media/a.bin", "ppt/media/archive.tar.gz", "ppt/media/noext",
                           "ppt/media/x.tar", "ppt/Media/image2.png", "ppt/embeddings/oleObject1.bin"})
    deck.set(name, "bytes");
  auto pkg = load_ok(deck);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& m : pkg.media) got.emplace_back(m.partPath, m.contentType);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"ppt/media/image1.PNG", "image/png"},
                                                                   {"ppt/media/a.bin", "second"},
                                                                   {"ppt/media/archive.tar.gz", "application/gzip"},
                                                                   {"ppt/media/noext", "application/octet-stream"},
                                                                   {"ppt/media/x.tar", "application/octet-stream"}}));
  EXPECT_EQ(pkg.media[0].bytes, (std::vector<std::uint8_t>{'b', 'y', 't', 'e', 's'}));
}

TEST(PackageLoader, BudgetCapsRunAcrossTheWholePackage) {
  DeckFixture deck;
  // Relationship parts are read in archive order; the fixture's five hold
  // 1, 3, 1, 2 and 1 entries, in name order: the seventh entry is the
  // master's second.
  ParseLimits rel_limits;
  rel_limits.max_relationships = 6;
  EXPECT_EQ(load_error_of(deck, rel_limits),
            "PPTX resource limit relationships exceeded in ppt/slideMasters/_rels/slideMaster1.xml.rels");
  rel_limits.max_relationships = 8;
  EXPECT_EQ(load_error_of(deck, rel_limits), "<loaded>");

  ParseLimits bytes;
  bytes.max_xml_bytes = deck.xml_bytes();
  EXPECT_EQ(load_error_of(deck, bytes), "<loaded>");
  bytes.max_xml_bytes -= 1;
  // [Content_Types].xml is read last
  EXPECT_EQ(load_error_of(deck, bytes), "PPTX resource limit xmlBytes exceeded in [Content_Types].xml");
}

TEST(PackageLoader, ContentCountsRunAcrossSlides) {
  auto text_shape = [](int id, int runs) {
    std::string s = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) +
                    "\" name=\"t\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>";
    for (int i = 0; i < runs; ++i) s += "<a:r><a:t>x</a:t></a:r>";
    return s + "</a:p></p:txBody></p:sp>";
  };
  auto slide = [](const std::string& shapes) {
    return pml("sld", "", "<p:cSld><p:spTree>" + shapes + "</p:spTree></p:cSld>");
  };
  DeckFixture deck;
  deck.set("ppt/presentation.xml",
           presentation_with(
               "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId4\"/></p:sldIdLst>"));
  deck.set("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                        {"rId2", "slide", "slides/slide1.xml"},
                                                        {"rId4", "slide", "slides/slide2.xml"}}));
  deck.set("ppt/slides/slide1.xml", slide(text_shape(2, 3)));
  deck.set("ppt/slides/slide2.xml", slide(text_shape(2, 3)));

  ParseLimits shapes;
  shapes.max_shapes = 0;
  EXPECT_EQ(load_error_of(deck, shapes), "PPTX resource limit shapes exceeded in ppt/slides/slide1.xml");
  ParseLimits runs;
  runs.max_runs = 5;
  EXPECT_EQ(load_error_of(deck, runs), "PPTX resource limit runs exceeded in ppt/slides/slide2.xml");
  runs.max_runs = 6;
  EXPECT_EQ(load_error_of(deck, runs), "<loaded>");
}

TEST(PackageLoader, RelationshipEntriesAndLookups) {
  DeckFixture deck;
  deck.set("ppt/slides/_rels/slide1.xml.rels",
           "<x:Relationships xmlns:x=\"" + velmora::testing::kRelsNs +
               "\">text<x:Relationship Id=\"rId1\" Type=\"t/slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/>"
               "<Other Id=\"rId2\"/><x:Relationship Id=\"rId3\" Type=\"t\" Target=\"x://y\" TargetMode=\"External\"/>"
               "<x:Relationship Id=\"rId4\" Type=\"t\" Target=\"a.xml\" TargetMode=\"external\"/>"
               "</x:Relationships>");
  auto pkg = load_ok(deck);
  const auto& rels = pkg.relationships.at("ppt/slides/slide1.xml");
  ASSERT_EQ(rels.size(), 3u);
  EXPECT_EQ(rels[0].resolvedTarget, "ppt/slideLayouts/slideLayout1.xml");
  EXPECT_EQ(rels[1].targetMode, model::TargetMode::external);
  EXPECT_EQ(rels[1].target, "x://y");
  EXPECT_FALSE(rels[1].resolvedTarget);
  EXPECT_EQ(rels[2].targetMode, model::TargetMode::internal);  // only "External" exactly is external
  EXPECT_EQ(rels[2].resolvedTarget, "ppt/slides/a.xml");
  EXPECT_EQ(pkg.slides[0].layoutPartPath, "ppt/slideLayouts/slideLayout1.xml");

  velmora::pptx::ParseLimits limits;
  velmora::pptx::ParseBudget budget(limits);
  auto both = xml::parse_xml_part("<p:x id=\"rId1\" r:id=\"rId3\"/>", "e.xml", budget);
  auto plain = xml::parse_xml_part("<p:x id=\"rId1\"/>", "e.xml", budget);
  EXPECT_EQ(package::resolve_relationship_target(rels, *both), std::nullopt);  // r:id names the external one
  EXPECT_EQ(package::resolve_relationship_target(rels, *plain), "ppt/slideLayouts/slideLayout1.xml");
  EXPECT_EQ(package::resolve_relationship_target({}, *plain), std::nullopt);
}

TEST(PackageLoader, DiagramDrawingsAreReadOncePerPartAndFailuresLeaveThemOut) {
  const std::string frame =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"d\"/><p:cNvGraphicFramePr/><p:nvPr/>"
      "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"><dgm:relIds "
      "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"rId2\"/></a:graphicData>"
      "</a:graphic></p:graphicFrame>";
  const std::string slide = pml("sld", "", "<p:cSld><p:spTree><p:grpSp>" + frame + "</p:grpSp></p:spTree></p:cSld>");
  const std::string drawing =
      "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" xmlns:a=\"" +
      velmora::testing::kANs +
      "\"><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>"
      "<dsp:sp><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr/></dsp:sp>"
      "</dsp:spTree></dsp:drawing>";
  const std::string slide_rels = rels_xml(
      {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
       {"rId2", "diagramData", "../diagrams/data1.xml"},
       {"rId3", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing", "../diagrams/drawing1.xml"}});
  DeckFixture deck;
  deck.set("ppt/presentation.xml",
           presentation_with(
               "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId4\"/></p:sldIdLst>"));
  deck.set("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                        {"rId2", "slide", "slides/slide1.xml"},
                                                        {"rId4", "slide", "slides/slide2.xml"}}));
  for (const char* n : {"1", "2"}) {
    deck.set(std::string("ppt/slides/slide") + n + ".xml", slide);
    deck.set(std::string("ppt/slides/_rels/slide") + n + ".xml.rels", slide_rels);
  }
  deck.set("ppt/diagrams/data1.xml", "<dgm:dataModel/>");
  deck.set("ppt/diagrams/drawing1.xml", drawing);
  auto pkg = load_ok(deck);
  ASSERT_EQ(pkg.diagramDrawings.size(), 1u);
  EXPECT_EQ(pkg.diagramDrawings[0].partPath, "ppt/diagrams/drawing1.xml");
  EXPECT_EQ(pkg.diagramDrawings[0].shapes.size(), 1u);

  deck.set("ppt/diagrams/drawing1.xml", "<dsp:drawing><dsp:spTree>");
  EXPECT_TRUE(load_ok(deck).diagramDrawings.empty());
}

TEST(PackageLoader, ConnectorFlag) {
  DeckFixture plain;
  EXPECT_EQ(load_ok(plain).shapeElements, model::ShapeElements::withoutConnectors);
  DeckFixture nested;
  nested.set("ppt/slideLayouts/slideLayout1.xml",
             pml("sldLayout", "",
                 "<p:cSld><p:spTree><mc:AlternateContent xmlns:mc=\"m\"><mc:Fallback><p:grpSp><p:cxnSp/></p:grpSp>"
                 "</mc:Fallback></mc:AlternateContent></p:spTree></p:cSld>"));
  EXPECT_EQ(load_ok(nested).shapeElements, model::ShapeElements::withConnectors);
}

TEST(PackageLoader, ConnectorFlagWhateverTheLayoutsBytes) {
  // A connector deep in the layout, outside its shape tree, and one whose
  // name is only an attribute value.
  const std::string connector = pml("sldLayout", "", kEmptyTree + "<p:extLst><p:cxnSp/></p:extLst>");
  const std::string named = pml("sldLayout", "", kEmptyTree + "<p:extLst><p:ext uri=\"cxnSp\"/></p:extLst>");
  const auto utf16le = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += {c, '\0'};
    return out;
  };
  // "cxnSp" in UTF-7, spelt with base64 rather than as plain letters.
  std::string utf7 = connector;
  utf7.replace(utf7.find("cxnSp"), 5, "+AGMAeABuAFMAcA-");
  const struct {
    const char* label;
    std::string layout;
    model::ShapeElements expected;
  } cases[] = {
      {"no declaration", connector, model::ShapeElements::withConnectors},
      {"name in a value only", named, model::ShapeElements::withoutConnectors},
      {"UTF-8 declared", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" + connector,
       model::ShapeElements::withConnectors},
      {"UTF-8 declared, single quotes", "<?xml version='1.0' encoding='UTF-8'?>" + connector,
       model::ShapeElements::withConnectors},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + connector, model::ShapeElements::withConnectors},
      {"UTF-16", utf16le(connector), model::ShapeElements::withConnectors},
      {"UTF-16, name in a value only", utf16le(named), model::ShapeElements::withoutConnectors},
      {"UTF-7 declared", R"(<?xml version="1.0" encoding="UTF-7"?>)" + utf7, model::ShapeElements::withConnectors},
  };
  for (const auto& c : cases) {
    DeckFixture deck;
    deck.set("ppt/slideLayouts/slideLayout1.xml", c.layout);
    EXPECT_EQ(load_ok(deck).shapeElements, c.expected) << c.label;
  }
}

TEST(PackageQueries, SlideChainAndEffectiveColourMap) {
  DeckFixture deck;
  deck.set("ppt/slideLayouts/slideLayout1.xml",
           pml("sldLayout", "", kEmptyTree + "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk2\"/></p:clrMapOvr>"));
  auto pkg = load_ok(deck);
  model::Theme t = package::resolve_slide_chain(pkg, "ppt/slides/slide1.xml", std::nullopt);
  EXPECT_EQ(t.name, "Test Theme");
  EXPECT_EQ(t.colorMap.entries, (std::vector<std::pair<std::string, std::string>>{{"background1", "dk2"}}));

  pkg.slides[0].colorMapOverride = model::ColorMap{};
  EXPECT_TRUE(package::resolve_slide_chain(pkg, "ppt/slides/slide1.xml", std::nullopt).colorMap.empty());

  // No such slide: the first layout, its master and that master's theme.
  pkg.masters[0].colorMap.set("text1", "lt1");
  pkg.layouts[0].colorMapOverride.reset();
  model::Theme fallback = package::resolve_slide_chain(pkg, "ppt/slides/none.xml", std::nullopt);
  EXPECT_EQ(fallback.colorMap.entries, (std::vector<std::pair<std::string, std::string>>{{"text1", "lt1"}}));

  // A layout whose master path names no master resolves to the master listing it.
  pkg.layouts[0].masterPartPath = "ppt/slideMasters/gone.xml";
  model::SlideMaster other = pkg.masters[0];
  other.partPath = "ppt/slideMasters/other.xml";
  other.layoutPartPaths.clear();
  other.themePartPath = "ppt/theme/none.xml";
  pkg.masters.insert(pkg.masters.begin(), other);
  pkg.masters[1].colorMap.set("text1", "dk2");
  EXPECT_EQ(package::resolve_slide_chain(pkg, std::nullopt, "ppt/slideLayouts/slideLayout1.xml").colorMap.entries,
            (std::vector<std::pair<std::string, std::string>>{{"text1", "dk2"}}));

  pkg.themes.clear();
  model::Theme office = package::resolve_slide_chain(pkg, std::nullopt, std::nullopt);
  EXPECT_EQ(office.name, "Office Theme");
  EXPECT_EQ(office.colorScheme.accent1, "4472C4");
  EXPECT_EQ(office.fontScheme.minorFont.latin, "Calibri");

  EXPECT_EQ(package::find_package_part(pkg.source->sourceParts, "ppt/presentation.xml")->size(),
            deck.at("ppt/presentation.xml").size());
  EXPECT_FALSE(package::find_package_part(pkg.source->sourceParts, "PPT/presentation.xml"));
}

TEST(PackageQueries, SlideChainsMatchTheChainOfEachSlide) {
  DeckFixture deck;
  auto pkg = load_ok(deck);
  // A second slide on the same layout with a colour map of its own, and a
  // second master with its own map and theme, reached only as a fallback.
  model::Slide own = pkg.slides[0];
  own.partPath = "ppt/slides/slide2.xml";
  own.colorMapOverride = model::ColorMap{};
  own.colorMapOverride->set("text1", "lt2");
  pkg.slides.push_back(own);
  pkg.masters[0].colorMap.set("text2", "lt1");
  model::SlideMaster other = pkg.masters[0];
  other.partPath = "ppt/slideMasters/other.xml";
  other.colorMap = model::ColorMap{};
  pkg.masters.push_back(other);
  pkg.layouts.push_back(pkg.layouts[0]);
  pkg.layouts.back().partPath = "ppt/slideLayouts/other.xml";
  pkg.layouts.back().masterPartPath = "ppt/slideMasters/other.xml";

  using Query = std::pair<std::optional<std::string_view>, std::optional<std::string_view>>;
  const Query queries[] = {
      {"ppt/slides/slide1.xml", std::nullopt},
      {"ppt/slides/slide1.xml", "ppt/slideLayouts/slideLayout1.xml"},
      {"ppt/slides/slide2.xml", std::nullopt},
      {"ppt/slides/slide2.xml", std::nullopt},
      {"ppt/slides/slide1.xml", std::nullopt},
      {"ppt/slides/slide1.xml", "ppt/slideLayouts/other.xml"},
      {std::nullopt, "ppt/slideLayouts/other.xml"},
      {"ppt/slides/none.xml", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  package::SlideChains chains(pkg);
  for (const auto& [slide, layout] : queries)
    EXPECT_EQ(chains.resolve(slide, layout), package::resolve_slide_chain(pkg, slide, layout))
        << slide.value_or("-") << " " << layout.value_or("-");
}

// A load that reaches neither media content, charts nor diagram drawings
// reads every other member as the full load does, and still checks the parts
// it leaves out: with one such part damaged, both loads fail alike.
TEST(PackageLoader, ALoadThatLeavesPartsOutReadsTheRestAndFailsAlike) {
  const package::LoadReach none{.mediaContent = false, .charts = false, .diagramDrawings = false};
  const std::filesystem::path dir = std::filesystem::path(VELMORA_SHARED_DIR) / "corpus" / "pptx";
  std::set<std::string> damaged_kinds;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pptx") continue;
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto full = load_pptx_package(bytes, {});
    auto reached = package::load_pptx_package_borrowing(bytes, {}, {}, none);
    ASSERT_TRUE(full && reached) << name;
    EXPECT_TRUE(reached->charts.empty() && reached->diagramDrawings.empty()) << name;
    ASSERT_EQ(reached->media.size(), full->media.size()) << name;
    for (std::size_t i = 0; i < reached->media.size(); ++i) {
      EXPECT_TRUE(reached->media[i].bytes.empty()) << name;
      reached->media[i].bytes = full->media[i].bytes;
    }
    reached->charts = full->charts;
    reached->diagramDrawings = full->diagramDrawings;
    EXPECT_EQ(*reached, *full) << name;

    // The first part of each kind left out, damaged in its stored data.
    for (const std::string_view kind : {"ppt/media/", "ppt/charts/chart", "ppt/diagrams/drawing"}) {
      const auto part = std::ranges::find_if(full->source->sourceParts, [&](const auto& p) {
        return p.name.starts_with(kind) && p.location->compressed_size > 8;
      });
      if (part == full->source->sourceParts.end()) continue;
      std::vector<std::uint8_t> corrupt = bytes;
      corrupt[part->location->data_offset + part->location->compressed_size / 2] ^= 0x5A;
      const auto copied = load_pptx_package(corrupt, {});
      const auto left = package::load_pptx_package_borrowing(corrupt, {}, {}, none);
      ASSERT_FALSE(copied) << name << " " << part->name;
      ASSERT_FALSE(left) << name << " " << part->name;
      EXPECT_EQ(left.error().display(), copied.error().display());
      damaged_kinds.emplace(kind);
    }
  }
  EXPECT_EQ(damaged_kinds.size(), 3u) << "the corpus holds media, charts and diagram drawings";
}

namespace {

std::vector<velmora::testing::NamedDeck> corpus_decks() {
  std::vector<velmora::testing::NamedDeck> decks;
  const std::filesystem::path dir = std::filesystem::path(VELMORA_SHARED_DIR) / "corpus" / "pptx";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pptx") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    decks.push_back(
        {entry.path().filename().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  return decks;
}

// A record of `full` as a load that leaves it out keeps it: its name and
// what its relationships give.
model::SlideLayout left_out(const model::SlideLayout& full) {
  model::SlideLayout kept;
  kept.partPath = full.partPath;
  kept.masterPartPath = full.masterPartPath;
  return kept;
}
model::SlideMaster left_out(const model::SlideMaster& full) {
  model::SlideMaster kept;
  kept.partPath = full.partPath;
  kept.themePartPath = full.themePartPath;
  kept.layoutPartPaths = full.layoutPartPaths;
  return kept;
}
model::ThemePart left_out(const model::ThemePart& full) {
  model::ThemePart kept;
  kept.partPath = full.partPath;
  return kept;
}

// A theme read without its format scheme and background pictures.
model::ThemePart without_formats(model::ThemePart theme) {
  theme.formatScheme = {};
  theme.backgroundPictures.clear();
  return theme;
}

// Each record of `used` is the full one or, when left out, what it keeps;
// then `used` holds the full records. Returns how many were left out.
template <class Record>
std::size_t restore_left_out(std::vector<Record>& used, const std::vector<Record>& full, const std::string& deck) {
  std::size_t n = 0;
  EXPECT_EQ(used.size(), full.size()) << deck;
  for (std::size_t i = 0; i < std::min(used.size(), full.size()); ++i) {
    if (used[i] == full[i]) continue;
    EXPECT_EQ(used[i], left_out(full[i])) << deck << " " << full[i].partPath;
    used[i] = full[i];
    ++n;
  }
  return n;
}

// The most groups open at once in a shape list.
std::size_t group_nesting(const std::vector<model::ShapeNode>& shapes) {
  std::size_t most = 0;
  for (const model::ShapeNode& node : shapes)
    if (const auto* group = std::get_if<model::GroupShape>(&node.as_variant()))
      most = std::max(most, 1 + group_nesting(group->children));
  return most;
}

}  // namespace

// A load that reads only the layouts, masters and themes its slides use
// (and of the themes neither format scheme nor background pictures) gives
// each slide the layout, master and theme chain the full load gives, keeps
// every other record, and fails, where the full load fails, alike: over
// every sample deck and decks whose unused parts are hostile.
TEST(PackageLoader, ALoadThatLeavesUnusedPartsOutGivesTheSlidesWhatTheFullLoadGives) {
  const package::LoadReach used_only{
      .unusedLayouts = false, .unusedMasters = false, .unusedThemes = false, .themeFormats = false};
  std::vector<velmora::testing::NamedDeck> decks = corpus_decks();
  const std::size_t samples = decks.size();
  for (auto& deck : velmora::testing::decks_with_unused_parts()) decks.push_back(std::move(deck));
  std::size_t left = 0, failures = 0;
  for (const auto& [name, bytes] : decks) {
    const auto full = load_pptx_package(bytes, {});
    auto used = package::load_pptx_package_borrowing(bytes, {}, {}, used_only);
    ASSERT_EQ(used.has_value(), full.has_value()) << name;
    if (!full) {
      EXPECT_EQ(used.error().display(), full.error().display()) << name;
      ++failures;
      continue;
    }
    for (const model::Slide& slide : full->slides) {
      const auto a = style::resolve_layout_and_master(*used, slide.partPath, std::nullopt);
      const auto b = style::resolve_layout_and_master(*full, slide.partPath, std::nullopt);
      ASSERT_TRUE(a.layout && b.layout && a.master && b.master) << name;
      EXPECT_EQ(*a.layout, *b.layout) << name;
      EXPECT_EQ(*a.master, *b.master) << name;
      EXPECT_EQ(package::resolve_slide_chain(*used, slide.partPath, std::nullopt),
                package::resolve_slide_chain(*full, slide.partPath, std::nullopt))
          << name;
    }
    left += restore_left_out(used->layouts, full->layouts, name);
    left += restore_left_out(used->masters, full->masters, name);
    for (std::size_t i = 0; i < std::min(used->themes.size(), full->themes.size()); ++i)
      if (used->themes[i] == without_formats(full->themes[i])) used->themes[i] = full->themes[i];
    left += restore_left_out(used->themes, full->themes, name);
    EXPECT_EQ(*used, *full) << name;
  }
  EXPECT_GT(left, samples) << "the sample decks hold unused layouts";
  EXPECT_EQ(failures, 8u) << "the hostile decks that fail";
}

// The bounds of what the shape-tree reader counts hold for every slide,
// layout and master of the sample decks, and for groups and connectors.
TEST(PackageLoader, ShapeTreeBoundsHoldTheReadersCounts) {
  std::size_t parts = 0;
  for (const auto& [name, bytes] : corpus_decks()) {
    const auto pkg = load_pptx_package(bytes, {});
    ASSERT_TRUE(pkg) << name;
    std::vector<std::string> names;
    for (const model::Slide& slide : pkg->slides) names.push_back(slide.partPath);
    for (const model::SlideLayout& layout : pkg->layouts) names.push_back(layout.partPath);
    for (const model::SlideMaster& master : pkg->masters) names.push_back(master.partPath);
    for (const std::string& part_name : names) {
      const velmora::opc::PackagePart& part = *package::find_package_part(pkg->source->sourceParts, part_name);
      const auto content = package::read_package_part(part, pkg->source->archive);
      ASSERT_TRUE(content) << name;
      const ParseLimits limits;
      ParseBudget bounded(limits), counted(limits);
      const auto bound = package::read_shape_tree_bound(content->bytes(), part.name, bounded);
      const auto root = xml::parse_xml_part(content->bytes(), part.name, counted);
      ASSERT_TRUE(bound && root) << name << " " << part.name;
      EXPECT_EQ(bounded.xml_events, counted.xml_events);
      const auto tree = content::read_shape_tree_part(root->children, {}, part.name, counted);
      ASSERT_TRUE(tree) << name << " " << part.name;
      EXPECT_GE(bound->shapes, counted.shapes) << name << " " << part.name;
      EXPECT_GE(bound->paragraphs, counted.paragraphs) << name << " " << part.name;
      EXPECT_GE(bound->runs, counted.runs) << name << " " << part.name;
      EXPECT_GE(bound->groupNesting, group_nesting(tree->shapes)) << name << " " << part.name;
      EXPECT_EQ(bound->connectors, xml::has_descendant_with_local_name(*root, "cxnSp")) << name << " " << part.name;
      ++parts;
    }
  }
  EXPECT_GT(parts, 350u);
}

TEST(PackageLoader, EverySampleDeckLoads) {
  const std::filesystem::path dir = std::filesystem::path(VELMORA_SHARED_DIR) / "corpus" / "pptx";
  int decks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".pptx") continue;
    ++decks;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto pkg = load_pptx_package(bytes, {});
    ASSERT_TRUE(pkg) << entry.path().filename() << ": " << pkg.error().display();
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(pkg->slides.size(), pkg->presentation.slides.size()) << name;
    EXPECT_FALSE(pkg->masters.empty()) << name;
    EXPECT_FALSE(pkg->layouts.empty()) << name;
    EXPECT_FALSE(pkg->themes.empty()) << name;
    EXPECT_TRUE(pkg->relationships.contains("")) << name;
    for (const auto& s : pkg->slides) {
      ASSERT_TRUE(s.layoutPartPath) << name;
      bool found = false;
      for (const auto& l : pkg->layouts) found = found || l.partPath == *s.layoutPartPath;
      EXPECT_TRUE(found) << name << " " << *s.layoutPartPath;
    }
    std::size_t media = 0;
    for (const auto& p : pkg->source->sourceParts) media += p.name.starts_with("ppt/media/");
    EXPECT_EQ(pkg->media.size(), media) << name;
  }
  EXPECT_GT(decks, 50);
}

}  // namespace

#pragma once
// A small deck for the package writer tests, described both as its parts and
// as the package model the loader would read from them: three slides
// (slide1, slide2, slide7), one layout, a notes slide and a picture only
// slide2 uses, a picture slides 1 and 2 share, a section list and a custom
// show.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "fixture.hpp"
#include "opc/zip_reader.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/writer/bookkeeping.hpp"
#include "pptx/writer/package_writer.hpp"

namespace velmora::test {

inline constexpr std::string_view kOfficeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string rels_xml(std::initializer_list<std::array<std::string_view, 3>> list) {
  std::string out = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  for (const auto& [id, type, target] : list)
    out += "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kOfficeRels) + "/" + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
  return out + "</Relationships>";
}

inline std::string slide_xml(std::string_view extra_shape = "") {
  return R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
         R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree>)"
         R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)" +
         std::string(extra_shape) + "</p:spTree></p:cSld></p:sld>";
}

struct WriterDeck : SourceFixture {
  WriterDeck() {
    add("[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="png" ContentType="image/png"/>)"
        R"(<Override PartName="/ppt/presentation.xml" ContentType="pres"/>)"
        R"(<Override PartName="/ppt/slides/slide1.xml" ContentType="sld"/>)"
        R"(<Override PartName="/ppt/slides/slide2.xml" ContentType="sld"/>)"
        R"(<Override PartName="/ppt/slides/slide7.xml" ContentType="sld"/>)"
        R"(<Override PartName="/ppt/notesSlides/notesSlide2.xml" ContentType="notes"/></Types>)");
    add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
    add("ppt/presentation.xml",
        R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>)"
        R"(<p:notesMasterIdLst><p:notesMasterId r:id="rId5"/></p:notesMasterIdLst>)"
        R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="300" r:id="rId3" extra="kept"/>)"
        R"(<p:sldId id="257" r:id="rId4"/></p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/>)"
        R"(<p:custShowLst><p:custShow name="S" id="0"><p:sldLst><p:sld r:id="rId3"/><p:sld r:id="rId4"/>)"
        R"(</p:sldLst></p:custShow></p:custShowLst><p:extLst><p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}">)"
        R"(<p14:sectionLst xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main"><p14:section name="A">)"
        R"(<p14:sldIdLst><p14:sldId id="256"/><p14:sldId id="300"/></p14:sldIdLst></p14:section>)"
        R"(<p14:section name="B"><p14:sldIdLst><p14:sldId id="257"/></p14:sldIdLst></p14:section>)"
        R"(</p14:sectionLst></p:ext></p:extLst></p:presentation>)");
    add("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                     {"rId2", "slide", "slides/slide1.xml"},
                                                     {"rId3", "slide", "slides/slide2.xml"},
                                                     {"rId4", "slide", "slides/slide7.xml"},
                                                     {"rId5", "notesMaster", "notesMasters/notesMaster1.xml"}}));
    add("ppt/slideMasters/slideMaster1.xml", "<master/>");
    add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
        rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}}));
    add("ppt/slideLayouts/slideLayout1.xml", "<layout/>");
    add("ppt/notesMasters/notesMaster1.xml", "<notesMaster/>");
    add("ppt/slides/slide1.xml", slide_xml());
    add("ppt/slides/_rels/slide1.xml.rels", rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"rId2", "image", "../media/image2.png"}}));
    add("ppt/slides/slide2.xml", slide_xml());
    add("ppt/slides/_rels/slide2.xml.rels", rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                                      {"rId2", "image", "../media/image1.png"},
                                                      {"rId3", "image", "../media/image2.png"},
                                                      {"rId4", "notesSlide", "../notesSlides/notesSlide2.xml"}}));
    add("ppt/slides/slide7.xml", slide_xml());
    add("ppt/notesSlides/notesSlide2.xml",
        R"(<p:notes xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
        R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree>)"
        R"(<p:sp><p:nvSpPr><p:cNvPr id="3" name="Notes"/><p:cNvSpPr/><p:nvPr><p:ph type="body" idx="1"/></p:nvPr>)"
        R"(</p:nvSpPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>old</a:t></a:r></a:p></p:txBody></p:sp>)"
        R"(</p:spTree></p:cSld></p:notes>)");
    add("ppt/notesSlides/_rels/notesSlide2.xml.rels", rels_xml({{"rId1", "slide", "../slides/slide2.xml"}}));
    add("ppt/media/image1.png", "PNG1");
    add("ppt/media/image2.png", "PNG2");

    // The model the loader reads from these parts.
    package.presentation.partPath = "ppt/presentation.xml";
    package.presentation.slides = {{256, "rId2", "ppt/slides/slide1.xml"},
                                   {300, "rId3", "ppt/slides/slide2.xml"},
                                   {257, "rId4", "ppt/slides/slide7.xml"}};
    package.layouts.resize(1);
    package.layouts[0].partPath = "ppt/slideLayouts/slideLayout1.xml";
    for (const opc::PackagePart& part : parts) {
      auto owner = pptx::package::relationship_source_path(part.name);
      if (!owner) continue;
      auto& list = package.relationships[*owner];
      const auto root = parse_text(std::string_view(reinterpret_cast<const char*>(part.data.data()), part.data.size()));
      for (const auto& child : root.children) {
        const auto* e = child.element();
        pptx::model::Relationship r;
        r.id = *pptx::xml::attribute(*e, "Id");
        r.relationshipType = *pptx::xml::attribute(*e, "Type");
        r.target = *pptx::xml::attribute(*e, "Target");
        r.resolvedTarget = *pptx::package::resolve_target_path(*owner, r.target);
        list.push_back(r);
      }
    }
  }
};

// The parts of an archive by name, with their contents as text.
inline std::map<std::string, std::string> archive_texts(const std::vector<std::uint8_t>& zip) {
  std::map<std::string, std::string> out;
  auto parts = opc::read_zip_parts(zip, [](std::string_view n, std::string& key) {
    key.assign(n);
    return true;
  });
  EXPECT_TRUE(parts);
  if (parts)
    for (const auto& part : *parts) out[part.name] = std::string(part.data.begin(), part.data.end());
  return out;
}

inline std::string without_prologue(std::string text) {
  constexpr std::string_view kPrologue = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  return text.starts_with(kPrologue) ? text.substr(kPrologue.size()) : text;
}

}  // namespace velmora::test

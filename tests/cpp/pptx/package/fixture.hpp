#pragma once
// A small PPTX package built in memory: one slide, one layout, one master and
// one theme, with every part replaceable or removable before building.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../../opc/zip_fixture.hpp"

namespace velmora::testing {

inline const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
inline const std::string kOfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline const std::string kPNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline const std::string kANs = "http://schemas.openxmlformats.org/drawingml/2006/main";

struct Rel {
  std::string id, type, target;
  bool external = false;
};

inline std::string rels_xml(const std::vector<Rel>& rels) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"" + kRelsNs + "\">";
  for (const auto& r : rels) {
    s += "<Relationship Id=\"" + r.id + "\" Type=\"" +
         (r.type.find(':') == std::string::npos ? kOfficeRel + r.type : r.type) + "\" Target=\"" + r.target + "\"" +
         (r.external ? " TargetMode=\"External\"" : "") + "/>";
  }
  return s + "</Relationships>";
}

inline std::string pml(const std::string& root, const std::string& attrs, const std::string& body) {
  return "<p:" + root + " xmlns:a=\"" + kANs + "\" xmlns:r=\"" + kOfficeRel.substr(0, kOfficeRel.size() - 1) +
         "\" xmlns:p=\"" + kPNs + "\"" + attrs + ">" + body + "</p:" + root + ">";
}

inline const std::string kEmptyTree =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/></p:spTree></p:cSld>";

class DeckFixture {
 public:
  DeckFixture() {
    parts_["[Content_Types].xml"] =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
    parts_["_rels/.rels"] = rels_xml({{"rId1", "officeDocument", "ppt/presentation.xml"}});
    parts_["ppt/presentation.xml"] =
        pml("presentation", "",
            "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
            "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
            "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>");
    parts_["ppt/_rels/presentation.xml.rels"] = rels_xml({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                          {"rId2", "slide", "slides/slide1.xml"},
                                                          {"rId3", "theme", "theme/theme1.xml"}});
    parts_["ppt/slides/slide1.xml"] = pml("sld", "", kEmptyTree);
    parts_["ppt/slides/_rels/slide1.xml.rels"] =
        rels_xml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}});
    parts_["ppt/slideLayouts/slideLayout1.xml"] = pml("sldLayout", " type=\"title\"", kEmptyTree);
    parts_["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        rels_xml({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}});
    parts_["ppt/slideMasters/slideMaster1.xml"] =
        pml("sldMaster", "",
            kEmptyTree +
                "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
                "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" "
                "folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
                "</p:sldLayoutIdLst>");
    parts_["ppt/slideMasters/_rels/slideMaster1.xml.rels"] = rels_xml(
        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "theme", "../theme/theme1.xml"}});
    parts_["ppt/theme/theme1.xml"] =
        "<a:theme xmlns:a=\"" + kANs +
        "\" name=\"Test Theme\"><a:themeElements><a:clrScheme name=\"c\">"
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"1F1F1F\"/></a:dk1><a:lt1><a:sysClr val=\"window\"/></a:lt1>"
        "<a:accent1><a:srgbClr val=\"abc\"/></a:accent1><a:accent2><a:schemeClr val=\"bg1\"/></a:accent2>"
        "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Aptos Display\"/><a:ea typeface=\"\"/>"
        "<a:font script=\"Jpan\" typeface=\"A\"/><a:font script=\"Hang\" typeface=\"B\"/><a:font script=\"Jpan\" "
        "typeface=\"C\"/></a:majorFont></a:fontScheme></a:themeElements></a:theme>";
  }

  DeckFixture& set(const std::string& name, std::string content) {
    parts_[name] = std::move(content);
    order_.push_back(name);
    return *this;
  }
  // A part written without compression, as pictures usually are.
  DeckFixture& set_stored(const std::string& name, std::string content) {
    stored_.push_back(name);
    return set(name, std::move(content));
  }
  DeckFixture& remove(const std::string& name) {
    parts_.erase(name);
    return *this;
  }
  std::string& at(const std::string& name) { return parts_.at(name); }

  // Parts in name order, then the ones set later in the order they were set.
  std::vector<std::uint8_t> build() const {
    ZipFixture zip;
    std::vector<std::string> names;
    for (const auto& [name, _] : parts_)
      if (std::find(order_.begin(), order_.end(), name) == order_.end()) names.push_back(name);
    for (const auto& name : order_)
      if (parts_.contains(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    for (const auto& name : names)
      zip.add(name, parts_.at(name), std::find(stored_.begin(), stored_.end(), name) == stored_.end());
    return zip.build();
  }

  std::uint64_t xml_bytes() const {
    std::uint64_t n = 0;
    for (const auto& [name, content] : parts_)
      if (name.ends_with(".xml") || name.ends_with(".rels")) n += content.size();
    return n;
  }

 private:
  std::map<std::string, std::string> parts_;
  std::vector<std::string> order_;
  std::vector<std::string> stored_;
};

}  // namespace velmora::testing

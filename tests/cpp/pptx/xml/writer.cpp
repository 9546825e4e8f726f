#include "pptx/xml/writer.hpp"

#include <gtest/gtest.h>

#include "pptx/base/limits.hpp"
#include "pptx/xml/parser.hpp"

namespace {

using namespace velmora::pptx::xml;
using velmora::pptx::ParseBudget;
using velmora::pptx::ParseLimits;

XmlElement parse_for_writing(std::string_view xml) {
  ParseLimits limits;
  ParseBudget budget(limits);
  auto r = parse_xml_part(xml, "test.xml", budget);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : XmlElement{};
}

TEST(XmlWriter, EscapesTextAndAttributesDifferently) {
  EXPECT_EQ(to_xml_fragment(with_text(XmlElement("a:t"), "< & >")), "<a:t>&lt; &amp; &gt;</a:t>");
  std::string special = "\"\t\n\r'";
  EXPECT_EQ(to_xml_fragment(with_text(with_attribute(XmlElement("x"), "v", special), special)),
            "<x v=\"&quot;&#x9;&#xA;&#xD;'\">\"\t\n&#xD;'</x>");
}

TEST(XmlWriter, AttributesSortedNoAddedSpaceEmptyElementsSelfClose) {
  XmlElement e("r");
  e = with_attribute(with_attribute(std::move(e), "b", "1"), "a", "2");
  EXPECT_EQ(to_xml_fragment(e), "<r a=\"2\" b=\"1\"/>");
  EXPECT_EQ(to_xml_fragment(with_text(XmlElement("r"), "")), "<r></r>");
}

TEST(XmlWriter, DocumentHasTheFixedDeclarationAndOneCrLf) {
  std::string doc = to_xml_document(XmlElement("p:sld"));
  EXPECT_EQ(doc, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<p:sld/>");
  EXPECT_EQ(kXmlDeclaration.size(), 55u);
}

TEST(XmlWriter, ParseThenWriteShowsWhatASavedPartKeeps) {
  std::string src =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- note --><a z=\"1\" b=\"x&#9;y\">\r\n"
      "  <t><![CDATA[1 < 2]]>&#65;&amp;</t><e></e><?pi x?></a>";
  EXPECT_EQ(to_xml_document(parse_for_writing(src)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<a b=\"x&#x9;y\" z=\"1\">&#xD;\n  <t>1 &lt; 2A&amp;</t><e/></a>");
}

TEST(XmlWriter, DocumentBytesAreTheDocumentTextInABufferOfItsSize) {
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string sources[] = {
      "<p:sld/>",
      "<a z=\"1\" b=\"x&#9;y&quot;&lt;\">\r\n  <t>1 &lt; 2 &amp; 3 &gt; 2\r</t><e></e><f g=\"\"/></a>",
      "<r>" + std::string(5000, 'x') + "<s a=\"" + repeated("&amp;&#xA;", 300) + "\"/></r>",
  };
  for (const std::string& src : sources) {
    const XmlElement root = parse_for_writing(src);
    const std::string text = to_xml_document(root);
    const std::vector<std::uint8_t> bytes = to_xml_document_bytes(root);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << src;
    EXPECT_EQ(bytes.capacity(), bytes.size()) << src;
  }
}

TEST(XmlAlternateContent, ChoosesTheFirstUnderstoodChoiceElseTheFirstFallback) {
  const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
  const std::string p = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
  const std::string other = "xmlns:a=\"http://example.com/other\"";
  const std::pair<std::string, std::optional<std::size_t>> cases[] = {
      // the Choice's own binding decides, even against the outer one
      {"<mc:AlternateContent " + a + "> <mc:Choice Requires=\"a\" " + other +
           "/> <mc:Fallback/> </mc:AlternateContent>",
       3},
      {"<mc:AlternateContent " + a + "><mc:Choice Requires=\"a\"/><mc:Fallback/></mc:AlternateContent>", 0},
      {"<mc:AlternateContent><mc:Choice Requires=\" a  p \" " + a + " " + p + "/></mc:AlternateContent>", 0},
      {"<mc:AlternateContent " + a + "><mc:Choice Requires=\"a x\"/><mc:Fallback/></mc:AlternateContent>", 1},
      {"<mc:AlternateContent " + a + "><mc:Choice Requires=\" \"/><mc:Fallback/></mc:AlternateContent>", 1},
      {"<mc:AlternateContent " + a + "><mc:Choice/><mc:Fallback/></mc:AlternateContent>", 1},
      {"<mc:AlternateContent " + a + "><mc:Fallback/>\n<mc:Choice Requires=\"a\"/></mc:AlternateContent>", 2},
      {"<mc:AlternateContent><mc:Choice Requires=\"x\"/><mc:Fallback n=\"1\"/><mc:Fallback/></mc:AlternateContent>", 1},
      {"<mc:AlternateContent><mc:Choice Requires=\"a\"/></mc:AlternateContent>", std::nullopt},
  };
  for (const auto& [xml, expected] : cases)
    EXPECT_EQ(select_alternate_content(parse_for_writing(xml)), expected) << xml;

  // A binding on the part's root does not count.
  XmlElement root = parse_for_writing(
      "<p:sld " + a + "><mc:AlternateContent><mc:Choice Requires=\"a\"/></mc:AlternateContent></p:sld>");
  EXPECT_EQ(select_alternate_content(*root.children[0].element()), std::nullopt);
}

}  // namespace

#include <gtest/gtest.h>

#include "pptx/xml/parser.hpp"

namespace {

using velmora::pptx::ParseBudget;
using velmora::pptx::ParseLimits;
using velmora::pptx::xml::kNoNamespace;
using velmora::pptx::xml::kNoNode;
using velmora::pptx::xml::parse_xml_document;
using velmora::pptx::xml::XmlDocument;
using velmora::pptx::xml::XmlNodeKind;

std::expected<XmlDocument, velmora::pptx::PackageError> parse_document(std::string_view xml,
                                                                       std::uint32_t max_nodes = 100) {
  ParseLimits limits;
  ParseBudget budget(limits);
  return parse_xml_document(xml, "doc.svg", budget, max_nodes);
}

TEST(XmlDocument, NodesComeInDocumentOrderWithParentsAndSiblings) {
  auto doc = parse_document("<?pi x?><r><!--c--><a/>t&amp;u<![CDATA[v]]><b><?q?></b></r>");
  ASSERT_TRUE(doc) << doc.error().display();
  // document, pi, r, comment, a, text, b, pi
  ASSERT_EQ(doc->nodes.size(), 8u);
  const XmlNodeKind kinds[] = {XmlNodeKind::document, XmlNodeKind::instruction, XmlNodeKind::element,
                               XmlNodeKind::comment,  XmlNodeKind::element,     XmlNodeKind::text,
                               XmlNodeKind::element,  XmlNodeKind::instruction};
  const std::uint32_t parents[] = {kNoNode, 0, 0, 2, 2, 2, 2, 6};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(doc->nodes[i].kind, kinds[i]) << i;
    EXPECT_EQ(doc->nodes[i].parent, parents[i]) << i;
  }
  EXPECT_EQ(doc->root_element, 2u);
  EXPECT_EQ(doc->nodes[5].name, "t&uv");  // adjacent character data is one node
  EXPECT_EQ(doc->nodes[2].first_child, 3u);
  EXPECT_EQ(doc->nodes[3].next_sibling, 4u);
  EXPECT_EQ(doc->nodes[6].next_sibling, kNoNode);
}

TEST(XmlDocument, AttributesKeepDocumentOrderAndPrefixesResolve) {
  auto doc = parse_document(
      "<s:svg xmlns:s='urn:s' xmlns:x='urn:x' z='1' x:href='#a' a='2'><g xmlns='urn:d' xml:space='p'/></s:svg>");
  ASSERT_TRUE(doc) << doc.error().display();
  const auto& root = doc->nodes[doc->root_element];
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(doc->uri(root.ns), "urn:s");
  ASSERT_EQ(root.attribute_count, 3u);
  const auto* a = doc->attributes_begin(doc->root_element);
  EXPECT_EQ(a[0].local, "z");
  EXPECT_EQ(a[0].ns, kNoNamespace);
  EXPECT_EQ(a[1].local, "href");
  EXPECT_EQ(doc->uri(a[1].ns), "urn:x");
  EXPECT_EQ(a[2].local, "a");
  const auto& g = doc->nodes[root.first_child];
  EXPECT_EQ(doc->uri(g.ns), "urn:d");
  EXPECT_EQ(doc->uri(doc->attributes_begin(root.first_child)->ns), "http://www.w3.org/XML/1998/namespace");
}

TEST(XmlDocument, RefusesWhatTheSettingsForbid) {
  for (std::string_view bad :
       {"<!DOCTYPE r><r/>", "<r>&ent;</r>", "<p:r/>", "<r p:a='1'/>", "<r><a></r>", "<r a='1' a='2'/>", "<r/><r/>"})
    EXPECT_FALSE(parse_document(bad)) << bad;
  EXPECT_TRUE(parse_document("<r><a/><a/></r>", 3));
  EXPECT_FALSE(parse_document("<r><a/><a/><a/></r>", 3));
}

TEST(XmlDocument, RefusesQualifiedNamesThatAreMalformedOrSpellOneNameTwice) {
  for (std::string_view bad : {
           "<:r/>",                                         // empty prefix
           "<r x='1' :x='2'/>",                             // reads as x twice
           "<r xmlns:a='u' a:b:c='1'/>",                    // two colons
           "<r xmlns:='u'/>",                               // empty declared prefix
           "<r xmlns:a='u' xmlns:b='u' a:x='1' b:x='2'/>",  // one namespace, two prefixes
       })
    EXPECT_FALSE(parse_document(bad)) << bad;
  for (std::string_view good : {"<r xmlns:a='u' xmlns:b='v' a:x='1' b:x='2' x='3'/>", "<r xmlns:a='u' a:x='1'/>"})
    EXPECT_TRUE(parse_document(good)) << good;
}

}  // namespace

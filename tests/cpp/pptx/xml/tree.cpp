#include "pptx/xml/tree.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "heap_count.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"

namespace {

using namespace velmora::pptx::xml;
using velmora::pptx::ParseBudget;
using velmora::pptx::ParseLimits;

XmlElement parse_tree(std::string_view xml, ParseLimits limits = {}) {
  ParseBudget budget(limits);
  auto r = parse_xml_part(xml, "test.xml", budget);
  EXPECT_TRUE(r) << r.error().display();
  return r ? std::move(*r) : XmlElement{};
}

TEST(XmlTree, LocalNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"p:sp", "sp"}, {"sp", "sp"}, {"a:b:c", "c"}, {"a:", ""}};
  for (auto [name, local] : cases) EXPECT_EQ(local_name(name), local) << name;
  // The matcher agrees with the local name, whatever either side holds.
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"p:sp", "sp"}, {"sp", "sp"}, {"xsp", "sp"}, {"p:xsp", "sp"}, {"a:b:c", "c"}, {"a:b:c", "b:c"},
      {"a:b", "a:b"}, {"a:", ""},   {"ab", ""},    {"", ""},        {"sp", "p:sp"}, {"p:sp", "p"}};
  for (auto [name, local] : pairs) EXPECT_EQ(has_local_name(name, local), local_name(name) == local) << name;
}

TEST(XmlTree, ChildAndAttributeLookups) {
  XmlElement e = parse_tree("<p:x id=\"plain\" r:id=\"rel\">text<a:t/><p:spTree/><p:SPTREE/></p:x>");
  ASSERT_NE(child_by_local_name(e, "t"), nullptr);
  EXPECT_EQ(child_by_local_name(e, "t")->name, "a:t");
  EXPECT_EQ(child_by_local_name(e, "spTree")->name, "p:spTree");
  EXPECT_EQ(child_by_local_name(e, "sptree"), nullptr);
  EXPECT_EQ(*attribute(e, "r:id"), "rel");
  EXPECT_EQ(attribute(e, "x:id"), nullptr);
  EXPECT_EQ(*attribute_by_local_name(e, "id"), "plain");  // "id" sorts before "r:id"

  XmlElement only_prefixed = parse_tree("<x r:id=\"rel\"/>");
  EXPECT_EQ(*attribute_by_local_name(only_prefixed, "id"), "rel");
}

TEST(XmlTree, DescendantsInDocumentOrderWithNestedMatches) {
  XmlElement e = parse_tree("<r><a:p n=\"1\"><b/><p n=\"2\"/></a:p>t<c><p n=\"3\"/></c></r>");
  std::vector<std::string> order;
  for (const XmlElement* p : descendants_by_local_name_owned(e, "p")) order.emplace_back(*attribute(*p, "n"));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(has_descendant_with_local_name(e, "b"));
  EXPECT_FALSE(has_descendant_with_local_name(e, "r"));
}

TEST(XmlTree, ParagraphText) {
  XmlElement p = parse_tree(
      "<a:p><a:pPr/><a:r><a:rPr/><a:t>one</a:t></a:r><a:br/><a:fld id=\"f\"><a:t>2</a:t></a:fld>"
      "<a:endParaRPr/></a:p>");
  EXPECT_EQ(collect_run_texts(p.children), "one\n2");
  EXPECT_EQ(collect_run_texts(parse_tree("<a:p><a:pPr/></a:p>").children), "");
  EXPECT_EQ(collect_run_texts_in(p.children, "r"), "one");
  EXPECT_EQ(element_text_owned(parse_tree("<a>x<b>y</b>z</a>")), "xyz");
}

TEST(XmlTree, EqualityIgnoresSourceAttributeOrderButNotWhiteSpaceText) {
  auto nodes = [&](std::string_view xml) {
    std::vector<XmlNode> v;
    v.emplace_back(parse_tree(xml));
    return v;
  };
  EXPECT_TRUE(xml_nodes_eq(nodes("<a x=\"1\" y=\"2\"><b/></a>"), nodes("<a y=\"2\" x=\"1\"><b></b></a>")));
  EXPECT_FALSE(xml_nodes_eq(nodes("<a><b/></a>"), nodes("<a> <b/></a>")));
  EXPECT_FALSE(xml_nodes_eq(nodes("<a><b/></a>"), nodes("<a><b c=\"\"/></a>")));
  std::vector<XmlNode> text, element;
  text.emplace_back(std::string("b"));
  element.emplace_back(XmlElement("b"));
  EXPECT_FALSE(xml_nodes_eq(text, element));
}

TEST(XmlTree, BuildersReplaceAttributesAndAppendText) {
  XmlElement e = with_text(with_attribute(with_attribute(XmlElement("a:t"), "b", "1"), "a", "2"), "hi");
  set_attribute(e, "b", "3");
  set_attribute_owned(e, "xmlns:a", "urn:x");
  std::vector<std::string> keys;
  for (const auto& [k, v] : e.attributes) keys.push_back(k + "=" + v);
  EXPECT_EQ(keys, (std::vector<std::string>{"a=2", "b=3", "xmlns:a=urn:x"}));
  EXPECT_EQ(*e.children.back().text(), "hi");
}

TEST(XmlTree, AttributeListStaysSortedThroughEdits) {
  auto listed = [](const XmlAttributes& a) {
    std::string out;
    for (const auto& [k, v] : a) out += k + "=" + v + ";";
    return out;
  };
  XmlAttributes a;
  for (std::string_view name : {"m", "c", "x", "a", "k", "b", "z"}) a.insert(std::string(name), std::string(name));
  EXPECT_FALSE(a.insert("k", "no", false));
  EXPECT_TRUE(a.insert("k", "K"));
  EXPECT_EQ(listed(a), "a=a;b=b;c=c;k=K;m=m;x=x;z=z;");
  const XmlAttributes copy = a;
  EXPECT_EQ(a.erase("c"), "c");
  EXPECT_EQ(a.erase("c"), std::nullopt);
  EXPECT_EQ(listed(a), "a=a;b=b;k=K;m=m;x=x;z=z;");
  EXPECT_FALSE(a == copy);
  EXPECT_EQ(listed(copy), "a=a;b=b;c=c;k=K;m=m;x=x;z=z;");
  for (std::string_view name : {"a", "b", "k", "m", "x", "z"}) a.erase(name);
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(a == XmlAttributes());
  EXPECT_EQ(a.find("a"), nullptr);
}

// Names and values on both sides of the fifteen bytes held in place, parsed
// and then edited: inserts and removals in the middle, a replacement, and
// values copied from the element's own attributes while the list grows.
TEST(XmlTree, AttributeTextsOfEveryLengthSurviveEdits) {
  const std::string edge(15, 'e'), past(16, 'p'), long_value(60, 'v');
  XmlElement e = parse_tree("<x b=\"" + edge + "\" " + past + "=\"" + long_value + "\" m=\"" + past + "\"/>");
  EXPECT_EQ(*attribute(e, "b"), edge);
  EXPECT_EQ(*attribute(e, past), long_value);
  set_attribute(e, "a", *attribute(e, past));  // grows the list, which holds the value copied
  set_attribute(e, "c", *attribute(e, "m"));
  set_attribute(e, "m", *attribute(e, "b"));
  EXPECT_EQ(remove_attribute(e, "b"), edge);
  set_attribute(e, "d" + past, std::string(16, 'd'));
  EXPECT_EQ(to_xml_fragment(e), "<x a=\"" + long_value + "\" c=\"" + past + "\" d" + past + "=\"" +
                                    std::string(16, 'd') + "\" m=\"" + edge + "\" " + past + "=\"" + long_value +
                                    "\"/>");
  XmlAttributes copy = e.attributes;
  EXPECT_TRUE(copy == e.attributes);
  EXPECT_EQ(copy.erase(past), long_value);
  EXPECT_FALSE(copy == e.attributes);
  EXPECT_EQ(*e.attributes.find(past), long_value);
}

// A parsed part's attribute texts, long ones too, are carved from the part's
// arena: the number of heap blocks does not grow with the number of
// attributes.
TEST(XmlTree, ParsedAttributeTextsTakeNoHeapBlockEach) {
  auto allocations = [](int elements) {
    std::string xml = "<r>";
    for (int i = 0; i < elements; ++i)
      xml +=
          "<e name=\"a value well past fifteen bytes " + std::to_string(i) + "\" xmlns:long=\"urn:a:long:namespace\"/>";
    xml += "</r>";
    return velmora::testing::heap_use([&] { parse_tree(xml); }).allocations;
  };
  const std::size_t few = allocations(10), many = allocations(1000);
  // The arena's chunks double up to a bound, so a hundred times the
  // attributes costs a few more chunks, not a block per attribute.
  EXPECT_LT(many, few + 60);
}

TEST(XmlTree, ReferenceViewIsBoundedInDepthAndCount) {
  std::string xml;
  for (int i = 0; i < 300; ++i) xml += "<e>";
  for (int i = 0; i < 300; ++i) xml += "</e>";
  ParseLimits deep;
  deep.max_xml_depth = 1000;
  XmlElement root = parse_tree(xml, deep);
  std::size_t remaining = 500000;
  auto view = collect_element_tree_refs(root, 7, remaining, 0);
  int levels = 0;
  for (const auto* n = &view.root(); !n->children.empty(); n = &n->children[0]) {
    EXPECT_EQ(n->context, 7);
    ++levels;
  }
  EXPECT_EQ(levels, 256);

  XmlElement wide = parse_tree("<r><a>t<x/>u<y/></a>v<b/><c/></r>");
  std::size_t four = 4;  // a, x, y, b: the shared count runs out before c
  auto tree = collect_element_tree_refs(wide, 0, four, 0);
  const auto& cut = tree.root();
  ASSERT_EQ(cut.children.size(), 2u);
  EXPECT_EQ(cut.children[0].children.size(), 2u);
  EXPECT_EQ(cut.children[0].children[1].element->name, "y");
  EXPECT_EQ(cut.children[1].element->name, "b");
  EXPECT_TRUE(cut.children[1].children.empty());
}

// The names and texts of a child list in order, "<name>" for elements.
std::string listed(const XmlNodeList& nodes) {
  std::string out;
  for (const XmlNode& n : nodes) out += n.text() ? *n.text() + ";" : "<" + n.element()->name + ">;";
  return out;
}

TEST(XmlTree, ChildListEditsKeepOrderAndCopiesStayApart) {
  // Names and texts on both sides of the fifteen bytes held in place.
  const std::string long_name = "p:abcdefghijklmn", edge_name = "p:abcdefghijklm";
  const std::string long_text(40, 'x');
  XmlElement root = parse_tree("<r><a>one</a><" + edge_name + "/>two<" + long_name + "><b/></" + long_name + "></r>");
  XmlNodeList& kids = root.children;
  EXPECT_EQ(listed(kids), "<a>;<" + edge_name + ">;two;<" + long_name + ">;");
  kids.insert(kids.begin(), XmlNode(long_text));
  kids.emplace(kids.begin() + 2, XmlElement("mid"));
  kids.push_back(XmlNode(XmlElement("end")));
  EXPECT_EQ(listed(kids), long_text + ";<a>;<mid>;<" + edge_name + ">;two;<" + long_name + ">;<end>;");
  const XmlElement copy = root;
  EXPECT_EQ(kids.erase_if([](const XmlNode& n) { return n.is_text(); }), 2u);
  kids.erase(kids.begin() + 1, kids.begin() + 3);
  EXPECT_EQ(listed(kids), "<a>;<" + long_name + ">;<end>;");
  EXPECT_EQ(element_text_owned(root), "one");
  // The copy was taken before the edits and shares nothing with the original.
  EXPECT_EQ(listed(copy.children), long_text + ";<a>;<mid>;<" + edge_name + ">;two;<" + long_name + ">;<end>;");
  EXPECT_EQ(copy.children[5].element()->children[0].element()->name, "b");
  EXPECT_EQ(element_text_owned(copy), long_text + "onetwo");
  XmlElement moved = std::move(root);
  EXPECT_EQ(listed(moved.children), "<a>;<" + long_name + ">;<end>;");
  EXPECT_FALSE(xml_nodes_eq(moved.children, copy.children));
  EXPECT_TRUE(xml_nodes_eq(XmlElement(copy).children, copy.children));
}

// A parsed tree's parts keep working once the tree is gone, whether taken
// out as they were, after edits that grow, shrink or rename them, or moved
// over an element they lie in, and nothing is left on the heap once they are
// gone too.
TEST(XmlTree, PartsTakenFromAParsedTreeOutliveItAndLeaveNothingBehind) {
  const std::string long_text = "Some text longer than fifteen bytes";
  const std::string xml =
      R"(<p:sp xmlns:a="urn:a" xmlns:p="urn:p"><p:nvSpPr><p:cNvPr id="2" name="A long shape name"/>)"
      R"(</p:nvSpPr><p:txBody><a:p><a:r><a:t>)" +
      long_text + R"(</a:t></a:r></a:p></p:txBody></p:sp>)";
  struct Case {
    std::string name;
    std::function<XmlElement(XmlElement&)> take;
    std::string kept;
  };
  const Case cases[] = {
      {"element moved out", [](XmlElement& root) { return std::move(*root.children[1].element()); },
       "<p:txBody><a:p><a:r><a:t>" + long_text + "</a:t></a:r></a:p></p:txBody>"},
      {"child list moved out",
       [](XmlElement& root) {
         XmlElement kept("kept");
         kept.children = std::move(root.children[0].element()->children);
         return kept;
       },
       R"(<kept><p:cNvPr id="2" name="A long shape name"/></kept>)"},
      {"text node moved out",
       [](XmlElement& root) {
         XmlElement kept("kept");
         XmlElement& t =
             *root.children[1].element()->children[0].element()->children[0].element()->children[0].element();
         kept.children.push_back(std::move(t.children[0]));
         return kept;
       },
       "<kept>" + long_text + "</kept>"},
      {"edited, then moved out",
       [](XmlElement& root) {
         XmlElement& c_nv_pr = *root.children[0].element()->children[0].element();
         set_attribute(c_nv_pr, "descr", "A description longer than fifteen bytes");
         set_attribute(c_nv_pr, "title", "t");
         remove_attribute(c_nv_pr, "id");
         c_nv_pr.children.push_back(XmlNode(XmlElement("a:extLst")));
         c_nv_pr.name = "p:cNvPrRenamedToSomethingLong";
         return std::move(c_nv_pr);
       },
       R"(<p:cNvPrRenamedToSomethingLong descr="A description longer than fifteen bytes" )"
       R"(name="A long shape name" title="t"><a:extLst/></p:cNvPrRenamedToSomethingLong>)"},
      {"copied", [](XmlElement& root) { return root; }, xml},
      {"descendant moved over its ancestor",
       [](XmlElement& root) {
         root = std::move(*root.children[1].element()->children[0].element());
         return std::move(root);
       },
       "<a:p><a:r><a:t>" + long_text + "</a:t></a:r></a:p>"},
  };
  for (const Case& c : cases) {
    const auto use = velmora::testing::heap_use([&] {
      std::optional<XmlElement> root = parse_tree(xml);
      XmlElement kept = c.take(*root);
      root.reset();
      EXPECT_EQ(to_xml_fragment(kept), c.kept) << c.name;
    });
    EXPECT_EQ(use.held, 0u) << c.name;
  }
}

TEST(XmlTree, NamesOfEveryLengthCompareAndRenameAlike) {
  for (std::size_t n : {0u, 1u, 14u, 15u, 16u, 100u}) {
    const std::string text(n, 'q');
    XmlName name(text);
    EXPECT_EQ(name, text);
    EXPECT_EQ(name.size(), n);
    XmlName copy = name;
    name = "p:" + text;  // renaming drops the old storage
    EXPECT_EQ(copy, text);
    EXPECT_EQ(name, "p:" + text);
    EXPECT_EQ(local_name(name), text);
    copy = std::move(name);
    EXPECT_EQ(copy, "p:" + text);
  }
}

}  // namespace

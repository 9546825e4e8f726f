#include "pptx/writer/helpers.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "pptx/xml/writer.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::test::parse_text;

TEST(NextShapeId, HighestReadableCnvPrIdPlusOne) {
  struct Case {
    const char* tree;
    std::uint64_t next;
  } cases[] = {
      {R"(<p:spTree><p:nvGrpSpPr><p:cNvPr id="1"/></p:nvGrpSpPr><p:sp><p:nvSpPr><p:cNvPr id="2"/></p:nvSpPr></p:sp>)"
       R"(<p:grpSp><p:sp><p:nvSpPr><p:cNvPr id="7"/></p:nvSpPr></p:sp></p:grpSp></p:spTree>)",
       8},
      {"<p:spTree><p:sp/></p:spTree>", 1},
      {R"(<t><cNvPr id="+5"/></t>)", 6},
      {R"(<t><x:cNvPr id="-5"/><cNvPr id="5a"/><cNvPr id="4294967296"/><cNvPr id=""/><cNvPr/></t>)", 1},
      {R"(<t><cNvPr id="4294967295"/></t>)", 4294967296ull},
      {R"(<cNvPr id="3"/>)", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(writer::next_shape_id(parse_text(c.tree)), c.next) << c.tree;
}

TEST(PlainDecimals, OptionalPlusDigitsOnlyNoOverflow) {
  EXPECT_EQ(writer::parse_plain_u32("+42"), 42u);
  EXPECT_EQ(writer::parse_plain_u32("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "-1", "1 ", " 1", "4294967296", "++1", "0x1"})
    EXPECT_FALSE(writer::parse_plain_u32(bad)) << bad;
  EXPECT_EQ(writer::parse_plain_u64("18446744073709551615"), UINT64_MAX);
  EXPECT_FALSE(writer::parse_plain_u64("18446744073709551616"));
}

TEST(KeySets, BuiltFromSlideReferences) {
  std::vector<velmora::pptx::model::SlideReference> slides{{256, "rId2", "ppt/slides/slide1.xml"},
                                                           {300, "rId3", "ppt/slides/slide2.xml"}};
  writer::TextSet ids, numbers, names;
  writer::collect_slide_relationship_ids(ids, slides);
  writer::collect_slide_id_texts(numbers, slides);
  writer::collect_rooted_part_names(names, slides, {"ppt/notesSlides/notesSlide1.xml", "ppt/slides/slide1.xml"});
  EXPECT_EQ(ids, (writer::TextSet{"rId2", "rId3"}));
  EXPECT_EQ(numbers, (writer::TextSet{"256", "300"}));
  EXPECT_EQ(names,
            (writer::TextSet{"/ppt/slides/slide1.xml", "/ppt/slides/slide2.xml", "/ppt/notesSlides/notesSlide1.xml"}));
}

TEST(Node, NamedElementWithAttributesAndChildren) {
  const auto element = writer::node("p:cm", {{"authorId", "3"}, {"idx", "1"}},
                                    {writer::node("p:pos", {{"x", "10"}, {"y", "a&b"}}), writer::node("p:text")});
  EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(element),
            R"(<p:cm authorId="3" idx="1"><p:pos x="10" y="a&amp;b"/><p:text/></p:cm>)");
  EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(writer::node("a:bodyPr")), "<a:bodyPr/>");
}

}  // namespace

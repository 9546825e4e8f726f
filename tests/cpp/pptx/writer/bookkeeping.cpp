#include "pptx/writer/bookkeeping.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::pptx::ParseBudget;
using velmora::pptx::ParseLimits;
using velmora::test::current_body;
using velmora::test::SourceFixture;

constexpr const char* kTypes = R"(<Types xmlns="urn:ct"><Default Extension="xml" ContentType="application/xml"/>)"
                               R"(<Override PartName="/ppt/slides/slide1.xml" ContentType="old"/></Types>)";
constexpr const char* kRels = "ppt/slides/_rels/slide1.xml.rels";

struct Bookkeeping : ::testing::Test {
  ParseLimits limits;
  ParseBudget budget{limits};
};

TEST_F(Bookkeeping, ContentTypeOverridesAreRetargetedAppendedAndRemoved) {
  SourceFixture fixture{{"[Content_Types].xml", kTypes}};
  writer::PartStaging staging(fixture.source());
  ASSERT_TRUE(writer::patch_content_types(staging, budget, "ppt/slides/slide1.xml", "new"));
  ASSERT_TRUE(writer::patch_content_types(staging, budget, "ppt/slides/slide2.xml", "two"));
  EXPECT_EQ(current_body(staging, "[Content_Types].xml"),
            R"(<Types xmlns="urn:ct"><Default ContentType="application/xml" Extension="xml"/>)"
            R"(<Override ContentType="new" PartName="/ppt/slides/slide1.xml"/>)"
            R"(<Override ContentType="two" PartName="/ppt/slides/slide2.xml"/></Types>)");
  ASSERT_TRUE(writer::remove_content_type_override(staging, budget, "ppt/slides/slide1.xml"));
  EXPECT_EQ(current_body(staging, "[Content_Types].xml"),
            R"(<Types xmlns="urn:ct"><Default ContentType="application/xml" Extension="xml"/>)"
            R"(<Override ContentType="two" PartName="/ppt/slides/slide2.xml"/></Types>)");
}

TEST_F(Bookkeeping, PrefixedContentTypeRootGivesPrefixedOverrides) {
  SourceFixture fixture{{"[Content_Types].xml", R"(<ct:Types xmlns:ct="urn:ct"/>)"}};
  writer::PartStaging staging(fixture.source());
  ASSERT_TRUE(writer::patch_content_types(staging, budget, "ppt/x.xml", "t"));
  EXPECT_EQ(current_body(staging, "[Content_Types].xml"),
            R"(<ct:Types xmlns:ct="urn:ct"><ct:Override ContentType="t" PartName="/ppt/x.xml"/></ct:Types>)");
}

TEST_F(Bookkeeping, MissingOrBrokenBookkeepingParts) {
  SourceFixture empty;
  writer::PartStaging staging(empty.source());
  auto missing = writer::patch_content_types(staging, budget, "ppt/x.xml", "t");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "missing required PPTX part [Content_Types].xml");
  EXPECT_TRUE(writer::remove_content_type_override(staging, budget, "ppt/x.xml"));
  EXPECT_TRUE(writer::remove_relationships_of_type(staging, budget, kRels, "t"));
  EXPECT_TRUE(staging.added().empty());

  SourceFixture broken{{kRels, "<Relationships>"}};
  writer::PartStaging broken_staging(broken.source());
  auto error = writer::patch_part_relationships(broken_staging, budget, kRels, "t", "x.xml");
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().kind, velmora::pptx::PackageErrorKind::MalformedXml);
  EXPECT_TRUE(broken_staging.rewrites().empty());
}

TEST_F(Bookkeeping, RelationshipIdsSkipGapsAndIgnoreOtherForms) {
  struct Case {
    const char* ids;
    const char* next;
  } cases[] = {
      {"", "rId1"},
      {"rId1 rId9 rIdx", "rId10"},
      {"rId2 rId7", "rId8"},
      {"rId+4 rId-9 rId rId+ rId18446744073709551616 RID50", "rId5"},
  };
  for (const auto& c : cases) {
    std::string xml = "<Relationships>";
    std::string ids = c.ids;
    for (std::size_t start = 0; start < ids.size();) {
      std::size_t end = ids.find(' ', start);
      if (end == std::string::npos) end = ids.size();
      xml += "<Relationship Id=\"" + ids.substr(start, end - start) + "\" Type=\"u\" Target=\"v\"/>";
      start = end + 1;
    }
    xml += "</Relationships>";
    EXPECT_EQ(writer::next_relationship_id(velmora::test::parse_text(xml)), c.next) << c.ids;
  }
}

TEST_F(Bookkeeping, RelationshipsAreCreatedRetargetedAndRemovedByType) {
  SourceFixture fixture;
  writer::PartStaging staging(fixture.source());
  ASSERT_TRUE(writer::patch_part_relationships(staging, budget, kRels, "T1", "a.xml"));
  ASSERT_TRUE(writer::patch_part_relationships(staging, budget, kRels, "T2", "b.xml"));
  ASSERT_TRUE(writer::patch_part_relationships(staging, budget, kRels, "T2", "c.xml"));
  ASSERT_TRUE(writer::patch_part_relationships(staging, budget, kRels, "T3", "d.xml"));
  EXPECT_EQ(current_body(staging, kRels),
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Target="a.xml" Type="T1"/><Relationship Id="rId2" Target="c.xml" Type="T2"/>)"
            R"(<Relationship Id="rId3" Target="d.xml" Type="T3"/></Relationships>)");

  SourceFixture prefixed{{kRels, R"(<r:Relationships xmlns:r="urn:r"><r:Relationship Id="rId4" Type="T" )"
                                 R"(Target="x"/><r:Relationship Id="rId5" Type="T" Target="y"/></r:Relationships>)"}};
  writer::PartStaging prefixed_staging(prefixed.source());
  ASSERT_TRUE(writer::patch_part_relationships(prefixed_staging, budget, kRels, "U", "z"));
  ASSERT_TRUE(writer::remove_relationships_of_type(prefixed_staging, budget, kRels, "T"));
  EXPECT_EQ(current_body(prefixed_staging, kRels),
            R"(<r:Relationships xmlns:r="urn:r"><Relationship Id="rId6" Target="z" Type="U"/></r:Relationships>)");
}

TEST(RelativeTargetPath, Examples) {
  struct Case {
    const char* from;
    const char* to;
    const char* target;
  } cases[] = {
      {"ppt/slides/slide1.xml", "ppt/slideLayouts/slideLayout2.xml", "../slideLayouts/slideLayout2.xml"},
      {"ppt/presentation.xml", "ppt/slides/slide4.xml", "slides/slide4.xml"},
      {"ppt/slides/slide1.xml", "ppt/media/image3.png", "../media/image3.png"},
      {"a.xml", "ppt/b.xml", "ppt/b.xml"},
      {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "slide2.xml"},
      {"ppt/slides/slide1.xml", "c.xml", "../../c.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(writer::relative_target_path(c.from, c.to), c.target) << c.from;
}

}  // namespace

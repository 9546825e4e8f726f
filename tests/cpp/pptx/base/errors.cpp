#include <gtest/gtest.h>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"

namespace {

using namespace velmora::pptx;

TEST(PackageErrors, DisplayTexts) {
  const std::pair<PackageError, std::string> cases[] = {
      {PackageError::container("zip entry count exceeds 5000"), "PPTX container error: zip entry count exceeds 5000"},
      {PackageError::missing_part("[Content_Types].xml"), "missing required PPTX part [Content_Types].xml"},
      {PackageError::malformed_xml("p.xml", "unclosed element", 12),
       "malformed XML in p.xml at byte 12: unclosed element"},
      {PackageError::unsafe_xml("p.xml", kReasonDtd), "unsafe XML in p.xml: DTD/entity declarations are forbidden"},
      {resource_limit_error("ppt/slides/slide2.xml", "runs"),
       "PPTX resource limit runs exceeded in ppt/slides/slide2.xml"},
      {PackageError::invalid_relationship_target("", "../x.xml"), "invalid relationship target ../x.xml from "},
      {PackageError::write_failed("ppt/a.xml", "boom"), "could not write ppt/a.xml: boom"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

TEST(PackageErrors, DefaultLimits) {
  ParseLimits l;
  EXPECT_EQ(l.max_xml_bytes, 134217728u);
  EXPECT_EQ(l.max_xml_events, 4000000u);
  EXPECT_EQ(l.max_xml_text_bytes, 134217728u);
  EXPECT_EQ(l.max_xml_depth, 256u);
  EXPECT_EQ(l.max_attributes_per_element, 1024u);
  EXPECT_EQ(l.max_attribute_bytes, 4194304u);
  EXPECT_EQ(l.max_relationships, 250000u);
  EXPECT_EQ(l.max_shapes, 100000u);
  EXPECT_EQ(l.max_paragraphs, 500000u);
  EXPECT_EQ(l.max_runs, 2000000u);
  EXPECT_EQ(l.max_comments, 100000u);
}

TEST(PackageErrors, CountsRunAcrossPartsAndCountTheFailingItem) {
  ParseLimits l;
  l.max_runs = 5;
  l.max_shapes = 0;
  ParseBudget b(l);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(count_run(b, "ppt/slides/slide1.xml"));
  EXPECT_TRUE(count_run(b, "ppt/slides/slide2.xml"));
  EXPECT_TRUE(count_run(b, "ppt/slides/slide2.xml"));
  auto third = count_run(b, "ppt/slides/slide2.xml");
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().display(), "PPTX resource limit runs exceeded in ppt/slides/slide2.xml");
  EXPECT_EQ(b.runs, 6u);
  EXPECT_EQ(count_shape(b, "s.xml").error().limit(), "shapes");

  std::uint64_t full = UINT64_MAX;
  EXPECT_FALSE(count_item(full, UINT64_MAX));
  EXPECT_EQ(full, UINT64_MAX);
  std::uint64_t total = 10;
  EXPECT_TRUE(add_bytes(total, 5, 15));
  EXPECT_FALSE(add_bytes(total, UINT64_MAX, UINT64_MAX));
  EXPECT_EQ(total, 15u);
}

}  // namespace

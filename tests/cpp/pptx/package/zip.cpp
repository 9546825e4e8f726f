#include <gtest/gtest.h>

#include "../../opc/zip_fixture.hpp"
#include "pptx/package/zip_parts.hpp"

namespace {

using velmora::pptx::package::normalize_zip_entry_path;
using velmora::pptx::package::read_zip_parts;
using velmora::testing::ZipFixture;

TEST(PackageZip, NormalisedKeys) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"ppt/Slides/slide1.xml", "ppt/slides/slide1.xml"},
      {"ppt\\slides\\.\\slide1.xml", "ppt/slides/slide1.xml"},
      {"a//b/./c.xml", "a/b/c.xml"},
      {"PPT/Media/Image1.PNG", "ppt/media/image1.png"},
      // Every letter and its neighbours in the table, in whole words and in
      // the bytes after the last one.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ/@[`{z.XML", "abcdefghijklmnopqrstuvwxyz/@[`{z.xml"},
      {"ppt/slides/sl\\ide1.xml", "ppt/slides/sl/ide1.xml"},
      {"ppt/slides/slide1.xm\\", "ppt/slides/slide1.xm"},
      {"ppt/media/\xC3\x89T\xC3\x89.PNG", "ppt/media/\xC3\xA9t\xC3\xA9.png"},
      {"ppt/media/x\xC3\x89", "ppt/media/x\xC3\xA9"},
      {"ppt/slides//slide1.xml", "ppt/slides/slide1.xml"},
      {"ppt/slides/.x/slide1.xml", "ppt/slides/.x/slide1.xml"},
      {"a/", "a"},
      {".Hidden/x.XML", ".hidden/x.xml"},
      {"a/..b/c.", "a/..b/c."},
      {"ab:c.xml", "ab:c.xml"},
      {"x:", std::nullopt},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // sigma not at the end
      {"../evil.xml", std::nullopt},
      {"/abs.xml", std::nullopt},
      {"\\abs.xml", std::nullopt},
      {"C:evil.xml", std::nullopt},
      {"a/../../b.xml", std::nullopt},
      {"a/../b.xml", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"./", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(normalize_zip_entry_path(name), key) << name;
}

TEST(PackageZip, UnsafeAndDuplicateNamesAreRefusedQuotingTheStoredName) {
  auto unsafe = read_zip_parts(ZipFixture().add("ppt/a.xml", "").add("../evil.xml", "").build());
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error(), "unsafe zip entry path: ../evil.xml");

  auto dup = read_zip_parts(ZipFixture().add("ppt/presentation.xml", "").add("PPT/Presentation.XML", "").build());
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error(), "duplicate normalized zip entry path: PPT/Presentation.XML");

  auto dup2 =
      read_zip_parts(ZipFixture().add("ppt/Slides/slide1.xml", "").add("ppt\\slides\\.\\slide1.xml", "").build());
  ASSERT_FALSE(dup2);
  EXPECT_EQ(dup2.error(), "duplicate normalized zip entry path: ppt\\slides\\.\\slide1.xml");

  auto kept = read_zip_parts(ZipFixture().add("a//b/./c.xml", "x").build());
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)[0].name, "a//b/./c.xml");
}

}  // namespace

#include "pptx/model/part_name.hpp"

#include <gtest/gtest.h>

using velmora::pptx::model::is_safe_part_name;

TEST(ModelPartName, AcceptsPackageRelativeNames) {
  for (const char* name : {"ppt/presentation.xml", "ppt/slides/slide1.xml", "ppt/media/image 1.png",
                           "[Content_Types].xml", "ppt/slides/_rels/slide1.xml.rels", "a..b/c.xml",
                           "ppt/embeddings/oleObject1.bin", ".../a.xml", "ppt/.rels", "ppt/a:b.xml", "ppt/..x", "x"})
    EXPECT_TRUE(is_safe_part_name(name)) << name;
}

TEST(ModelPartName, RefusesNamesThatLeaveThePackage) {
  for (const char* name : {"",
                           "/ppt/slides/slide1.xml",
                           "../evil.xml",
                           "ppt/../../evil.xml",
                           "ppt/./a.xml",
                           "ppt//a.xml",
                           "ppt/slides/",
                           "ppt\\slides\\slide1.xml",
                           "C:/evil.xml",
                           "c:evil.xml",
                           "file:/etc/passwd",
                           "ppt/a\nb.xml",
                           "..",
                           ".",
                           "/",
                           "ppt/.",
                           "ppt/..",
                           "ppt/a\x7f.xml",
                           "ppt/a\x01",
                           "ppt:/a.xml",
                           "ppt/slides//"})
    EXPECT_FALSE(is_safe_part_name(name)) << name;
}

#include "pptx/model/part_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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

namespace {

// The rule stated on whole segments: a name split at every '/'.
bool follows_the_rule(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') return false;
  }
  bool first = true;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (first && segment.find(':') != std::string_view::npos) return false;
    if (end == name.size()) return true;
    first = false;
    start = end + 1;
  }
}

}  // namespace

// Every byte the check looks at, alone and beside a slash, at every place of
// names on either side of one, two and three blocks of sixteen bytes.
TEST(ModelPartName, JudgesEachByteWhereverItFalls) {
  const std::string bytes = {'/', '.', ':', '\\', '\x01', '\x1F', '\x7F', ' ', '\x80', '\xFF', 'a'};
  std::size_t names = 0;
  for (const std::size_t length : {1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : bytes) {
        for (const std::string_view before : {"", "/", ".", ".."}) {
          std::string name(length, 'x');
          name[at] = byte;
          name.replace(0, std::min(before.size(), at), before.substr(0, std::min(before.size(), at)));
          if (at + 1 < length) name[at + 1] = '/';
          for (const std::string& n : {name, name.substr(0, at + 1), "ppt/" + name}) {
            EXPECT_EQ(is_safe_part_name(n), follows_the_rule(n)) << '"' << n << '"';
            ++names;
          }
        }
      }
    }
  }
  EXPECT_GT(names, 10000u);
}

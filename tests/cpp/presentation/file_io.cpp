// Whole-file reading and writing: a deck read from a path, a deck saved to
// one, a value object's bytes written out.
#include "presentation/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velmora::presentation;

namespace {

std::filesystem::path scratch_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("velmora_file_io_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(WriteWholeFile, CreatesThenTruncates) {
  const auto dir = scratch_dir();
  const auto path = (dir / "out.bin").string();
  const std::string first("long content\0with nul", 21);
  ASSERT_TRUE(write_whole_file(path, first.data(), first.size()));
  EXPECT_EQ(read(path), first);
  ASSERT_TRUE(write_whole_file(path, "ab", 2));
  EXPECT_EQ(read(path), "ab");
  ASSERT_TRUE(write_whole_file(path, nullptr, 0));
  EXPECT_EQ(read(path), "");
  std::filesystem::remove_all(dir);
}

TEST(WriteWholeFile, ReportsTheOperatingSystemError) {
  const auto dir = scratch_dir();
  auto missing = write_whole_file((dir / "no" / "such" / "dir.bin").string(), "x", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().error_number, ENOENT);
  EXPECT_EQ(missing.error().message, os_error_message(ENOENT));
  EXPECT_NE(missing.error().message.find("(os error 2)"), std::string::npos);

  auto directory = write_whole_file(dir.string(), "x", 1);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().error_number, EISDIR);
  std::filesystem::remove_all(dir);
}

TEST(WriteWholeFile, RefusesANulInThePath) {
  auto result = write_whole_file(std::string_view("a\0b", 3), "x", 1);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().error_number.has_value());
  EXPECT_EQ(result.error().message, "file name contained an unexpected NUL byte");
}

TEST(ReadWholeFile, ReadsUpToTheCapAndStopsPastIt) {
  const auto dir = scratch_dir();
  const auto path = (dir / "in.bin").string();
  ASSERT_TRUE(write_whole_file(path, "0123456789", 10));
  struct Case {
    std::uint64_t cap;
    bool fits;
  };
  for (const Case& c : {Case{10, true}, Case{64, true}, Case{9, false}, Case{0, false}}) {
    auto read_back = read_whole_file(path, c.cap);
    ASSERT_EQ(read_back.has_value(), c.fits) << c.cap;
    if (c.fits) {
      EXPECT_EQ(std::string(read_back->begin(), read_back->end()), "0123456789");
    } else {
      EXPECT_TRUE(read_back.error().too_large);
    }
  }
  auto endless = read_whole_file("/dev/zero", 1 << 20);
  ASSERT_FALSE(endless);
  EXPECT_TRUE(endless.error().too_large);
  auto missing = read_whole_file((dir / "missing").string(), 10);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().too_large);
  EXPECT_EQ(missing.error().error.error_number, ENOENT);
  std::filesystem::remove_all(dir);
}

TEST(ReplaceWholeFile, KeepsModeFollowsLinksAndLeavesNoTemporary) {
  const auto dir = scratch_dir();
  const auto target = dir / "deck.pptx";
  ASSERT_TRUE(write_whole_file(target.string(), "old", 3));
  ::chmod(target.c_str(), 0640);
  std::filesystem::create_symlink(target, dir / "link.pptx");
  ASSERT_TRUE(replace_whole_file((dir / "link.pptx").string(), "new", 3));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pptx"));
  EXPECT_EQ(read(target), "new");
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);

  auto missing = replace_whole_file((dir / "no" / "deck.pptx").string(), "x", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().error_number, ENOENT);
  std::filesystem::remove_all(dir);
}

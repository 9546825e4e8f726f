// Whole-file writing for the value objects' write methods.
#include "python/core/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velmora::python;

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

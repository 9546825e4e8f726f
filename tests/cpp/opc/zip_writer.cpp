#include "opc/zip_writer.hpp"

#include <gtest/gtest.h>

#include "zip_fixture.hpp"

namespace {

using velmora::opc::OutputPart;
using velmora::opc::PackagePart;
using velmora::opc::ZipArchive;
using velmora::opc::ZipEntry;
using velmora::opc::ZipEntryIndex;
using velmora::testing::ZipFixture;
namespace opc = velmora::opc;

// A stand-in for the package layer's name rule: "./" segments vanish and a
// climbing name is unsafe.
bool simple_key(std::string_view name, std::string& key) {
  if (name.starts_with("../")) return false;
  key.assign(name);
  for (std::size_t at; (at = key.find("/./")) != std::string::npos;) key.erase(at, 2);
  return true;
}

std::vector<std::uint8_t> as_bytes(std::string_view s) { return {s.begin(), s.end()}; }

struct ReadBack {
  std::vector<ZipEntry> entries;
  std::vector<std::vector<std::uint8_t>> stored;  // compressed bytes
  std::vector<std::string> contents;
};

ReadBack read_back(const std::vector<std::uint8_t>& zip) {
  ReadBack out;
  auto archive = ZipArchive::open(zip);
  EXPECT_TRUE(archive);
  if (!archive) return out;
  ZipEntryIndex index(*archive);
  EXPECT_EQ(index.entries().size(), archive->entry_count());
  for (const ZipEntry& entry : index.entries()) {
    auto data = archive->read_entry(entry, 1 << 20);
    EXPECT_TRUE(data) << entry.name;
    auto stored = archive->compressed_data(entry);
    out.entries.push_back(entry);
    out.stored.emplace_back(stored.begin(), stored.end());
    out.contents.emplace_back(data ? std::string(data->bytes.begin(), data->bytes.end()) : "<unreadable>");
  }
  return out;
}

std::vector<PackagePart> parts_of(std::initializer_list<std::pair<std::string, std::string>> list) {
  std::vector<PackagePart> parts;
  for (const auto& [name, text] : list) parts.push_back(PackagePart{name, as_bytes(text)});
  return parts;
}

TEST(ZipWriter, ValidationRefusesTheFirstBadPart) {
  struct Case {
    std::vector<PackagePart> parts;
    std::string message;
  } cases[] = {
      {parts_of({{"ppt/a.xml", "1"}, {"ppt/./a.xml", "2"}}), "duplicate normalized zip entry path: ppt/./a.xml"},
      {parts_of({{"ppt/a.xml", "1"}, {"../a.xml", "2"}, {"ppt/a.xml", "3"}}), "unsafe zip entry path: ../a.xml"},
      {std::vector<PackagePart>(5001), "zip entry count exceeds 5000"},
  };
  for (std::size_t i = 0; i < 5001; ++i) cases[2].parts[i].name = std::string("p").append(std::to_string(i));
  for (const Case& c : cases) {
    auto parts = opc::output_parts_of(c.parts);
    EXPECT_EQ(opc::validate_package_parts(parts, simple_key), c.message);
    auto written = opc::write_package_preserving(parts, {}, simple_key);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.message);
  }
  EXPECT_EQ(opc::validate_package_parts(opc::output_parts_of(std::vector<PackagePart>(5000)),
                                        [](std::string_view, std::string& key) {
                                          static int n = 0;
                                          key = std::to_string(n++);
                                          return true;
                                        }),
            std::nullopt);
}

TEST(ZipWriter, NamesFromTheSourceSkipTheKeysOnlyWhenEveryNameIs) {
  // A key rule that refuses every name shows whether keys were computed.
  const auto refuse_all = [](std::string_view, std::string&) { return false; };
  const std::vector<std::uint8_t> data = as_bytes("x");
  struct Case {
    std::vector<OutputPart> parts;
    std::optional<std::string> message;
  } cases[] = {
      {{{"a.xml", data, true}, {"b.xml", data, false, true}}, std::nullopt},
      {{{"a.xml", data, true}, {"b.xml", data}}, "unsafe zip entry path: a.xml"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(opc::validate_package_parts(c.parts, refuse_all), c.message);
  // The size cap still holds for names from the source.
  const std::vector<std::uint8_t> block(64u << 20, 0);
  const std::vector<std::string> names{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
  std::vector<OutputPart> over;
  for (int i = 0; i < 8; ++i) over.push_back(OutputPart{names[i], block, true});
  const std::uint8_t one = 0;
  over.push_back(OutputPart{names[8], std::span<const std::uint8_t>(&one, 1), true});
  EXPECT_EQ(opc::validate_package_parts(over, refuse_all), "inflated size exceeds 536870912 bytes");
}

TEST(ZipWriter, PartsMaySumExactlyToTheSizeCap) {
  // The parts borrow one shared buffer, so the cap is checked without
  // holding 512 MiB of separate data.
  const std::vector<std::uint8_t> block(64u << 20, 0);
  const std::vector<std::string> names{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"};
  std::vector<OutputPart> parts;
  for (int i = 0; i < 8; ++i) parts.push_back(OutputPart{names[i], block});
  EXPECT_EQ(opc::validate_package_parts(parts, simple_key), std::nullopt);
  const std::uint8_t one = 0;
  parts.push_back(OutputPart{names[8], std::span<const std::uint8_t>(&one, 1)});
  EXPECT_EQ(opc::validate_package_parts(parts, simple_key), "inflated size exceeds 536870912 bytes");
}

TEST(ZipWriter, FreshEntriesUseTheFixedSettings) {
  const auto parts = parts_of({{"ppt/b.xml", std::string(1000, 'x')}, {"docs/caf\xc3\xa9.txt", "eau"}, {"e", ""}});
  auto zip = opc::write_package(opc::output_parts_of(parts), simple_key);
  ASSERT_TRUE(zip) << zip.error();
  ReadBack back = read_back(*zip);
  ASSERT_EQ(back.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const ZipEntry& e = back.entries[i];
    EXPECT_EQ(e.name, parts[i].name);
    EXPECT_EQ(back.contents[i], std::string(parts[i].data.begin(), parts[i].data.end()));
    EXPECT_EQ(e.method, 8);
    EXPECT_EQ(e.mod_time, 0);
    EXPECT_EQ(e.mod_date, 0x0021);
    EXPECT_EQ(e.external_attributes, 0100644u << 16);
    EXPECT_EQ(e.version_made_by >> 8, 3) << "made by Unix";
    EXPECT_EQ(e.flags, i == 1 ? 0x0800 : 0) << e.name;
  }
  EXPECT_LT(back.stored[0].size(), 100u) << "deflated";

  auto empty = opc::write_package({}, simple_key);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 22u) << "only the end record";
}

TEST(ZipWriter, UnchangedEntriesAreCopiedInTheirStoredForm) {
  const std::string body(5000, 'q');
  const auto source = ZipFixture()
                          .add("ppt/same.xml", body, true)
                          .add("ppt/stored.bin", "stored bytes")
                          .add("ppt/last.xml", body, true)
                          .add("ppt/longer.xml", body, true)
                          .add("ppt\\slides\\slide1.xml", "slide", true)
                          .add("dropped.xml", "gone", true)
                          .build();
  const auto parts = parts_of({{"ppt/stored.bin", "stored bytes"},
                               {"ppt/same.xml", body},
                               {"ppt/last.xml", body.substr(0, 4999) + "r"},
                               {"ppt/longer.xml", body + "q"},
                               {"ppt/slides/slide1.xml", "slide"},
                               {"ppt/new.xml", "new"}});
  auto zip = opc::write_package_preserving(opc::output_parts_of(parts), source, simple_key);
  ASSERT_TRUE(zip) << zip.error();
  ReadBack out = read_back(*zip);
  ReadBack in = read_back(source);
  ASSERT_EQ(out.entries.size(), parts.size());
  const bool copied[] = {true, true, false, false, false, false};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const ZipEntry& e = out.entries[i];
    EXPECT_EQ(e.name, parts[i].name);
    EXPECT_EQ(out.contents[i], std::string(parts[i].data.begin(), parts[i].data.end()));
    if (copied[i]) {
      const std::size_t s = i == 0 ? 1 : 0;  // the source index of the copied entries
      EXPECT_EQ(out.stored[i], in.stored[s]) << e.name;
      EXPECT_EQ(e.method, in.entries[s].method);
      EXPECT_EQ(e.crc32, in.entries[s].crc32);
      EXPECT_EQ(e.mod_date, in.entries[s].mod_date);
      EXPECT_EQ(e.mod_time, in.entries[s].mod_time);
      EXPECT_EQ(e.version_made_by, in.entries[s].version_made_by);
      EXPECT_EQ(e.external_attributes, in.entries[s].external_attributes);
    } else {
      EXPECT_EQ(e.mod_date, 0x0021) << e.name << " is written fresh";
      EXPECT_EQ(e.method, 8);
    }
  }
}

TEST(ZipWriter, SourceBytesSkipTheComparisonButNotTheSizeCheck) {
  const auto source = ZipFixture().add("a.xml", "aaaa", true).build();
  const auto same = as_bytes("aaaa");
  const auto shorter = as_bytes("aaa");
  for (const auto& [data, copied] : {std::pair{same, true}, std::pair{shorter, false}}) {
    const OutputPart part{"a.xml", data, true};
    auto zip = opc::write_package_preserving(std::span(&part, 1), source, simple_key);
    ASSERT_TRUE(zip);
    EXPECT_EQ(read_back(*zip).entries[0].mod_date, copied ? 0 : 0x0021);
  }
}

TEST(ZipWriter, PartsWithoutContentAreCopiedFromTheirSourceEntryOrFail) {
  const auto source = ZipFixture().add("a.xml", "aaaa", true).add("b.xml", "bb").build();
  const OutputPart kept{"a.xml", {}, true, false, 4};
  auto zip = opc::write_package_preserving(std::span(&kept, 1), source, simple_key);
  ASSERT_TRUE(zip) << zip.error();
  const ReadBack back = read_back(*zip);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.contents[0], "aaaa");
  EXPECT_EQ(back.stored[0], read_back(source).stored[0]);

  // The size counts toward the cap; a size the entry does not have, a missing
  // entry or a source that cannot be read leaves nothing to write.
  const OutputPart huge{"a.xml", {}, true, false, opc::kMaxInflatedBytes + 1};
  EXPECT_EQ(opc::write_package_preserving(std::span(&huge, 1), source, simple_key).error(),
            "inflated size exceeds 536870912 bytes");
  const std::string refused = ": its source entry cannot be copied";
  const OutputPart wrong_size{"a.xml", {}, true, false, 3};
  EXPECT_EQ(opc::write_package_preserving(std::span(&wrong_size, 1), source, simple_key).error(),
            "no content for a.xml" + refused);
  const OutputPart missing{"c.xml", {}, true, false, 4};
  EXPECT_EQ(opc::write_package_preserving(std::span(&missing, 1), source, simple_key).error(),
            "no content for c.xml" + refused);
  EXPECT_EQ(opc::write_package_preserving(std::span(&kept, 1), as_bytes("not a zip"), simple_key).error(),
            "no content for a.xml" + refused);
}

// A part that carries its source entry as the archive's reader recorded it
// is written exactly as the same part matched by name: copied with every
// recorded field when unchanged, written fresh when its bytes differ.
TEST(ZipWriter, PartsCarryingTheirSourceEntryWriteAsThoseMatchedByName) {
  velmora::testing::ZipFixtureEntry flagged{"ppt/flagged.xml", as_bytes(std::string(300, 'f')), true};
  flagged.extra_flags = 0x0002;
  const auto source = ZipFixture().add("ppt/stored.bin", "stored").add(flagged).add("ppt/b.xml", "bbbb", true).build();
  auto listed = opc::read_zip_entries(source, simple_key);
  ASSERT_TRUE(listed) << listed.error();
  const std::vector<std::uint8_t> changed = as_bytes("changed");
  enum Form { kKept, kSameBytes, kChangedBytes };
  std::vector<std::vector<std::uint8_t>> contents;
  for (const PackagePart& part : *listed) {
    auto content = opc::read_part(part, source);
    ASSERT_TRUE(content);
    contents.emplace_back(content->bytes().begin(), content->bytes().end());
  }
  for (const Form form : {kKept, kSameBytes, kChangedBytes}) {
    std::vector<OutputPart> by_name, carried;
    for (std::size_t i = 0; i < listed->size(); ++i) {
      const PackagePart& part = (*listed)[i];
      OutputPart out{part.name, form == kSameBytes ? std::span<const std::uint8_t>(contents[i]) : changed, false, true};
      if (form == kKept) out = OutputPart{part.name, {}, true, false, part.location->uncompressed_size};
      by_name.push_back(out);
      out.source_entry = &*part.location;
      carried.push_back(out);
    }
    auto expected = opc::write_package_preserving(by_name, source, simple_key);
    auto written = opc::write_package_preserving(carried, source, simple_key);
    ASSERT_TRUE(expected && written);
    EXPECT_EQ(*written, *expected) << "form " << form;
    for (const ZipEntry& e : read_back(*written).entries)
      EXPECT_EQ(e.mod_date, form == kChangedBytes ? 0x0021 : 0) << e.name << ", form " << form;
  }
}

TEST(ZipWriter, UnusableSourcesGiveAFreshArchive) {
  ZipFixture big;
  for (int i = 0; i < 5001; ++i) big.add(std::string("e").append(std::to_string(i)), "");
  const auto parts = parts_of({{"e1", ""}, {"x", "data"}});
  for (const std::vector<std::uint8_t>& source : {as_bytes("not a zip archive at all"), big.build()}) {
    auto zip = opc::write_package_preserving(opc::output_parts_of(parts), source, simple_key);
    ASSERT_TRUE(zip) << zip.error();
    ReadBack back = read_back(*zip);
    ASSERT_EQ(back.entries.size(), 2u);
    for (const ZipEntry& e : back.entries) EXPECT_EQ(e.mod_date, 0x0021);
    EXPECT_EQ(back.contents[1], "data");
  }
}

}  // namespace

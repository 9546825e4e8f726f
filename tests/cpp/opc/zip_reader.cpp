#include "opc/zip_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "zip_fixture.hpp"

namespace {

using velmora::opc::PackagePart;
using velmora::opc::read_zip_parts;
using velmora::opc::ZipCaps;
using velmora::testing::ZipFixture;
using velmora::testing::ZipFixtureEntry;

// Names are taken as their own keys here; the package layer supplies the
// real normalisation.
bool same_name(std::string_view name, std::string& key) {
  key.assign(name);
  return true;
}

std::expected<std::vector<PackagePart>, std::string> read(const std::vector<std::uint8_t>& zip, ZipCaps caps = {}) {
  return read_zip_parts(zip, same_name, caps);
}

std::string text(const PackagePart& p) { return std::string(p.data.begin(), p.data.end()); }

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ZipReader, ReadsStoredDeflatedAndEmptyEntriesInDirectoryOrderSkippingDirectories) {
  std::string big(100000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  for (bool zip64 : {false, true}) {
    auto zip = ZipFixture()
                   .add("ppt/", "")
                   .add("ppt/a.xml", "<a/>")
                   .add("ppt/big.xml", big, true)
                   .add("ppt\\slides\\", "")
                   .add("empty.bin", "")
                   .reverse_directory()
                   .zip64(zip64)
                   .build();
    auto parts = read(zip);
    ASSERT_TRUE(parts) << parts.error();
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0].name, "empty.bin");
    EXPECT_TRUE((*parts)[0].data.empty());
    EXPECT_EQ((*parts)[1].name, "ppt/big.xml");
    EXPECT_EQ(text((*parts)[1]), big);
    EXPECT_EQ((*parts)[2].name, "ppt/a.xml");
    EXPECT_EQ(text((*parts)[2]), "<a/>");
  }
}

TEST(ZipReader, NamesAreCodePage437UnlessFlaggedUtf8) {
  ZipFixtureEntry cp437;
  cp437.name = "m\x81sica\xE4.xml";  // u-umlaut and capital sigma in code page 437
  ZipFixtureEntry utf8;
  utf8.name = "caf\xC3\xA9.xml";
  utf8.utf8_flag = true;
  auto parts = read(ZipFixture().add(cp437).add(utf8).build());
  ASSERT_TRUE(parts) << parts.error();
  EXPECT_EQ((*parts)[0].name, "m\xC3\xBCsica\xCE\xA3.xml");
  EXPECT_EQ((*parts)[1].name, "caf\xC3\xA9.xml");

  ZipFixtureEntry bad;
  bad.name = "bad\xFF.xml";
  bad.utf8_flag = true;
  auto failed = read(ZipFixture().add(bad).build());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "bad zip entry: entry name is not valid UTF-8");
}

TEST(ZipReader, EntryCountCapCountsDirectories) {
  ZipFixture five_thousand;
  five_thousand.add("dir/", "");
  for (int i = 1; i < 5000; ++i) five_thousand.add(std::to_string(i) + ".bin", "");
  auto ok = read(five_thousand.build());
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->size(), 4999u);

  five_thousand.add("one-more", "");
  auto failed = read(five_thousand.build());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "zip entry count exceeds 5000");
}

TEST(ZipReader, InflatedTotalMayEndExactlyAtTheCap) {
  // Small caps show the boundary without large buffers; the next test runs
  // the real cap.
  ZipCaps caps{5000, 10};
  auto exact = read(ZipFixture().add("a", "12345").add("b", "67890", true).build(), caps);
  ASSERT_TRUE(exact) << exact.error();

  for (bool deflate : {false, true}) {
    auto over = read(ZipFixture().add("a", "12345").add("b", "678901", deflate).add("c", "").build(), caps);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "inflated size exceeds 10 bytes");
  }
  // An entry that declares less than it holds cannot carry the read past the cap.
  ZipFixtureEntry liar;
  liar.name = "b";
  liar.data = bytes("6789012345");
  liar.deflate = true;
  liar.declared_size = 2;
  auto lying = read(ZipFixture().add("a", "12345").add(liar).build(), caps);
  ASSERT_FALSE(lying);
  EXPECT_EQ(lying.error(), "inflated size exceeds 10 bytes");
}

TEST(ZipReader, RealCapRefusesOneByteMoreThan512MiBWithoutHoldingIt) {
  // 536,870,913 zero bytes: 512 copies of one fully flushed deflate chunk of
  // 1 MiB of zeros (each copy is self-contained and byte-aligned), then a
  // final block with one more zero. The entry declares its true size, so the
  // reader never allocates for it.
  constexpr std::uint64_t kSize = 536870913;
  auto deflate_zeros = [](std::size_t n, int flush) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> in(n, 0), out(n / 100 + 1024);
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, flush);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  const std::vector<std::uint8_t> mebibyte = deflate_zeros(1 << 20, Z_FULL_FLUSH);
  const std::vector<std::uint8_t> last = deflate_zeros(1, Z_FINISH);
  std::vector<std::uint8_t> comp;
  for (int i = 0; i < 512; ++i) comp.insert(comp.end(), mebibyte.begin(), mebibyte.end());
  comp.insert(comp.end(), last.begin(), last.end());
  ZipFixtureEntry bomb;
  bomb.name = "ppt/slides/slide1.xml";
  bomb.raw_compressed = comp;
  bomb.declared_size = static_cast<std::int64_t>(kSize);
  auto failed = read(ZipFixture().add(bomb).build());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "inflated size exceeds 536870912 bytes");
}

TEST(ZipReader, BrokenArchivesAndEntriesFailWithTheirStep) {
  auto with = [](auto change) {
    ZipFixtureEntry e;
    e.name = "a.xml";
    e.data = bytes("<hello>world</hello>");
    e.deflate = true;
    change(e);
    return ZipFixture().add(e).build();
  };
  struct Case {
    std::vector<std::uint8_t> zip;
    std::string message;
  };
  std::vector<std::uint8_t> truncated = with([](auto&) {});
  truncated.erase(truncated.begin() + 10, truncated.begin() + 20);
  std::vector<std::uint8_t> bad_deflate =
      with([](ZipFixtureEntry& e) { e.raw_compressed = bytes("\xFF\xFF\xFF\xFF"); });
  const Case cases[] = {
      {bytes("not a zip at all, just some text"), "bad zip: end of central directory not found"},
      {{}, "bad zip: file is too small to be a zip archive"},
      {with([](ZipFixtureEntry& e) { e.extra_flags = 1; }), "bad zip entry: encrypted entries are not supported"},
      {with([](ZipFixtureEntry& e) { e.method_override = 12; }), "bad zip entry: unsupported compression method 12"},
      {truncated, "bad zip: central directory lies outside the archive"},
      {with([](ZipFixtureEntry& e) { e.crc_override = 1234; }), "read failed for a.xml: CRC-32 mismatch"},
      {bad_deflate, "read failed for a.xml: corrupt deflate data"},
      {with([](ZipFixtureEntry& e) { e.declared_size = 5; }),
       "read failed for a.xml: inflated size does not match the declared size"},
      {with([](ZipFixtureEntry& e) { e.declared_size = 50; }),
       "read failed for a.xml: inflated size does not match the declared size"},
      // a claim far beyond what the data can inflate to is not allocated for
      {with([](ZipFixtureEntry& e) { e.declared_size = 500000000; }),
       "read failed for a.xml: inflated size does not match the declared size"},
      {with([](ZipFixtureEntry& e) { e.deflate = false, e.declared_size = 3; }),
       "read failed for a.xml: inflated size does not match the declared size"},
  };
  // Listing the entries and checking their content later fails the same way.
  for (const auto& c : cases) {
    auto r = read(c.zip);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.message);
    auto listed = velmora::opc::read_zip_entries(c.zip, same_name);
    const std::optional<std::string> failure =
        listed ? velmora::opc::check_zip_entries(c.zip, *listed, std::vector<bool>(listed->size())) : listed.error();
    EXPECT_EQ(failure, c.message);
  }
}

TEST(ZipReader, ListedEntriesAreInflatedWhenAskedForAndCheckedInOrder) {
  std::string big(100000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  auto zip = ZipFixture()
                 .add("ppt/media/a.bin", "media bytes")
                 .add("ppt/big.xml", big, true)
                 .add("empty.bin", "")
                 .add("ppt/stored.xml", "<stored/>")
                 .build();
  auto full = read(zip);
  ASSERT_TRUE(full) << full.error();
  auto listed = velmora::opc::read_zip_entries(zip, same_name);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), full->size());
  // One buffer serves every read into it, the big part's and the smaller
  // ones' after it.
  velmora::opc::InflatedBytes buffer;
  for (std::size_t i = 0; i < full->size(); ++i) {
    const PackagePart& part = (*listed)[i];
    EXPECT_EQ(part.name, (*full)[i].name);
    ASSERT_TRUE(part.location) << part.name;
    EXPECT_TRUE(part.data.empty()) << part.name;
    EXPECT_EQ(part.size(), (*full)[i].data.size());
    auto content = velmora::opc::read_part(part, zip);
    ASSERT_TRUE(content) << part.name << ": " << content.error().message;
    EXPECT_TRUE(std::ranges::equal(content->bytes(), (*full)[i].data)) << part.name;
    EXPECT_EQ(velmora::opc::read_part_bytes(part, zip), (*full)[i].data) << part.name;
    auto into = velmora::opc::read_part_into(part, zip, buffer);
    ASSERT_TRUE(into) << part.name << ": " << into.error().message;
    EXPECT_TRUE(std::ranges::equal(*into, (*full)[i].data)) << part.name;
    // A part without a place is its own content.
    EXPECT_EQ(velmora::opc::read_part((*full)[i], {})->bytes().data(), (*full)[i].data.data());
  }
  const std::vector<bool> none(listed->size()), all(listed->size(), true);
  EXPECT_EQ(velmora::opc::check_zip_entries(zip, *listed, none), std::nullopt);

  const PackagePart& stored = listed->back();
  std::vector<std::uint8_t> changed = zip;
  changed[stored.location->data_offset] ^= 1;
  EXPECT_EQ(velmora::opc::read_part(stored, changed).error().message, "CRC-32 mismatch");
  EXPECT_EQ(velmora::opc::read_part_into(stored, changed, buffer).error().message, "CRC-32 mismatch");
  EXPECT_EQ(velmora::opc::check_zip_entries(changed, *listed, none), "read failed for ppt/stored.xml: CRC-32 mismatch");
  // A part read before is not read again, unless the sizes pass the cap.
  EXPECT_EQ(velmora::opc::check_zip_entries(changed, *listed, all), std::nullopt);
  EXPECT_EQ(velmora::opc::check_zip_entries(changed, *listed, all, ZipCaps{5000, 100}),
            "inflated size exceeds 100 bytes");
  const std::vector<std::uint8_t> cut(zip.begin(),
                                      zip.begin() + static_cast<std::ptrdiff_t>(stored.location->data_offset));
  EXPECT_EQ(velmora::opc::read_part(stored, cut).error().message, "entry data lies outside the archive");
}

TEST(ZipReader, ListingChecksTheEntriesBeforeABadNameFirst) {
  auto refuse_bad = [](std::string_view name, std::string& key) {
    key.assign(name);
    return !name.starts_with("bad");
  };
  for (const bool corrupt : {false, true}) {
    ZipFixtureEntry first;
    first.name = "a.xml";
    first.data = bytes("<a/>");
    if (corrupt) first.crc_override = 1;
    const auto zip = ZipFixture().add(first).add("bad.xml", "").add("c.xml", "").build();
    auto listed = velmora::opc::read_zip_entries(zip, refuse_bad);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), corrupt ? "read failed for a.xml: CRC-32 mismatch" : "unsafe zip entry path: bad.xml");
    EXPECT_EQ(read_zip_parts(zip, refuse_bad).error(), listed.error());
  }
}

// Rewrites a little-endian field of the central-directory header of entry
// `index` (names of the fixture entries are taken to be `name_len` long).
void patch_directory(std::vector<std::uint8_t>& zip, std::size_t index, std::size_t name_len, std::size_t field,
                     std::uint32_t value) {
  const std::uint8_t* e = zip.data() + zip.size() - 22;
  std::size_t at = static_cast<std::size_t>(e[16] | (e[17] << 8) | (e[18] << 16) | (e[19] << 24));
  at += index * (46 + name_len) + field;
  for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

TEST(ZipReader, OverlappingEntriesAreRefusedWhenOpened) {
  // Two stored entries "a.xml" and "b.xml" of five bytes: records of 40 bytes
  // at offsets 0 and 40, the central directory from 80.
  constexpr std::size_t kLocalOffset = 42, kCompressedSize = 20;
  auto two = [](bool reverse = false) {
    return ZipFixture().add("a.xml", "hello").add("b.xml", "world").reverse_directory(reverse).build();
  };
  std::vector<std::uint8_t> same_header = two();
  patch_directory(same_header, 1, 5, kLocalOffset, 0);
  std::vector<std::uint8_t> into_directory = two();
  patch_directory(into_directory, 1, 5, kCompressedSize, 6);
  // Listed second, the entry at offset 0 claims data running over the one at 40.
  std::vector<std::uint8_t> over_later = two(true);
  patch_directory(over_later, 1, 5, kCompressedSize, 6);
  struct Case {
    std::vector<std::uint8_t> zip;
    std::string message;
  };
  const Case cases[] = {
      {same_header, "bad zip entry: entry at offset 0 overlaps another entry"},
      {into_directory, "bad zip entry: entry at offset 40 overlaps the central directory"},
      {over_later, "bad zip entry: entry at offset 0 overlaps another entry"},
  };
  for (const auto& c : cases) {
    auto r = read(c.zip);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
  // Entries that touch without overlapping are read.
  ASSERT_TRUE(read(two()));
  ASSERT_TRUE(read(two(true)));

  // Many directory entries naming one deflated megabyte: refused at the
  // second, so the data is inflated once.
  ZipFixture many;
  many.add("e100", std::string(1 << 20, 'x'), true);
  for (int i = 1; i < 100; ++i) many.add("e" + std::to_string(100 + i), "");
  std::vector<std::uint8_t> bomb = many.build();
  for (std::size_t i = 1; i < 100; ++i) patch_directory(bomb, i, 4, kLocalOffset, 0);
  auto r = read(bomb);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "bad zip entry: entry at offset 0 overlaps another entry");
}

TEST(ZipReader, IndexFindsTheFirstEntryOfANameByExactName) {
  const std::vector<std::uint8_t> zip =
      ZipFixture().add("b.xml", "1").add("a.xml", "2").add("b.xml", "3").add("A.xml", "4").build();
  auto archive = velmora::opc::ZipArchive::open(zip);
  ASSERT_TRUE(archive);
  const velmora::opc::ZipEntryIndex index(*archive);
  ASSERT_EQ(index.entries().size(), 4u);
  const struct {
    const char* name;
    const velmora::opc::ZipEntry* entry;
  } cases[] = {{"b.xml", &index.entries()[0]},
               {"a.xml", &index.entries()[1]},
               {"A.xml", &index.entries()[3]},
               {"c.xml", nullptr},
               {"b.xm", nullptr},
               {"", nullptr}};
  for (const auto& c : cases) EXPECT_EQ(index.find(c.name), c.entry) << c.name;
}

TEST(ZipReader, DuplicateKeysQuoteTheSecondName) {
  auto upper = [](std::string_view name, std::string& key) {
    key.assign(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
  };
  auto r = read_zip_parts(ZipFixture().add("ppt/presentation.xml", "").add("PPT/Presentation.XML", "").build(), upper);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "duplicate normalized zip entry path: PPT/Presentation.XML");
  auto unsafe = read_zip_parts(ZipFixture().add("x", "").build(), [](std::string_view, std::string&) { return false; });
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error(), "unsafe zip entry path: x");
}

}  // namespace

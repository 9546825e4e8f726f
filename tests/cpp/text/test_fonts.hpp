#pragma once
// The free fonts the text tests run on, installed as Debian packages by
// scripts/setup.sh, and helpers that patch header fields in a copy.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_store.hpp"

namespace velmora::text::testing {

enum class TestFont {
  DejaVuSans,
  DejaVuSansMono,
  LiberationSans,
  LiberationSansBold,
  Carlito,
  NotoSansArabic,
  NotoSansLycian,
  IpaGothic,
  NotoSansHebrew,
};

// The bytes of a test font. A missing file fails the test naming the package
// that installs it.
inline std::vector<std::uint8_t> test_font(TestFont font) {
  struct File {
    const char* path;
    const char* package;
  };
  static constexpr File files[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"},
      {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "fonts-liberation2"},
      {"/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf", "fonts-crosextra-carlito"},
      {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "fonts-noto-core"},
      {"/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf", "fonts-noto-core"},
      {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "fonts-ipafont-gothic"},
      {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", "fonts-noto-core"},
  };
  const File& file = files[static_cast<int>(font)];
  std::ifstream in(file.path, std::ios::binary);
  if (!in) {
    throw std::runtime_error(std::string("test font ") + file.path + " is missing: install the Debian package " +
                             file.package + " (scripts/setup.sh does)");
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t read_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
         b.at(at + 3);
}

inline void write_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}

inline void write_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  write_u16(b, at, static_cast<std::uint16_t>(v >> 16));
  write_u16(b, at + 2, static_cast<std::uint16_t>(v));
}

// The position of a table's record in the sfnt table directory.
inline std::size_t table_record(const std::vector<std::uint8_t>& font, std::string_view tag) {
  const std::size_t count = (std::size_t{font.at(4)} << 8) | font.at(5);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (std::memcmp(font.data() + record, tag.data(), 4) == 0) return record;
  }
  throw std::runtime_error("the test font has no table " + std::string(tag));
}

inline std::size_t table_offset(const std::vector<std::uint8_t>& font, std::string_view tag) {
  return read_u32(font, table_record(font, tag) + 8);
}

// Sets a 16-bit field of a table.
inline void patch_u16(std::vector<std::uint8_t>& font, std::string_view tag, std::size_t field, std::int32_t value) {
  write_u16(font, table_offset(font, tag) + field, static_cast<std::uint16_t>(value));
}

// The same tables wrapped as WOFF 1.0 (stored, not compressed): a container
// FreeType reads and HarfBuzz does not.
inline std::vector<std::uint8_t> wrap_as_woff(const std::vector<std::uint8_t>& sfnt) {
  const std::size_t count = (std::size_t{sfnt.at(4)} << 8) | sfnt.at(5);
  std::vector<std::uint8_t> woff(44 + 20 * count);
  std::size_t sfnt_size = 12 + 16 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::uint32_t offset = read_u32(sfnt, record + 8);
    const std::uint32_t length = read_u32(sfnt, record + 12);
    const std::size_t entry = 44 + 20 * i;
    std::memcpy(woff.data() + entry, sfnt.data() + record, 4);
    write_u32(woff, entry + 4, static_cast<std::uint32_t>(woff.size()));
    write_u32(woff, entry + 8, length);
    write_u32(woff, entry + 12, length);
    write_u32(woff, entry + 16, read_u32(sfnt, record + 4));
    woff.insert(woff.end(), sfnt.begin() + offset, sfnt.begin() + offset + length);
    woff.resize((woff.size() + 3) & ~std::size_t{3});
    sfnt_size += (length + 3) & ~std::uint32_t{3};
  }
  std::memcpy(woff.data(), "wOFF", 4);
  write_u32(woff, 4, read_u32(sfnt, 0));
  write_u32(woff, 8, static_cast<std::uint32_t>(woff.size()));
  write_u16(woff, 12, static_cast<std::uint16_t>(count));
  write_u32(woff, 16, static_cast<std::uint32_t>(sfnt_size));
  write_u16(woff, 20, 1);
  return woff;
}

// Registers a face, failing the test when the store refuses it.
inline FontId must_register(FontStore& store, std::string_view family, const std::vector<std::uint8_t>& data,
                            bool bold = false, bool italic = false) {
  auto id = store.register_font(family, data, bold, italic);
  if (!id) throw std::runtime_error("registration failed: " + id.error().display());
  return *id;
}

}  // namespace velmora::text::testing

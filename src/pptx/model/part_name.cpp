#include "pptx/model/part_name.hpp"

#include <array>
#include <cstdint>

namespace velmora::pptx::model {

namespace {

// What a byte of a part name is to the check; every byte that needs no more
// than being passed over is `plain`, so the scan tests one table entry a byte.
enum class NameByte : std::uint8_t { plain, slash, colon, dot, refused };

constexpr std::array<NameByte, 256> kNameBytes = [] {
  std::array<NameByte, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = NameByte::refused;
  table[0x7F] = NameByte::refused;
  table['\\'] = NameByte::refused;
  table['/'] = NameByte::slash;
  table[':'] = NameByte::colon;
  table['.'] = NameByte::dot;
  return table;
}();

}  // namespace

bool is_safe_part_name(std::string_view name) {
  if (name.empty()) return false;
  const auto kind = [](char ch) { return kNameBytes[static_cast<unsigned char>(ch)]; };
  const char* p = name.data();
  const char* const end = p + name.size();
  bool first_segment = true;
  // One segment at a time: its run of plain bytes passed over in a tight
  // loop, then each byte that is not plain looked at.
  for (;;) {
    const char* const segment = p;
    std::size_t dots = 0;
    for (; p != end; ++p) {
      while (p != end && kind(*p) == NameByte::plain) ++p;
      if (p == end) break;
      const NameByte byte = kind(*p);
      if (byte == NameByte::slash) break;
      if (byte == NameByte::refused || (byte == NameByte::colon && first_segment)) return false;
      if (byte == NameByte::dot) ++dots;
    }
    // An empty, "." or ".." segment.
    const auto length = static_cast<std::size_t>(p - segment);
    if (length == dots && length <= 2) return false;
    if (p == end) return true;
    first_segment = false;
    ++p;
  }
}

}  // namespace velmora::pptx::model

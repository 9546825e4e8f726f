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
  bool first_segment = true;
  std::size_t segment_length = 0;  // bytes of the segment so far
  std::size_t segment_dots = 0;    // of which dots
  for (const char ch : name) {
    switch (kNameBytes[static_cast<unsigned char>(ch)]) {
      case NameByte::plain:
        ++segment_length;
        continue;
      case NameByte::dot:
        ++segment_length;
        ++segment_dots;
        continue;
      case NameByte::colon:
        if (first_segment) return false;
        ++segment_length;
        continue;
      case NameByte::refused:
        return false;
      case NameByte::slash:
        // An empty, "." or ".." segment ends here.
        if (segment_length == segment_dots && segment_length <= 2) return false;
        first_segment = false;
        segment_length = 0;
        segment_dots = 0;
        continue;
    }
  }
  return !(segment_length == segment_dots && segment_length <= 2);
}

}  // namespace velmora::pptx::model

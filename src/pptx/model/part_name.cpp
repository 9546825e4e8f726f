#include "pptx/model/part_name.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "pptx/model/part_name_bytes.hpp"

namespace velmora::pptx::model {

// Only the bytes that are not plain are looked at, found sixteen at a time:
// a name is mostly letters and digits between a few slashes and dots.
bool is_safe_part_name(std::string_view name) {
  const std::size_t size = name.size();
  std::size_t segment = 0;  // where the current segment starts
  std::size_t dots = 0;     // the dots in it so far
  bool first_segment = true;
  // An empty, "." or ".." segment ending at `end`.
  const auto only_dots = [&](std::size_t end) { return end - segment == dots && dots <= 2; };
  for (std::size_t chunk = 0; chunk < size; chunk += 16) {
    // The block the bits count from: the chunk, or for the last bytes of a
    // longer name the name's last sixteen bytes, the ones before the chunk
    // masked off.
    std::size_t block = chunk;
    std::uint32_t special;
    if (size - chunk >= 16) {
      special = part_name_bytes::special_bytes(name.data() + chunk);
    } else if (size >= 16) {
      block = size - 16;
      special = part_name_bytes::special_bytes(name.data() + block) & ~((1u << (chunk - block)) - 1);
    } else {
      // A short name, in a zeroed block whose bytes past the name are masked off.
      char tail[16] = {};
      std::memcpy(tail, name.data(), size);
      special = part_name_bytes::special_bytes(tail) & ((1u << size) - 1);
    }
    for (; special != 0; special &= special - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(special));
      switch (name[at]) {
        case '/':
          if (only_dots(at)) return false;
          first_segment = false;
          segment = at + 1;
          dots = 0;
          break;
        case '.':
          ++dots;
          break;
        case ':':
          if (first_segment) return false;
          break;
        default:  // a backslash, a control byte or DEL
          return false;
      }
    }
  }
  return !only_dots(size);
}

}  // namespace velmora::pptx::model

#pragma once

#include <cstdint>
#include <cstring>

namespace velmora::text {

// A word read from any address, aligned or not, as the machine holds it.
inline std::uint64_t load_u64(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline std::uint32_t load_u32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace velmora::text

#pragma once
// Test helper: bytes as space-separated hexadecimal pairs, the form the update
// and value tests write expected encodings in.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::crdt::testing {

inline std::string hex(const std::vector<std::uint8_t>& bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto b : bytes) {
    if (!s.empty()) s.push_back(' ');
    s.push_back(d[b >> 4]);
    s.push_back(d[b & 15]);
  }
  return s;
}

}  // namespace velmora::crdt::testing

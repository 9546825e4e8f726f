#pragma once
// One entry of a package held in memory: its name exactly as the archive
// stores it and its whole inflated content.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::opc {

struct PackagePart {
  std::string name;
  std::vector<std::uint8_t> data;

  bool operator==(const PackagePart&) const = default;
};

}  // namespace velmora::opc

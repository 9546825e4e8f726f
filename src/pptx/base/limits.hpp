#pragma once
// Caps on reading one package and the running counts checked against them.
#include <cstdint>
#include <expected>
#include <string_view>

#include "pptx/base/error.hpp"

namespace velmora::pptx {

struct ParseLimits {
  std::uint64_t max_xml_bytes = 134217728;
  std::uint64_t max_xml_events = 4000000;
  std::uint64_t max_xml_text_bytes = 134217728;
  std::uint64_t max_xml_depth = 256;
  std::uint64_t max_attributes_per_element = 1024;
  std::uint64_t max_attribute_bytes = 4194304;
  std::uint64_t max_relationships = 250000;
  std::uint64_t max_shapes = 100000;
  std::uint64_t max_paragraphs = 500000;
  std::uint64_t max_runs = 2000000;
  std::uint64_t max_comments = 100000;

  bool operator==(const ParseLimits&) const = default;
};

using CountResult = std::expected<void, PackageError>;

// Counts one item against `cap`: the counter is raised first (so it also
// counts the item that fails), and the item numbered cap + 1 fails. A counter
// at its largest value fails and stays.
inline bool count_item(std::uint64_t& counter, std::uint64_t cap) {
  const std::uint64_t old = counter;
  if (old == UINT64_MAX) return false;
  counter = old + 1;
  return old < cap;
}

// Adds `n` bytes to `total` against `cap`: a total equal to the cap passes;
// an overflowing addition fails and leaves the total unchanged.
inline bool add_bytes(std::uint64_t& total, std::uint64_t n, std::uint64_t cap) {
  if (n > UINT64_MAX - total) return false;
  total += n;
  return total <= cap;
}

// The running counts of one package read. One budget serves one whole read;
// it is passed by exclusive reference and never reset between parts.
struct ParseBudget {
  const ParseLimits& limits;
  std::uint64_t xml_bytes = 0;
  std::uint64_t xml_events = 0;
  std::uint64_t xml_text_bytes = 0;
  std::uint64_t relationships = 0;
  std::uint64_t shapes = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t runs = 0;
  std::uint64_t comments = 0;

  explicit ParseBudget(const ParseLimits& caps) : limits(caps) {}
};

CountResult count_relationship(ParseBudget& budget, std::string_view part);
CountResult count_shape(ParseBudget& budget, std::string_view part);
CountResult count_paragraph(ParseBudget& budget, std::string_view part);
CountResult count_run(ParseBudget& budget, std::string_view part);
CountResult count_comment(ParseBudget& budget, std::string_view part);

}  // namespace velmora::pptx

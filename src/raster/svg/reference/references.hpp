#pragma once
// Local references between SVG elements: the readers that accept only
// "#id" and "url(#id)", the element kind bits, the id rule and the index
// of ids that the rewrite checks every reference against.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "raster/svg/reason.hpp"

namespace velmora::raster::svg {

// An id, or no reference.
using SvgRef = std::optional<std::string_view>;

// A reference attribute: its first non-blank byte must be "#" (else 4);
// an id, or no reference when the rest does not read as an IRI.
std::expected<SvgRef, SvgReason> parse_svg_href(std::string_view text);
// The id of a paint that is a url( reference; 4 for other values holding
// "url(", otherwise no reference.
std::expected<SvgRef, SvgReason> check_paint_url(std::string_view value);
// As check_paint_url for reference properties ("none", or a url( form).
std::expected<SvgRef, SvgReason> check_reference_url(std::string_view value);
// Every "url(" of a style text must be a closed local reference (4 or 8);
// appends the ids to `ids`.
SvgReason check_svg_references(std::string_view text, std::vector<std::string_view>& ids);

// The text with Unicode white space trimmed at both ends.
std::string_view trim_unicode_space(std::string_view text);

// One bit per element name of the kept vocabulary; 0 for other names.
std::uint32_t svg_element_kind_bit(std::string_view local_name);
// Whether the element name is one of the two gradients.
inline bool is_gradient_element(std::string_view local_name) {
  return local_name == "linearGradient" || local_name == "radialGradient";
}
// 1 to 256 bytes without white space, controls or ()'"\;,<>&{}.
bool is_valid_svg_id(std::string_view text);

struct SvgReferenceIndex {
  // Ids of elements that are not written, and namespaced id attributes.
  std::unordered_set<std::string> discarded;
  // The kind bits of the written elements carrying each id.
  std::unordered_map<std::string, std::uint32_t> kinds;
};

// Whether a reference held by `reference_kind` (a property or attribute
// name, "gradient" or "use") may name `id`: ok or 7.
SvgReason check_reference_target(std::string_view id, std::string_view reference_kind, const SvgReferenceIndex& index);

}  // namespace velmora::raster::svg

#pragma once
// The limited XML parser: one pass over a part's bytes into an element tree,
// under the parse limits. It refuses document type declarations, entity
// references other than the five predefined ones, character references to
// characters XML forbids, and anything but a single root element.
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/xml/document.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::xml {

// Parses one XML part. Text is kept exactly as delivered (white space between
// elements included, line ends not normalised, neighbouring text pieces
// separate); attribute values are normalised as XML prescribes. Counts the
// part's bytes, its events and its text bytes in `budget`. Errors carry a
// copy of `part`.
std::expected<XmlElement, PackageError> parse_xml_part(std::string_view bytes, std::string_view part,
                                                       ParseBudget& budget);

inline std::expected<XmlElement, PackageError> parse_xml_part(std::span<const std::uint8_t> bytes,
                                                              std::string_view part, ParseBudget& budget) {
  return parse_xml_part(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part, budget);
}

// Parses one XML document into its flat form (every node in document order,
// namespaces resolved), under the same rules and budget as a part, with at
// most `max_nodes` nodes besides the document node. A prefix that is not
// bound, or more than `max_nodes` nodes, is refused as malformed.
std::expected<XmlDocument, PackageError> parse_xml_document(std::string_view bytes, std::string_view part,
                                                            ParseBudget& budget, std::uint32_t max_nodes);

// Whether every character of the UTF-8 text is Unicode White_Space.
bool is_all_white_space(std::string_view text);

}  // namespace velmora::pptx::xml

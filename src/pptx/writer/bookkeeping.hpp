#pragma once
// Edits of the package's bookkeeping parts: the content-type list and the
// relationships parts. Each edit reads the part's current bytes from the
// staging, parses them under the pass's budget, edits the tree and stages the
// result.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/writer/staging.hpp"

namespace velmora::pptx::writer {

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";

using WriteResult = std::expected<void, PackageError>;

// The content-type list names the part with that type: its Override is
// retargeted, or a new one is appended under the root's prefix. MissingPart
// when the package has no content-type list.
WriteResult patch_content_types(PartStaging& staging, ParseBudget& budget, std::string_view part_path,
                                std::string_view content_type);
// Removes every Override of the part; nothing to do without a list.
WriteResult remove_content_type_override(PartStaging& staging, ParseBudget& budget, std::string_view part_path);

// The relationships part holds a relationship of the type to the target: the
// first one of that type is retargeted, else one is appended with a fresh id
// (the part is created when missing).
WriteResult patch_part_relationships(PartStaging& staging, ParseBudget& budget, std::string_view rels_path,
                                     std::string_view type, std::string_view target);
// Removes every relationship of the type; nothing to do without the part.
WriteResult remove_relationships_of_type(PartStaging& staging, ParseBudget& budget, std::string_view rels_path,
                                         std::string_view type);

// The number of an "rId{n}" id (an optional "+" after "rId" is accepted), or
// nothing for any other id.
std::optional<std::uint64_t> relationship_id_number(std::string_view id);
// "rId" and one more than the largest numbered id among the Relationship
// children of the root (rId1 when there is none).
std::string next_relationship_id(const xml::XmlElement& root);
// An empty relationships part.
xml::XmlElement new_relationships_root();

// The Target text that leads from one part to another.
std::string relative_target_path(std::string_view from, std::string_view to);

}  // namespace velmora::pptx::writer

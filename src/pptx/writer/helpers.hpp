#pragma once
// Small rules shared by the writers: decimal ids, the next free shape id of a
// tree, the key sets built from the slides a save keeps and child lookups by
// local name.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pptx/model/presentation.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// An optional leading "+", then one or more ASCII digits, nothing else, and
// no overflow of the type.
std::optional<std::uint32_t> parse_plain_u32(std::string_view text);
std::optional<std::uint64_t> parse_plain_u64(std::string_view text);

// One above the highest readable "id" of any cNvPr element in the subtree
// (nested groups included), or 1 when there is none. The result can be
// 4,294,967,296, which no longer fits a shape id.
std::uint64_t next_shape_id(const xml::XmlElement& element);

using TextSet = std::unordered_set<std::string>;

// Each reference's relationship id.
void collect_slide_relationship_ids(TextSet& set, const std::vector<model::SlideReference>& slides);
// Each reference's slide id in decimal.
void collect_slide_id_texts(TextSet& set, const std::vector<model::SlideReference>& slides);
// "/" + each reference's part path, then "/" + each further name: the form
// of part names in the content-type list.
void collect_rooted_part_names(TextSet& set, const std::vector<model::SlideReference>& slides,
                               const std::vector<std::string>& further);

// Whether the node is an element whose local name is one of `locals`.
bool is_named_any(const xml::XmlNode& node, std::initializer_list<std::string_view> locals);

// A new element with the given attributes, in order, and children.
xml::XmlElement node(std::string name, std::initializer_list<std::pair<std::string_view, std::string_view>> attrs = {},
                     std::vector<xml::XmlNode> children = {});

// Inserts before the first child named one of `locals`, else appends.
xml::XmlElement& insert_before_first(xml::XmlElement& parent, xml::XmlElement child,
                                     std::initializer_list<std::string_view> locals);

}  // namespace velmora::pptx::writer

#include "pptx/writer/bookkeeping.hpp"

#include <algorithm>
#include <vector>

#include "json/try.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::pptx::writer {
namespace {

bool is_element_named(const xml::XmlNode& node, std::string_view local) {
  const xml::XmlElement* e = node.element();
  return e && xml::local_name(e->name) == local;
}

bool attribute_equals(const xml::XmlElement& element, std::string_view name, std::string_view value) {
  const xml::XmlName* v = xml::attribute(element, name);
  return v && *v == value;
}

// The prefix of a qualified name with its colon ("" when there is none).
std::string element_prefix(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  return std::string(name.substr(0, colon + 1));
}

std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      segments.push_back(path.substr(start));
      return segments;
    }
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

}  // namespace

WriteResult patch_content_types(PartStaging& staging, ParseBudget& budget, std::string_view part_path,
                                std::string_view content_type) {
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(staging, kContentTypesPart, budget));
  if (!root) return std::unexpected(PackageError::missing_part(std::string(kContentTypesPart)));
  const std::string key = "/" + std::string(part_path);
  bool found = false;
  for (xml::XmlNode& child : root->children) {
    xml::XmlElement* e = child.element();
    if (e && xml::local_name(e->name) == "Override" && attribute_equals(*e, "PartName", key)) {
      xml::set_attribute(*e, "ContentType", content_type);
      found = true;
      break;
    }
  }
  if (!found) {
    xml::XmlElement entry(element_prefix(root->name) + "Override");
    xml::set_attribute(entry, "PartName", key);
    xml::set_attribute(entry, "ContentType", content_type);
    root->children.emplace_back(std::move(entry));
  }
  put_xml_part(staging, kContentTypesPart, *root);
  return {};
}

WriteResult remove_content_type_override(PartStaging& staging, ParseBudget& budget, std::string_view part_path) {
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(staging, kContentTypesPart, budget));
  if (!root) return {};
  const std::string key = "/" + std::string(part_path);
  root->children.erase_if([&](const xml::XmlNode& node) {
    return is_element_named(node, "Override") && attribute_equals(*node.element(), "PartName", key);
  });
  put_xml_part(staging, kContentTypesPart, *root);
  return {};
}

std::optional<std::uint64_t> relationship_id_number(std::string_view id) {
  if (!id.starts_with("rId")) return std::nullopt;
  return parse_plain_u64(id.substr(3));
}

std::string next_relationship_id(const xml::XmlElement& root) {
  std::uint64_t largest = 0;
  for (const xml::XmlNode& child : root.children) {
    if (!is_element_named(child, "Relationship")) continue;
    if (const xml::XmlName* id = xml::attribute(*child.element(), "Id"))
      if (auto n = relationship_id_number(*id)) largest = std::max(largest, *n);
  }
  return "rId" + std::to_string(largest + 1);
}

xml::XmlElement new_relationships_root() {
  xml::XmlElement root("Relationships");
  xml::set_attribute(root, "xmlns", kPackageRelationshipsNamespace);
  return root;
}

WriteResult patch_part_relationships(PartStaging& staging, ParseBudget& budget, std::string_view rels_path,
                                     std::string_view type, std::string_view target) {
  std::optional<xml::XmlElement> parsed = VELMORA_TRY(parse_current_part(staging, rels_path, budget));
  xml::XmlElement root = parsed ? std::move(*parsed) : new_relationships_root();
  bool found = false;
  for (xml::XmlNode& child : root.children) {
    xml::XmlElement* e = child.element();
    if (e && xml::local_name(e->name) == "Relationship" && attribute_equals(*e, "Type", type)) {
      xml::set_attribute(*e, "Target", target);
      found = true;
      break;
    }
  }
  if (!found) {
    xml::XmlElement relationship("Relationship");
    xml::set_attribute_owned(relationship, "Id", next_relationship_id(root));
    xml::set_attribute(relationship, "Type", type);
    xml::set_attribute(relationship, "Target", target);
    root.children.emplace_back(std::move(relationship));
  }
  put_xml_part(staging, rels_path, root);
  return {};
}

WriteResult remove_relationships_of_type(PartStaging& staging, ParseBudget& budget, std::string_view rels_path,
                                         std::string_view type) {
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(staging, rels_path, budget));
  if (!root) return {};
  root->children.erase_if([&](const xml::XmlNode& node) {
    return is_element_named(node, "Relationship") && attribute_equals(*node.element(), "Type", type);
  });
  put_xml_part(staging, rels_path, *root);
  return {};
}

std::string relative_target_path(std::string_view from, std::string_view to) {
  const std::vector<std::string_view> from_segments = split_segments(from);
  const std::vector<std::string_view> to_segments = split_segments(to);
  const std::size_t from_dirs = from_segments.size() - 1;
  const std::size_t to_dirs = to_segments.size() - 1;
  std::size_t common = 0;
  while (common < from_dirs && common < to_dirs && from_segments[common] == to_segments[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < from_dirs; ++i) out += "../";
  for (std::size_t i = common; i < to_segments.size(); ++i) {
    if (i > common) out.push_back('/');
    out += to_segments[i];
  }
  return out;
}

}  // namespace velmora::pptx::writer

#include "pptx/writer/staging.hpp"

#include <algorithm>

#include "json/try.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/source.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::pptx::writer {

SourcePackage source_package_of(const model::PptxPackage& package) {
  SourcePackage source;
  source.package = &package;
  static const std::vector<opc::PackagePart> kNoParts;
  source.parts = &kNoParts;
  if (package.source) {
    source.parts = &package.source->sourceParts;
    source.archive = package.source->archive;
  }
  return source;
}

PartStaging::PartStaging(const SourcePackage& source) : source_(source) {
  if (!source_.parts) return;
  source_index_.reserve(source_.parts->size());
  // The first entry of a name is the one whose bytes count.
  for (const opc::PackagePart& part : *source_.parts) {
    source_index_.emplace(part.name, &part);
    source_keys_.insert(part_name_key(part.name));
  }
}

bool PartStaging::holds_name(std::string_view name) const {
  const std::string key = part_name_key(name);
  return source_keys_.contains(key) ||
         std::ranges::any_of(added_, [&](const opc::PackagePart& part) { return part_name_key(part.name) == key; });
}

const opc::PackagePart* PartStaging::source_part(std::string_view name) const {
  auto it = source_index_.find(name);
  return it == source_index_.end() ? nullptr : it->second;
}

void PartStaging::discard(std::string_view name) {
  if (auto it = rewrites_.find(std::string(name)); it != rewrites_.end()) rewrites_.erase(it);
  std::erase_if(added_, [&](const opc::PackagePart& part) { return part.name == name; });
}

void put_part(PartStaging& staging, std::string_view name, std::vector<std::uint8_t> bytes) {
  if (staging.is_source_part(name)) {
    staging.rewrites_.insert_or_assign(std::string(name), std::move(bytes));
    return;
  }
  for (opc::PackagePart& part : staging.added_) {
    if (part.name == name) {
      part.data = std::move(bytes);
      return;
    }
  }
  staging.added_.push_back(opc::PackagePart{std::string(name), std::move(bytes)});
}

void put_part(PartStaging& staging, std::string_view name, std::string_view bytes) {
  put_part(staging, name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void put_xml_part(PartStaging& staging, std::string_view name, const xml::XmlElement& root) {
  put_part(staging, name, serialize_part(root));
}

namespace {

// The bytes read_current_part_bytes gives: borrowed from the staging (valid
// until the part is staged again), or a source part's content inflated again
// from the source archive. Nothing when the part does not exist.
std::expected<std::optional<opc::PartContent>, PackageError> current_part_content(const PartStaging& staging,
                                                                                  std::string_view name) {
  using Content = std::optional<opc::PartContent>;
  if (auto it = staging.rewrites().find(std::string(name)); it != staging.rewrites().end())
    return Content(std::in_place, std::span<const std::uint8_t>(it->second));
  for (const opc::PackagePart& part : staging.added())
    if (part.name == name) return Content(std::in_place, std::span<const std::uint8_t>(part.data));
  if (const opc::PackagePart* part = staging.source_part(name))
    return Content(VELMORA_TRY(package::read_package_part(*part, staging.source().archive)));
  return Content{};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_current_part_bytes(const PartStaging& staging, std::string_view name) {
  auto content = current_part_content(staging, name);
  if (!content || !*content) return std::nullopt;
  const std::span<const std::uint8_t> bytes = (*content)->bytes();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::expected<std::optional<xml::XmlElement>, PackageError> parse_current_part(const PartStaging& staging,
                                                                               std::string_view name,
                                                                               ParseBudget& budget) {
  const std::optional<opc::PartContent> content = VELMORA_TRY(current_part_content(staging, name));
  if (!content) return std::optional<xml::XmlElement>{};
  auto root = xml::parse_xml_part(content->bytes(), name, budget);
  if (!root) return std::unexpected(std::move(root).error());
  return std::optional<xml::XmlElement>(std::move(*root));
}

std::string part_name_key(std::string_view name) {
  return package::normalize_zip_entry_path(name).value_or(std::string(name));
}

NewPartName new_part_name(const PartStaging& staging, std::uint64_t first,
                          const std::function<std::string(std::uint64_t)>& name_of,
                          const std::unordered_set<std::string>& reserved) {
  const auto unheld = [&](const std::string& name) {
    return !staging.holds_name(name) && !reserved.contains(part_name_key(name));
  };
  for (std::uint64_t n = first;; ++n) {
    std::string name = name_of(n);
    if (unheld(name) && unheld(relationships_part_path(name))) return {std::move(name), n};
  }
}

std::vector<std::uint8_t> serialize_part(const xml::XmlElement& root) { return xml::to_xml_document_bytes(root); }

std::string relationships_part_path(std::string_view part_path) {
  const std::size_t slash = part_path.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part_path) + ".rels";
  std::string out(part_path.substr(0, slash));
  out += "/_rels/";
  out += part_path.substr(slash + 1);
  out += ".rels";
  return out;
}

std::string qualified_name(std::string_view prefix, std::string_view local) {
  if (prefix.empty()) return std::string(local);
  std::string out(prefix);
  out.push_back(':');
  out += local;
  return out;
}

std::string ensure_namespace_prefix(xml::XmlElement& root, std::string_view uri, std::string_view preferred) {
  for (const auto& [name, value] : root.attributes) {
    if (value != uri) continue;
    if (name == "xmlns") return "";
    if (name.starts_with("xmlns:")) return std::string(name.substr(6));
  }
  std::string prefix(preferred);
  for (std::uint64_t n = 1; root.attributes.find("xmlns:" + prefix); ++n)
    prefix = std::string(preferred) + std::to_string(n);
  xml::set_attribute(root, "xmlns:" + prefix, uri);
  return prefix;
}

NamespacePrefixes ensure_standard_prefixes(xml::XmlElement& root) {
  NamespacePrefixes prefixes;
  prefixes.drawingml = ensure_namespace_prefix(root, kDrawingMlNamespace, "a");
  prefixes.presentationml = ensure_namespace_prefix(root, kPresentationMlNamespace, "p");
  prefixes.relationships = ensure_namespace_prefix(root, kOfficeRelationshipsNamespace, "r");
  return prefixes;
}

PackageError write_failed_error(std::string_view part, std::string_view message) {
  return PackageError::write_failed(std::string(part), std::string(message));
}

}  // namespace velmora::pptx::writer

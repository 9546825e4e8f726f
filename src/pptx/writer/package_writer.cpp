#include "pptx/writer/package_writer.hpp"

#include <algorithm>

#include "json/try.hpp"
#include "opc/zip_writer.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/package/source.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/shape_tree.hpp"
#include "pptx/writer/write_pass.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::writer {
namespace {

std::optional<std::string> entry_key(std::string_view name) { return package::normalize_zip_entry_path(name); }

// Fails when two entries of the plan keep the same source slide (their slide
// entries would be written twice); returns the source slides no entry keeps.
std::expected<void, PackageError> find_removed_slides(WritePass& pass, const SavePlan& plan) {
  std::unordered_set<std::string_view> kept;
  for (const SlideSave& save : plan.slides) {
    const std::string* path = nullptr;
    if (const auto* unchanged = std::get_if<UnchangedSlide>(&save)) path = &unchanged->sourcePartPath;
    if (const auto* changed = std::get_if<ChangedSlide>(&save)) path = &changed->sourcePartPath;
    if (path && !kept.insert(*path).second)
      return std::unexpected(write_failed_error("PPTX", "slide part " + *path + " is used by two slides"));
  }
  for (const model::SlideReference& slide : pass.package().presentation.slides)
    if (!kept.contains(slide.partPath)) pass.removed.push_back(&slide);
  return {};
}

std::expected<void, PackageError> write_changed_slide(WritePass& pass, const ChangedSlide& entry) {
  const std::string& path = entry.sourcePartPath;
  if (!pass.staging.is_source_part(path)) return std::unexpected(PackageError::missing_part(path));
  std::optional<xml::XmlElement> parsed = VELMORA_TRY(parse_current_part(pass.staging, path, pass.budget));
  xml::XmlElement root = std::move(*parsed);
  const xml::XmlElement original = root;
  const model::Theme theme = package::resolve_slide_chain(pass.package(), path, std::nullopt);
  const NamespacePrefixes prefixes = ensure_standard_prefixes(root);
  // Without any readable id the first new shape takes 2: id 1 belongs to
  // the tree's own group properties.
  const std::uint64_t next = std::max<std::uint64_t>(next_shape_id(root), 2);
  std::optional<std::uint32_t> next_id;
  if (next <= UINT32_MAX) next_id = static_cast<std::uint32_t>(next);

  xml::XmlElement* tree = nullptr;
  for (xml::XmlNode& child : root.children)
    if (xml::XmlElement* e = child.element(); e && xml::local_name(e->name) == "cSld") {
      for (xml::XmlNode& grandchild : e->children)
        if (xml::XmlElement* g = grandchild.element(); g && xml::local_name(g->name) == "spTree") {
          tree = g;
          break;
        }
      break;
    }
  if (!tree) return std::unexpected(write_failed_error(path, "slide has no shape tree"));
  const ShapeTreeContext context{
      next_id,      &theme,     prefixes, path, pass.package().shapeElements == model::ShapeElements::withoutConnectors,
      pass.staging, pass.budget};
  VELMORA_TRY(write_shape_tree(*tree, entry.shapes, context));
  if (root.name != original.name || root.attributes != original.attributes ||
      !xml::xml_nodes_eq(root.children, original.children))
    put_xml_part(pass.staging, path, root);
  return {};
}

// Removed slides and the parts only they reached, with their relationships
// parts. A part that a kept part still targets is kept, with what it reaches.
void collect_dropped_parts(WritePass& pass) {
  const model::RelationshipMap& relationships = pass.package().relationships;
  std::unordered_set<std::string> removed;
  for (const model::SlideReference* slide : pass.removed) removed.insert(slide->partPath);
  std::unordered_set<std::string> orphans;
  if (!removed.empty()) {
    const std::unordered_set<std::string> kept = collect_reachable_parts(relationships, removed);
    for (const std::string& name : collect_reachable_parts(relationships, {}))
      if (!kept.contains(name) && !removed.contains(name)) orphans.insert(name);
  }
  // Every part of the archive that stays may hold a relationship to an
  // orphan, even one the package root does not reach.
  std::vector<std::string> rescued;
  for (const auto& [owner, list] : relationships) {
    if (removed.contains(owner) || orphans.contains(owner)) continue;
    for (const model::Relationship& r : list)
      if (r.resolvedTarget && orphans.erase(*r.resolvedTarget)) rescued.push_back(*r.resolvedTarget);
  }
  while (!rescued.empty()) {
    const std::string name = std::move(rescued.back());
    rescued.pop_back();
    if (auto it = relationships.find(name); it != relationships.end())
      for (const model::Relationship& r : it->second)
        if (r.resolvedTarget && orphans.erase(*r.resolvedTarget)) rescued.push_back(*r.resolvedTarget);
  }
  for (const std::string& name : removed) {
    pass.dropped.insert(relationships_part_path(name));
    pass.dropped.insert(name);
  }
  for (const std::string& name : orphans) {
    pass.dropped.insert(relationships_part_path(name));
    pass.dropped.insert(name);
  }
}

std::expected<std::vector<std::uint8_t>, PackageError> write_archive(const WritePass& pass) {
  const PartStaging& staging = pass.staging;
  std::vector<opc::OutputPart> parts;
  parts.reserve(staging.source().parts->size() + staging.added().size());
  for (const opc::PackagePart& part : *staging.source().parts) {
    if (pass.dropped.contains(part.name)) continue;
    if (auto it = staging.rewrites().find(part.name); it != staging.rewrites().end())
      parts.push_back(opc::OutputPart{part.name, it->second});
    else
      parts.push_back(opc::OutputPart{part.name, part.data, true});
  }
  for (const opc::PackagePart& part : staging.added())
    if (!pass.dropped.contains(part.name)) parts.push_back(opc::OutputPart{part.name, part.data});
  auto bytes = opc::write_package_preserving(parts, staging.source().archive, entry_key);
  if (!bytes) return std::unexpected(PackageError::container(std::move(bytes).error()));
  return std::move(*bytes);
}

}  // namespace

std::unordered_set<std::string> collect_reachable_parts(const model::RelationshipMap& relationships,
                                                        const std::unordered_set<std::string>& excluded) {
  std::unordered_set<std::string> reached;
  std::vector<std::string> work{""};
  while (!work.empty()) {
    const std::string name = std::move(work.back());
    work.pop_back();
    auto it = relationships.find(name);
    if (it == relationships.end()) continue;
    for (const model::Relationship& r : it->second) {
      if (!r.resolvedTarget || excluded.contains(*r.resolvedTarget)) continue;
      if (reached.insert(*r.resolvedTarget).second) work.push_back(*r.resolvedTarget);
    }
  }
  return reached;
}

std::expected<std::vector<std::uint8_t>, PackageError> write_pptx(const SourcePackage& source, const SavePlan& plan) {
  WritePass pass(source);
  VELMORA_TRY(find_removed_slides(pass, plan));
  fix_slide_numbering(pass);
  for (const SlideSave& save : plan.slides)
    if (const auto* changed = std::get_if<ChangedSlide>(&save)) VELMORA_TRY(write_changed_slide(pass, *changed));
  VELMORA_TRY(write_new_slides_and_order(pass, plan));
  collect_dropped_parts(pass);
  if (slide_list_changed(pass)) VELMORA_TRY(write_presentation_part(pass));
  if (plan.comments) VELMORA_TRY(write_comments(pass, *plan.comments));
  if (plan.notes) VELMORA_TRY(write_notes(pass, *plan.notes));
  return write_archive(pass);
}

std::expected<std::vector<std::uint8_t>, PackageError> package_to_bytes(const model::PptxPackage& package) {
  const SourcePackage source = source_package_of(package);
  std::vector<opc::OutputPart> parts;
  parts.reserve(source.parts->size());
  for (const opc::PackagePart& part : *source.parts) parts.push_back(opc::OutputPart{part.name, part.data, true});
  auto bytes = opc::write_package_preserving(parts, source.archive, entry_key);
  if (!bytes) return std::unexpected(PackageError::container(std::move(bytes).error()));
  return std::move(*bytes);
}

}  // namespace velmora::pptx::writer

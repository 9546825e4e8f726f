#include "pptx/writer/package_writer.hpp"

#include <algorithm>

#include "json/try.hpp"
#include "opc/zip_writer.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/package/source.hpp"
#include "pptx/package/zip_parts.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/shape_tree.hpp"
#include "pptx/writer/write_pass.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::writer {
namespace {

bool entry_key(std::string_view name, std::string& key) { return package::normalize_zip_entry_path_into(name, key); }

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

// Walks an element's tree as a byte string that is equal for two elements
// exactly when their names, attributes and child trees are equal: every
// name, value and text is length-prefixed and every element gives its
// attribute and child counts. Far smaller than a copy of the tree, it tells
// whether the writers changed a part. `Sink` takes the pieces in order and
// says when it needs no more of them.
template <class Sink>
void walk_fingerprint(const xml::XmlElement& root, Sink& sink) {
  const auto count = [&sink](std::size_t n) {
    const auto value = static_cast<std::uint32_t>(n);
    sink.append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
  };
  const auto put = [&](std::string_view text) {
    count(text.size());
    sink.append(text);
  };
  std::vector<const xml::XmlNode*> stack;
  const auto element = [&](const xml::XmlElement& e) {
    sink.append("E");
    put(e.name);
    count(e.attributes.size());
    for (const auto& [name, value] : e.attributes) {
      put(name);
      put(value);
    }
    count(e.children.size());
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) stack.push_back(&*it);
  };
  element(root);
  while (!stack.empty() && !sink.done()) {
    const xml::XmlNode* node = stack.back();
    stack.pop_back();
    if (const xml::XmlName* text = node->text()) {
      sink.append("T");
      put(*text);
    } else {
      element(*node->element());
    }
  }
}

struct FingerprintLength {
  std::size_t size = 0;
  void append(std::string_view piece) { size += piece.size(); }
  bool done() const { return false; }
};

struct FingerprintText {
  std::string text;
  void append(std::string_view piece) { text += piece; }
  bool done() const { return false; }
};

// Compares the walk with a fingerprint made before, piece by piece, and stops
// at the first difference.
struct FingerprintMatch {
  std::string_view expected;
  std::size_t at = 0;
  bool differs = false;
  void append(std::string_view piece) {
    if (differs) return;
    differs = expected.substr(at, piece.size()) != piece;
    at += piece.size();
  }
  bool done() const { return differs; }
};

// The fingerprint of an element, in a string of exactly its length.
std::string tree_fingerprint(const xml::XmlElement& root) {
  FingerprintLength length;
  walk_fingerprint(root, length);
  FingerprintText out;
  out.text.reserve(length.size);
  walk_fingerprint(root, out);
  return std::move(out.text);
}

// Whether the element's fingerprint is `fingerprint`.
bool has_fingerprint(const xml::XmlElement& root, std::string_view fingerprint) {
  FingerprintMatch match{fingerprint};
  walk_fingerprint(root, match);
  return !match.differs && match.at == fingerprint.size();
}

// Tells whether the writers changed a slide part's tree. When the writes keep
// every shape of the shape tree in its place, only the root's declarations
// (which the writers only ever add to) and the patched shapes can change, so
// only those are compared; otherwise the whole tree is.
class SlideChangeCheck {
 public:
  SlideChangeCheck(const xml::XmlElement& root, const xml::XmlElement& tree, const std::vector<ShapeWrite>& writes,
                   bool connectors_excluded)
      : connectors_excluded_(connectors_excluded), declarations_(root.attributes.size()) {
    const std::vector<const xml::XmlElement*> shapes = source_shape_elements(tree, connectors_excluded);
    shape_count_ = shapes.size();
    in_place_ = writes_keep_shapes_in_place(writes, shape_count_);
    if (!in_place_) {
      whole_ = tree_fingerprint(root);
      return;
    }
    for (std::size_t w = 0; w < writes.size(); ++w)
      if (std::holds_alternative<PatchShape>(writes[w].value)) patched_.emplace_back(w, tree_fingerprint(*shapes[w]));
  }

  bool changed(const xml::XmlElement& root, const xml::XmlElement& tree) const {
    if (!in_place_) return !has_fingerprint(root, whole_);
    if (root.attributes.size() != declarations_) return true;
    const std::vector<const xml::XmlElement*> shapes = source_shape_elements(tree, connectors_excluded_);
    if (shapes.size() != shape_count_) return true;
    return std::ranges::any_of(patched_,
                               [&](const auto& shape) { return !has_fingerprint(*shapes[shape.first], shape.second); });
  }

 private:
  bool connectors_excluded_;
  std::size_t declarations_;
  std::size_t shape_count_ = 0;
  bool in_place_ = false;
  std::string whole_;
  std::vector<std::pair<std::size_t, std::string>> patched_;  // write position, fingerprint
};

// Whether the writes add a shape, at the top or inside a group.
bool adds_shape(const std::vector<ShapeWrite>& writes) {
  return std::ranges::any_of(writes, [](const ShapeWrite& write) {
    if (std::holds_alternative<NewShape>(write.value)) return true;
    const auto* patch = std::get_if<PatchShape>(&write.value);
    return patch && adds_shape(patch->patch.children);
  });
}

std::expected<void, PackageError> write_changed_slide(WritePass& pass, const ChangedSlide& entry) {
  const std::string& path = entry.sourcePartPath;
  if (!pass.staging.is_source_part(path)) return std::unexpected(PackageError::missing_part(path));
  std::optional<xml::XmlElement> parsed = VELMORA_TRY(parse_current_part(pass.staging, path, pass.budget));
  xml::XmlElement root = std::move(*parsed);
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
  const bool connectors_excluded = pass.package().shapeElements == model::ShapeElements::withoutConnectors;
  std::optional<SlideChangeCheck> check(std::in_place, root, *tree, entry.shapes, connectors_excluded);
  const ColorContext colors(pass.package(), path);
  const NamespacePrefixes prefixes = ensure_standard_prefixes(root);
  // Only new shapes take ids, so the part is searched for the ids in use only
  // when the writes add one. Without any readable id the first new shape
  // takes 2: id 1 belongs to the tree's own group properties.
  std::optional<std::uint32_t> next_id;
  if (adds_shape(entry.shapes)) {
    const std::uint64_t next = std::max<std::uint64_t>(next_shape_id(root), 2);
    if (next <= UINT32_MAX) next_id = static_cast<std::uint32_t>(next);
  }
  const ShapeTreeContext context{next_id, colors, prefixes, path, connectors_excluded, pass.staging, pass.budget};
  VELMORA_TRY(write_shape_tree(*tree, entry.shapes, context));
  const bool changed = check->changed(root, *tree);
  check.reset();  // its fingerprints are not held beside the serialised part
  if (changed) put_xml_part(pass.staging, path, root);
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

// Removes from the part's tree every attribute in the officeDocument
// relationships namespace (under any prefix bound to it) whose value is one
// of the ids; stages the part when one went.
std::expected<void, PackageError> drop_relationship_references(WritePass& pass, const std::string& part,
                                                               const std::unordered_set<std::string>& ids) {
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(pass.staging, part, pass.budget));
  if (!root) return {};
  std::unordered_set<std::string> prefixes;
  std::vector<xml::XmlElement*> stack{&*root};
  std::vector<xml::XmlElement*> elements;
  while (!stack.empty()) {
    xml::XmlElement* element = stack.back();
    stack.pop_back();
    elements.push_back(element);
    for (const auto& [name, value] : element->attributes)
      if (name.starts_with("xmlns:") && value == kOfficeRelationshipsNamespace) prefixes.emplace(name.substr(6));
    for (xml::XmlNode& child : element->children)
      if (xml::XmlElement* e = child.element()) stack.push_back(e);
  }
  bool changed = false;
  std::vector<std::string> names;
  for (xml::XmlElement* element : elements) {
    names.clear();
    for (const auto& [name, value] : element->attributes) {
      const std::size_t colon = name.find(':');
      if (colon != std::string::npos && prefixes.contains(std::string(name.substr(0, colon))) &&
          ids.contains(value.str()))
        names.push_back(name.str());
    }
    for (const std::string& name : names) element->attributes.erase(name);
    changed |= !names.empty();
  }
  if (changed) put_xml_part(pass.staging, part, *root);
  return {};
}

// No part that stays may keep a relationship to a dropped part: a kept slide
// can link to a removed one, and a part nothing reaches can still target
// what a removed slide took along. Such relationships leave their
// relationships part, and the references to them leave the owning part.
std::expected<void, PackageError> drop_links_to_dropped_parts(WritePass& pass) {
  if (pass.dropped.empty()) return {};
  std::vector<std::string> owners;
  for (const auto& [owner, list] : pass.package().relationships)
    for (const model::Relationship& r : list)
      if (r.resolvedTarget && pass.dropped.contains(*r.resolvedTarget)) {
        owners.push_back(owner);
        break;
      }
  for (const auto& [name, bytes] : pass.staging.rewrites())
    if (auto owner = package::relationship_source_path(name)) owners.push_back(std::move(*owner));
  for (const opc::PackagePart& part : pass.staging.added())
    if (auto owner = package::relationship_source_path(part.name)) owners.push_back(std::move(*owner));
  std::ranges::sort(owners);
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());

  for (const std::string& owner : owners) {
    const std::string rels = relationships_part_path(owner);
    if (pass.dropped.contains(owner) || pass.dropped.contains(rels)) continue;
    std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(pass.staging, rels, pass.budget));
    if (!root) continue;
    std::unordered_set<std::string> removed;
    root->children.erase_if([&](const xml::XmlNode& node) {
      const xml::XmlElement* e = node.element();
      if (!e || xml::local_name(e->name) != "Relationship") return false;
      const xml::XmlName* mode = xml::attribute(*e, "TargetMode");
      const xml::XmlName* target = xml::attribute(*e, "Target");
      if ((mode && *mode == "External") || !target) return false;
      const auto resolved = package::resolve_target_path(owner, *target);
      if (!resolved || !pass.dropped.contains(*resolved)) return false;
      const xml::XmlName* id = xml::attribute(*e, "Id");
      removed.insert(id ? id->str() : std::string());
      return true;
    });
    if (removed.empty()) continue;
    put_xml_part(pass.staging, rels, *root);
    if (!owner.empty()) VELMORA_TRY(drop_relationship_references(pass, owner, removed));
  }
  return {};
}

// A source part written as it was: its own bytes, or, for a part that holds
// none, its source entry copied as stored.
opc::OutputPart unchanged_source_part(const opc::PackagePart& part) {
  opc::OutputPart out{part.name, part.data, true};
  if (part.location)
    out = opc::OutputPart{part.name, {}, true, false, part.location->uncompressed_size, &*part.location};
  return out;
}

// New bytes for a source part, matched with its source entry where the part
// records it.
opc::OutputPart rewritten_source_part(const opc::PackagePart& part, std::span<const std::uint8_t> bytes) {
  return opc::OutputPart{part.name, bytes, false, true, std::nullopt, part.location ? &*part.location : nullptr};
}

std::expected<std::vector<std::uint8_t>, PackageError> write_archive(const WritePass& pass) {
  const PartStaging& staging = pass.staging;
  std::vector<opc::OutputPart> parts;
  parts.reserve(staging.source().parts->size() + staging.added().size());
  for (const opc::PackagePart& part : *staging.source().parts) {
    if (pass.dropped.contains(part.name)) continue;
    if (auto it = staging.rewrites().find(part.name); it != staging.rewrites().end())
      parts.push_back(rewritten_source_part(part, it->second));
    else
      parts.push_back(unchanged_source_part(part));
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
  VELMORA_TRY(drop_links_to_dropped_parts(pass));
  return write_archive(pass);
}

std::expected<std::vector<std::uint8_t>, PackageError> package_to_bytes(const model::PptxPackage& package) {
  const SourcePackage source = source_package_of(package);
  std::vector<opc::OutputPart> parts;
  parts.reserve(source.parts->size());
  for (const opc::PackagePart& part : *source.parts) parts.push_back(unchanged_source_part(part));
  auto bytes = opc::write_package_preserving(parts, source.archive, entry_key);
  if (!bytes) return std::unexpected(PackageError::container(std::move(bytes).error()));
  return std::move(*bytes);
}

}  // namespace velmora::pptx::writer

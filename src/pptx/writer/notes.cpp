#include "pptx/writer/notes.hpp"

#include <unordered_set>

#include "json/try.hpp"
#include "pptx/package/source.hpp"
#include "pptx/writer/bookkeeping.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/staging.hpp"
#include "pptx/writer/write_pass.hpp"

namespace velmora::pptx::writer {
namespace {

template <class Visit>
void for_each_line(std::string_view text, const Visit& visit) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

xml::XmlElement* child_named_in(xml::XmlElement* element, std::string_view local) {
  if (!element) return nullptr;
  for (xml::XmlNode& child : element->children)
    if (xml::XmlElement* e = child.element(); e && xml::local_name(e->name) == local) return e;
  return nullptr;
}

bool is_body_placeholder(xml::XmlElement& shape) {
  if (xml::local_name(shape.name) != "sp") return false;
  const xml::XmlElement* placeholder = child_named_in(child_named_in(child_named_in(&shape, "nvSpPr"), "nvPr"), "ph");
  const xml::XmlName* type = placeholder ? xml::attribute(*placeholder, "type") : nullptr;
  return type && *type == "body";
}

xml::XmlElement new_notes_tree(std::string_view text) {
  xml::XmlElement tree = node(
      "p:spTree", {},
      {node("p:nvGrpSpPr", {}, {node("p:cNvPr", {{"id", "1"}, {"name", ""}}), node("p:cNvGrpSpPr"), node("p:nvPr")}),
       node("p:grpSpPr"), new_notes_body_shape(text, 2)});
  return node("p:notes", {{"xmlns:a", kDrawingMlNamespace}, {"xmlns:p", kPresentationMlNamespace}},
              {node("p:cSld", {}, {std::move(tree)})});
}

// Replaces the notes text of an existing notes slide.
std::expected<void, PackageError> set_notes_text(xml::XmlElement& root, std::string_view text,
                                                 const std::string& name) {
  xml::XmlElement* tree = child_named_in(child_named_in(&root, "cSld"), "spTree");
  if (!tree) return std::unexpected(write_failed_error(name, "notes slide has no shape tree"));
  xml::XmlElement* body_shape = nullptr;
  for (xml::XmlNode& child : tree->children)
    if (xml::XmlElement* e = child.element(); e && is_body_placeholder(*e)) {
      body_shape = e;
      break;
    }
  if (!body_shape) {
    const std::uint64_t id = next_shape_id(*tree);
    if (id > UINT32_MAX) return std::unexpected(write_failed_error(name, "the shape id space is exhausted"));
    tree->children.emplace_back(new_notes_body_shape(text, id));
    return {};
  }
  xml::XmlElement* body = child_named_in(body_shape, "txBody");
  if (!body) {
    body_shape->children.emplace_back(notes_body_with_text(""));
    body = body_shape->children.back().element();
  }
  body->children.erase_if(
      [](const xml::XmlNode& n) { return n.element() && xml::local_name(n.element()->name) == "p"; });
  for_each_line(text, [&](std::string_view line) { body->children.emplace_back(new_notes_paragraph(line)); });
  return {};
}

std::expected<void, PackageError> write_one_notes(WritePass& pass, const NotesSave& entry,
                                                  const std::unordered_set<std::string>& targets) {
  const std::optional<ResolvedSlide> slide = VELMORA_TRY(resolve_plan_slide(pass, entry.slide));
  if (!slide) return {};
  const std::string notes_type = office_relationship_type(kNotesSlideRelationshipSuffix);
  const std::optional<std::string> existing = first_relationship_target(pass.package(), slide->partPath, notes_type);
  if (entry.text.empty() && !existing) return {};
  std::string name;
  if (existing) {
    name = *existing;
  } else {
    name = new_part_name(
               pass.staging, slide_number_from_path(slide->partPath),
               [](std::uint64_t n) { return "ppt/notesSlides/notesSlide" + std::to_string(n) + ".xml"; }, targets)
               .name;
  }
  pass.dropped.erase(name);
  pass.dropped.erase(relationships_part_path(name));
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(pass.staging, name, pass.budget));
  if (root) {
    VELMORA_TRY(set_notes_text(*root, entry.text, name));
    put_xml_part(pass.staging, name, *root);
    return {};
  }
  put_xml_part(pass.staging, name, new_notes_tree(entry.text));
  VELMORA_TRY(patch_content_types(pass.staging, pass.budget, name, kNotesSlideContentType));
  // A notes slide that a relationship names but the archive lacks keeps its
  // relationships; it only needed its bytes and its content type.
  if (existing) return {};
  VELMORA_TRY(patch_part_relationships(pass.staging, pass.budget, relationships_part_path(slide->partPath), notes_type,
                                       relative_target_path(slide->partPath, name)));
  const std::string notes_rels = relationships_part_path(name);
  VELMORA_TRY(patch_part_relationships(pass.staging, pass.budget, notes_rels,
                                       office_relationship_type(kSlideRelationshipSuffix),
                                       relative_target_path(name, slide->partPath)));
  if (auto master = first_relationship_target(pass.package(), pass.package().presentation.partPath,
                                              kNotesMasterRelationshipSuffix, true))
    VELMORA_TRY(patch_part_relationships(pass.staging, pass.budget, notes_rels,
                                         office_relationship_type(kNotesMasterRelationshipSuffix),
                                         relative_target_path(name, *master)));
  return {};
}

}  // namespace

xml::XmlElement new_notes_paragraph(std::string_view line) {
  return node("a:p", {{"xmlns:a", kDrawingMlNamespace}},
              {node("a:r", {}, {xml::with_text(xml::XmlElement("a:t"), line)})});
}

xml::XmlElement notes_body_with_text(std::string_view text) {
  xml::XmlElement body = node("p:txBody", {{"xmlns:a", kDrawingMlNamespace}, {"xmlns:p", kPresentationMlNamespace}},
                              {node("a:bodyPr"), node("a:lstStyle")});
  for_each_line(text, [&](std::string_view line) { body.children.emplace_back(new_notes_paragraph(line)); });
  return body;
}

xml::XmlElement new_notes_body_shape(std::string_view text, std::uint64_t shape_id) {
  const std::string id = std::to_string(shape_id);
  return node("p:sp", {{"xmlns:a", kDrawingMlNamespace}, {"xmlns:p", kPresentationMlNamespace}},
              {node("p:nvSpPr", {},
                    {node("p:cNvPr", {{"id", id}, {"name", "Notes Placeholder"}}),
                     node("p:cNvSpPr", {}, {node("a:spLocks", {{"noGrp", "1"}})}),
                     node("p:nvPr", {}, {node("p:ph", {{"type", "body"}, {"idx", "1"}})})}),
               node("p:spPr", {},
                    {node("a:xfrm", {},
                          {node("a:off", {{"x", "685800"}, {"y", "4351338"}}),
                           node("a:ext", {{"cx", "5486400"}, {"cy", "3200400"}})})}),
               notes_body_with_text(text)});
}

std::expected<void, PackageError> write_notes(WritePass& pass, const std::vector<NotesSave>& notes) {
  // Notes slides that relationships name stay reserved even without an entry.
  std::unordered_set<std::string> targets;
  const std::string notes_type = office_relationship_type(kNotesSlideRelationshipSuffix);
  for (const auto& [owner, list] : pass.package().relationships)
    for (const model::Relationship& r : list)
      if (r.relationshipType == notes_type && r.resolvedTarget) targets.insert(part_name_key(*r.resolvedTarget));
  for (const NotesSave& entry : notes) VELMORA_TRY(write_one_notes(pass, entry, targets));
  return {};
}

}  // namespace velmora::pptx::writer

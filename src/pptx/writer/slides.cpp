// New slide parts, the new slide order and the presentation part that lists
// the slides.
#include <algorithm>
#include <unordered_set>

#include "json/try.hpp"
#include "pptx/package/source.hpp"
#include "pptx/writer/bookkeeping.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/new_shape.hpp"
#include "pptx/writer/write_pass.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::writer {
namespace {

constexpr std::uint32_t kLargestSlideId = 2147483647;
constexpr std::uint32_t kFirstSlideId = 256;

xml::XmlElement slide_element(std::string name,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> attrs,
                              std::vector<xml::XmlNode> children = {}) {
  xml::XmlElement e(std::move(name));
  for (auto [key, value] : attrs) xml::set_attribute(e, key, value);
  e.children = std::move(children);
  return e;
}

std::string qualified(std::string_view prefix, std::string_view local) { return qualified_name(prefix, local); }

// Removes, at every depth below the element, the child elements the predicate
// selects; each level is filtered before it is entered.
template <class Predicate>
void remove_children_where(xml::XmlElement& root, const Predicate& predicate) {
  std::vector<xml::XmlElement*> stack{&root};
  while (!stack.empty()) {
    xml::XmlElement* e = stack.back();
    stack.pop_back();
    e->children.erase_if([&](const xml::XmlNode& node) { return node.element() && predicate(*node.element()); });
    for (xml::XmlNode& child : e->children)
      if (xml::XmlElement* c = child.element()) stack.push_back(c);
  }
}

const xml::XmlName* attribute_ending_with_id(const xml::XmlElement& e) {
  for (const auto& [name, value] : e.attributes)
    if (name.ends_with(":id")) return &value;
  return nullptr;
}

std::expected<xml::XmlElement, PackageError> parse_source_part(WritePass& pass, std::string_view name) {
  std::optional<xml::XmlElement> root = VELMORA_TRY(parse_current_part(pass.staging, name, pass.budget));
  if (!root || !pass.staging.is_source_part(name))
    return std::unexpected(PackageError::missing_part(std::string(name)));
  return std::move(*root);
}

std::expected<std::uint32_t, PackageError> next_slide_id(const WritePass& pass) {
  const std::string& presentation = pass.package().presentation.partPath;
  std::optional<std::uint32_t> last;
  if (!pass.new_slides.empty()) {
    last = pass.new_slides.back().id;
  } else {
    for (const model::SlideReference& slide : pass.package().presentation.slides)
      last = std::max(last.value_or(0), slide.id);
  }
  if (!last) return kFirstSlideId;
  if (*last >= kLargestSlideId)
    return std::unexpected(write_failed_error(presentation, "the slide id space is exhausted"));
  return std::max(kFirstSlideId, *last + 1);
}

std::expected<void, PackageError> write_new_slide(WritePass& pass, const NewSlide& entry, std::size_t position) {
  const model::PptxPackage& package = pass.package();
  NewPartName named = new_part_name(pass.staging, pass.next_slide_number,
                                    [](std::uint64_t n) { return "ppt/slides/slide" + std::to_string(n) + ".xml"; });
  pass.next_slide_number = named.number + 1;
  const std::string path = std::move(named.name);
  const std::string relationship_id = "rId" + std::to_string(pass.next_presentation_relationship++);
  const std::uint32_t id = VELMORA_TRY(next_slide_id(pass));

  const model::SlideLayout* layout = nullptr;
  if (entry.layoutPartPath)
    for (const model::SlideLayout& candidate : package.layouts)
      if (candidate.partPath == *entry.layoutPartPath) layout = &candidate;
  if (!layout && !package.layouts.empty()) layout = &package.layouts.front();
  if (layout) {
    xml::XmlElement rels = new_relationships_root();
    const std::string type = office_relationship_type(kSlideLayoutRelationshipSuffix);
    const std::string target = relative_target_path(path, layout->partPath);
    rels.children.emplace_back(slide_element("Relationship", {{"Id", "rId1"}, {"Type", type}, {"Target", target}}));
    put_xml_part(pass.staging, relationships_part_path(path), rels);
  }

  xml::XmlElement tree =
      slide_element("p:spTree", {},
                    {slide_element("p:nvGrpSpPr", {},
                                   {slide_element("p:cNvPr", {{"id", "1"}, {"name", ""}}),
                                    slide_element("p:cNvGrpSpPr", {}), slide_element("p:nvPr", {})}),
                     slide_element("p:grpSpPr", {},
                                   {slide_element("a:xfrm", {},
                                                  {slide_element("a:off", {{"x", "0"}, {"y", "0"}}),
                                                   slide_element("a:ext", {{"cx", "0"}, {"cy", "0"}}),
                                                   slide_element("a:chOff", {{"x", "0"}, {"y", "0"}}),
                                                   slide_element("a:chExt", {{"cx", "0"}, {"cy", "0"}})})})});
  std::optional<std::uint32_t> next_shape = 2;
  const NamespacePrefixes prefixes{"a", "p", "r"};
  for (const NewShapeSpec& new_shape : entry.newShapes)
    tree.children.emplace_back(
        VELMORA_TRY(build_new_shape(new_shape, next_shape, prefixes, path, pass.staging, pass.budget)));
  xml::XmlElement common_slide("p:cSld");
  if (entry.name) xml::set_attribute(common_slide, "name", *entry.name);
  common_slide.children.emplace_back(std::move(tree));
  xml::XmlElement slide = slide_element(
      "p:sld",
      {{"xmlns:a", kDrawingMlNamespace},
       {"xmlns:r", kOfficeRelationshipsNamespace},
       {"xmlns:p", kPresentationMlNamespace}},
      {std::move(common_slide), slide_element("p:clrMapOvr", {}, {slide_element("a:masterClrMapping", {})})});
  put_xml_part(pass.staging, path, slide);

  pass.new_slide_at[position] = pass.new_slides.size();
  pass.order.emplace_back(pass.new_slides.size());
  pass.new_slides.push_back(model::SlideReference{id, relationship_id, path});
  return {};
}

}  // namespace

void fix_slide_numbering(WritePass& pass) {
  std::uint64_t largest = 0;
  bool any = false;
  for (const opc::PackagePart& part : *pass.staging.source().parts) {
    std::string_view name = part.name;
    if (!name.starts_with("ppt/slides/slide") || !name.ends_with(".xml")) continue;
    name.remove_prefix(16);
    name.remove_suffix(4);
    if (auto n = parse_plain_u64(name)) largest = std::max(largest, *n), any = true;
  }
  // New slides take the first free numbers from here on (new_part_name).
  pass.next_slide_number = any ? largest + 1 : 1;

  std::uint64_t largest_relationship = 0;
  const auto& relationships = pass.package().relationships;
  if (auto it = relationships.find(pass.package().presentation.partPath); it != relationships.end())
    for (const model::Relationship& r : it->second)
      if (auto n = relationship_id_number(r.id)) largest_relationship = std::max(largest_relationship, *n);
  pass.next_presentation_relationship = largest_relationship + 1;
}

std::expected<void, PackageError> write_new_slides_and_order(WritePass& pass, const SavePlan& plan) {
  const auto& sources = pass.package().presentation.slides;
  for (std::size_t position = 0; position < plan.slides.size(); ++position) {
    const SlideSave& save = plan.slides[position];
    if (const NewSlide* entry = std::get_if<NewSlide>(&save)) {
      VELMORA_TRY(write_new_slide(pass, *entry, position));
      continue;
    }
    const std::string& path = std::holds_alternative<UnchangedSlide>(save)
                                  ? std::get<UnchangedSlide>(save).sourcePartPath
                                  : std::get<ChangedSlide>(save).sourcePartPath;
    auto it = std::ranges::find(sources, path, &model::SlideReference::partPath);
    if (it == sources.end()) return std::unexpected(write_failed_error(path, "not a slide of this deck"));
    pass.order.emplace_back(&*it);
  }
  return {};
}

bool slide_list_changed(const WritePass& pass) {
  const auto& sources = pass.package().presentation.slides;
  if (!pass.new_slides.empty() || pass.order.size() != sources.size()) return true;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (std::get<const model::SlideReference*>(pass.order[i]) != &sources[i]) return true;
  return false;
}

std::expected<void, PackageError> write_presentation_part(WritePass& pass) {
  const std::string& path = pass.package().presentation.partPath;
  xml::XmlElement root = VELMORA_TRY(parse_source_part(pass, path));
  const std::string p = ensure_namespace_prefix(root, kPresentationMlNamespace, "p");
  const std::string r = ensure_namespace_prefix(root, kOfficeRelationshipsNamespace, "r");
  const std::string r_id = qualified(r, "id");

  // A missing slide id list goes after the master id lists (slide, notes and
  // handout masters), where the part's schema orders it.
  if (!xml::child_by_local_name(root, "sldIdLst")) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
      const xml::XmlElement* e = root.children[i].element();
      if (!e) continue;
      const std::string_view local = xml::local_name(e->name);
      if (local == "sldMasterIdLst" || local == "notesMasterIdLst" || local == "handoutMasterIdLst") at = i + 1;
    }
    root.children.insert(root.children.begin() + static_cast<std::ptrdiff_t>(at),
                         xml::XmlElement(qualified(p, "sldIdLst")));
  }
  xml::XmlElement* list = nullptr;
  for (xml::XmlNode& child : root.children)
    if (xml::XmlElement* e = child.element(); e && xml::local_name(e->name) == "sldIdLst") {
      list = e;
      break;
    }
  if (!list) return std::unexpected(write_failed_error(path, "missing slide id list"));

  std::unordered_map<std::string, xml::XmlElement> kept;
  for (xml::XmlNode& child : list->children) {
    xml::XmlElement* e = child.element();
    if (!e || xml::local_name(e->name) != "sldId") continue;
    const xml::XmlName* key = xml::attribute(*e, r_id);
    if (!key) key = attribute_ending_with_id(*e);
    if (key) kept.insert_or_assign(key->str(), std::move(*e));
  }
  list->children.clear();
  auto new_entry = [&](std::uint32_t id, std::string_view relationship_id) {
    xml::XmlElement e(qualified(p, "sldId"));
    xml::set_attribute_owned(e, "id", std::to_string(id));
    xml::set_attribute(e, r_id, relationship_id);
    return e;
  };
  for (const OrderedSlide& slide : pass.order) {
    if (const std::size_t* index = std::get_if<std::size_t>(&slide)) {
      const model::SlideReference& ref = pass.new_slides[*index];
      list->children.emplace_back(new_entry(ref.id, ref.relationshipId));
      continue;
    }
    const model::SlideReference& ref = *std::get<const model::SlideReference*>(slide);
    if (auto it = kept.find(ref.relationshipId); it != kept.end()) {
      list->children.emplace_back(std::move(it->second));
      kept.erase(it);
    } else {
      list->children.emplace_back(new_entry(ref.id, ref.relationshipId));
    }
  }

  if (!pass.removed.empty()) {
    std::unordered_set<std::string> removed_ids, removed_relationships;
    for (const model::SlideReference* slide : pass.removed) {
      removed_ids.insert(std::to_string(slide->id));
      removed_relationships.insert(slide->relationshipId);
    }
    for (xml::XmlNode& child : root.children) {
      xml::XmlElement* e = child.element();
      if (!e) continue;
      const std::string_view local = xml::local_name(e->name);
      if (local == "extLst") {
        remove_children_where(*e, [&](const xml::XmlElement& x) {
          const xml::XmlName* id = xml::attribute(x, "id");
          return xml::local_name(x.name) == "sldId" && id && removed_ids.contains(id->str());
        });
      } else if (local == "custShowLst") {
        remove_children_where(*e, [&](const xml::XmlElement& x) {
          if (xml::local_name(x.name) != "sld") return false;
          for (const auto& [name, value] : x.attributes)
            if (name.ends_with(":id") && removed_relationships.contains(value.str())) return true;
          return false;
        });
      }
    }
  }
  put_xml_part(pass.staging, path, root);

  const std::string rels_path = relationships_part_path(path);
  xml::XmlElement rels = VELMORA_TRY(parse_source_part(pass, rels_path));
  std::unordered_set<std::string> removed_relationships;
  for (const model::SlideReference* slide : pass.removed) removed_relationships.insert(slide->relationshipId);
  rels.children.erase_if([&](const xml::XmlNode& node) {
    const xml::XmlElement* e = node.element();
    if (!e || xml::local_name(e->name) != "Relationship") return false;
    const xml::XmlName* id = xml::attribute(*e, "Id");
    return id && removed_relationships.contains(id->str());
  });
  const std::string slide_type = office_relationship_type(kSlideRelationshipSuffix);
  for (const model::SlideReference& slide : pass.new_slides) {
    const std::string target = relative_target_path(path, slide.partPath);
    rels.children.emplace_back(
        slide_element("Relationship", {{"Id", slide.relationshipId}, {"Type", slide_type}, {"Target", target}}));
  }
  put_xml_part(pass.staging, rels_path, rels);

  std::optional<xml::XmlElement> types = VELMORA_TRY(parse_current_part(pass.staging, kContentTypesPart, pass.budget));
  if (!types) return std::unexpected(PackageError::missing_part(std::string(kContentTypesPart)));
  types->children.erase_if([&](const xml::XmlNode& node) {
    const xml::XmlElement* e = node.element();
    if (!e || xml::local_name(e->name) != "Override") return false;
    const xml::XmlName* name = xml::attribute(*e, "PartName");
    return name && name->starts_with('/') && pass.dropped.contains(std::string(name->substr(1)));
  });
  for (const model::SlideReference& slide : pass.new_slides)
    types->children.emplace_back(
        slide_element("Override", {{"PartName", "/" + slide.partPath}, {"ContentType", kSlideContentType}}));
  put_xml_part(pass.staging, kContentTypesPart, *types);
  return {};
}

}  // namespace velmora::pptx::writer

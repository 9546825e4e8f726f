#include "pptx/writer/shape_tree.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "json/try.hpp"
#include "pptx/content/slide_content.hpp"
#include "pptx/writer/fill.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/new_shape.hpp"
#include "pptx/writer/paragraph.hpp"
#include "pptx/writer/run_properties.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::pptx::writer {

using xml::XmlElement;
using xml::XmlNode;

namespace {

using Written = std::expected<void, PackageError>;

// A shape of the container as the source holds it: the container child at
// `container_index` itself, or, inside the alternate content there, the
// element reached by stepping through `path` (chosen branch, then positions
// within it, nested alternate content included).
struct ShapeSlot {
  std::size_t container_index;
  std::vector<std::size_t> path;
};

bool is_named(const XmlNode& node, std::string_view local) {
  const XmlElement* e = node.element();
  return e && xml::local_name(e->name) == local;
}

XmlElement* child_named(XmlElement& element, std::string_view local) {
  for (XmlNode& node : element.children)
    if (is_named(node, local)) return node.element();
  return nullptr;
}

void collect_alternate_content_slots(const XmlElement& alternate_content, std::size_t container_index,
                                     std::vector<std::size_t>& path, bool connectors_excluded,
                                     std::vector<ShapeSlot>& slots) {
  const std::optional<std::size_t> chosen = xml::select_alternate_content(alternate_content);
  if (!chosen) return;
  const XmlElement* branch = alternate_content.children[*chosen].element();
  if (!branch) return;
  path.push_back(*chosen);
  for (std::size_t i = 0; i < branch->children.size(); ++i) {
    const XmlElement* e = branch->children[i].element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (is_shape_element(connectors_excluded, local)) {
      path.push_back(i);
      slots.push_back({container_index, path});
      path.pop_back();
    } else if (local == "AlternateContent") {
      path.push_back(i);
      collect_alternate_content_slots(*e, container_index, path, connectors_excluded, slots);
      path.pop_back();
    }
  }
  path.pop_back();
}

// The shapes of the container in document order.
std::vector<ShapeSlot> collect_shape_slots(const XmlElement& container, bool connectors_excluded) {
  std::vector<ShapeSlot> slots;
  std::vector<std::size_t> path;
  for (std::size_t i = 0; i < container.children.size(); ++i) {
    const XmlElement* e = container.children[i].element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (is_shape_element(connectors_excluded, local))
      slots.push_back({i, {}});
    else if (local == "AlternateContent")
      collect_alternate_content_slots(*e, i, path, connectors_excluded, slots);
  }
  return slots;
}

// Removes the shapes no entry names from inside alternate content: the whole
// element when its chosen branch holds nothing else, else shape by shape,
// lowering the positions of the slots that follow each removed one.
void remove_unkept_alternate_shapes(std::vector<std::optional<XmlNode>>& children, std::vector<ShapeSlot>& slots,
                                    const std::vector<bool>& kept) {
  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t s = 0; s < slots.size(); ++s)
    if (!slots[s].path.empty()) groups[slots[s].container_index].push_back(s);
  for (const auto& [index, members] : groups) {
    XmlElement& alternate_content = *children[index]->element();
    std::vector<std::vector<std::size_t>> unkept;
    for (std::size_t s : members)
      if (!kept[s]) unkept.push_back(slots[s].path);
    if (unkept.empty()) continue;
    if (unkept.size() == members.size()) {
      const std::size_t branch_position = unkept.front().front();
      const XmlElement& branch = *alternate_content.children[branch_position].element();
      bool only_unkept = true;
      for (std::size_t i = 0; i < branch.children.size() && only_unkept; ++i)
        if (branch.children[i].element())
          only_unkept = std::ranges::find(unkept, std::vector<std::size_t>{branch_position, i}) != unkept.end();
      if (only_unkept) {
        children[index].reset();
        continue;
      }
    }
    std::ranges::sort(unkept);
    for (auto removed = unkept.rbegin(); removed != unkept.rend(); ++removed) {
      const std::vector<std::size_t>& path = *removed;
      XmlElement* parent = &alternate_content;
      for (std::size_t d = 0; parent && d + 1 < path.size(); ++d)
        parent = path[d] < parent->children.size() ? parent->children[path[d]].element() : nullptr;
      if (!parent || path.back() >= parent->children.size()) continue;
      parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(path.back()));
      const std::size_t depth = path.size() - 1;
      for (std::size_t s : members) {
        std::vector<std::size_t>& other = slots[s].path;
        if (other.size() >= path.size() && std::equal(path.begin(), path.begin() + depth, other.begin()) &&
            other[depth] > path.back())
          --other[depth];
      }
    }
  }
}

class TreeWriter {
 public:
  TreeWriter(XmlElement& container, const ShapeTreeContext& context) : container_(container), context_(context) {}

  Written run(const std::vector<ShapeWrite>& writes);

 private:
  PackageError failed(std::string message) const { return write_failed_error(context_.part_path, message); }
  bool is_shape(const XmlNode& node) const {
    const XmlElement* e = node.element();
    return e && is_shape_element(context_.connectors_excluded, xml::local_name(e->name));
  }
  // Moves the non-shape nodes still in place below `limit` to the output.
  void carry(std::size_t limit) {
    for (; carried_ < std::min(limit, children_.size()); ++carried_) {
      std::optional<XmlNode>& node = children_[carried_];
      if (node && !is_shape(*node)) {
        output_.push_back(std::move(*node));
        node.reset();
      }
    }
  }
  std::size_t first_ext_lst() const {
    for (std::size_t i = 0; i < children_.size(); ++i)
      if (children_[i] && is_named(*children_[i], "extLst")) return i;
    return children_.size();
  }
  Written place_source_shape(std::size_t source_index, const ShapePatch* patch);
  Written patch_shape(XmlElement& target, const ShapePatch& patch);
  Written patch_transform(XmlElement& target, XmlElement* properties, const ShapePatch& patch);
  Written patch_text_body(XmlElement& target, const TextBodyPatch& patch);

  XmlElement& container_;
  const ShapeTreeContext& context_;
  std::vector<std::optional<XmlNode>> children_;
  std::vector<ShapeSlot> slots_;
  std::vector<XmlNode> output_;
  std::map<std::size_t, std::size_t> moved_alternate_content_;
  std::size_t carried_ = 0;
};

Written TreeWriter::run(const std::vector<ShapeWrite>& writes) {
  slots_ = collect_shape_slots(container_, context_.connectors_excluded);
  children_.reserve(container_.children.size());
  for (XmlNode& node : container_.children) children_.emplace_back(std::move(node));
  container_.children.clear();

  std::vector<bool> kept(slots_.size(), false);
  std::optional<std::size_t> last_source_entry;
  for (std::size_t w = 0; w < writes.size(); ++w) {
    std::optional<std::size_t> index;
    if (const auto* keep = std::get_if<KeepShape>(&writes[w].value)) index = keep->sourceIndex;
    if (const auto* patch = std::get_if<PatchShape>(&writes[w].value)) index = patch->sourceIndex;
    if (!index) continue;
    last_source_entry = w;
    if (*index < slots_.size()) kept[*index] = true;
  }
  remove_unkept_alternate_shapes(children_, slots_, kept);

  carry(slots_.empty() ? first_ext_lst() : slots_.front().container_index);
  for (std::size_t w = 0; w < writes.size(); ++w) {
    const auto& entry = writes[w].value;
    if (const auto* added = std::get_if<NewShape>(&entry)) {
      // New shapes after the last source shape go after the tree's other
      // content, before its extension list.
      if (!last_source_entry || w > *last_source_entry) carry(first_ext_lst());
      output_.emplace_back(VELMORA_TRY(build_new_shape(added->new_shape, context_.next_id, context_.prefixes,
                                                       context_.part_path, context_.staging, context_.budget)));
    } else if (const auto* keep = std::get_if<KeepShape>(&entry)) {
      VELMORA_TRY(place_source_shape(keep->sourceIndex, nullptr));
    } else {
      const auto& patch = std::get<PatchShape>(entry);
      VELMORA_TRY(place_source_shape(patch.sourceIndex, &patch.patch));
    }
  }

  for (std::optional<XmlNode>& node : children_)
    if (node && !is_shape(*node)) output_.push_back(std::move(*node));
  container_.children = std::move(output_);
  return {};
}

Written TreeWriter::place_source_shape(std::size_t source_index, const ShapePatch* patch) {
  const std::string index_text = format_signed_integer(static_cast<std::int64_t>(source_index));
  if (source_index >= slots_.size()) return std::unexpected(failed("shape index " + index_text + " is not available"));
  const ShapeSlot& slot = slots_[source_index];
  carry(slot.container_index);
  std::size_t position;
  if (auto moved = moved_alternate_content_.find(slot.container_index);
      !slot.path.empty() && moved != moved_alternate_content_.end()) {
    position = moved->second;
  } else {
    std::optional<XmlNode>& node = children_[slot.container_index];
    if (!node || node->is_text()) return std::unexpected(failed("shape index " + index_text + " was already written"));
    position = output_.size();
    output_.push_back(std::move(*node));
    node.reset();
    if (!slot.path.empty()) moved_alternate_content_[slot.container_index] = position;
  }
  if (!patch) return {};
  XmlElement* target = output_[position].element();
  for (std::size_t step : slot.path)
    target = target && step < target->children.size() ? target->children[step].element() : nullptr;
  if (!target) return std::unexpected(failed("shape index " + index_text + " is not available"));
  return patch_shape(*target, *patch);
}

Written TreeWriter::patch_shape(XmlElement& target, const ShapePatch& patch) {
  const std::string_view drawingml = context_.prefixes.drawingml;
  const std::string_view properties_name = xml::local_name(target.name) == "grpSp" ? "grpSpPr" : "spPr";
  if (patch.offset || patch.extent) VELMORA_TRY(patch_transform(target, child_named(target, properties_name), patch));
  XmlElement* properties = child_named(target, properties_name);
  auto require_properties = [&]() -> Written {
    if (!properties) return std::unexpected(failed("shape has no properties element"));
    return {};
  };
  if (patch.fill) {
    VELMORA_TRY(require_properties());
    XmlElement fill = VELMORA_TRY(write_fill(*patch.fill, drawingml, context_.part_path));
    auto existing = std::ranges::find_if(properties->children, [](const XmlNode& n) {
      return is_named_any(n, {"noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill"});
    });
    if (existing != properties->children.end())
      *existing = XmlNode(std::move(fill));
    else
      insert_before_first(*properties, std::move(fill), {"ln", "effectLst", "effectDag", "scene3d", "sp3d", "extLst"});
  }
  if (patch.outline) {
    VELMORA_TRY(require_properties());
    patch_shape_outline(*properties, *patch.outline, drawingml);
  }
  if (patch.adjustments) {
    VELMORA_TRY(require_properties());
    XmlElement* prst_geom = child_named(*properties, "prstGeom");
    if (!prst_geom) return std::unexpected(failed("cannot write adjustments onto a shape without preset geometry"));
    XmlElement* av_lst = child_named(*prst_geom, "avLst");
    if (!av_lst)
      av_lst = prst_geom->children.emplace(prst_geom->children.begin(), XmlElement(qualified_name(drawingml, "avLst")))
                   ->element();
    for (const auto& [name, value] : *patch.adjustments) {
      std::string formula = "val " + format_scaled(value, 100000);
      auto guide = std::ranges::find_if(av_lst->children, [&](const XmlNode& n) {
        const xml::XmlName* guide_name = is_named(n, "gd") ? xml::attribute(*n.element(), "name") : nullptr;
        return guide_name && *guide_name == name;
      });
      if (guide != av_lst->children.end()) {
        xml::set_attribute_owned(*guide->element(), "fmla", std::move(formula));
      } else {
        XmlElement gd(qualified_name(drawingml, "gd"));
        xml::set_attribute(gd, "name", name);
        xml::set_attribute_owned(gd, "fmla", std::move(formula));
        av_lst->children.emplace_back(std::move(gd));
      }
    }
  }
  for (const TextBodyPatch& body : patch.textBodies) VELMORA_TRY(patch_text_body(target, body));
  if (!patch.children.empty()) VELMORA_TRY(write_shape_tree(target, patch.children, context_));
  return {};
}

Written TreeWriter::patch_transform(XmlElement& target, XmlElement* properties, const ShapePatch& patch) {
  const bool frame = xml::local_name(target.name) == "graphicFrame";
  XmlElement* holder = frame ? &target : properties;
  if (!holder) return std::unexpected(failed("shape has no properties element"));
  const std::string_view drawingml = context_.prefixes.drawingml;
  const std::optional<FullTransform>& full = patch.fullTransform;
  XmlElement* xfrm = child_named(*holder, "xfrm");
  const bool created = !xfrm;
  if (created) {
    if (!(patch.offset && patch.extent) && !full)
      return std::unexpected(failed("cannot write half a transform onto a shape without one"));
    XmlElement fresh(qualified_name(frame ? std::string_view(context_.prefixes.presentationml) : drawingml, "xfrm"));
    auto at = std::ranges::find_if(holder->children,
                                   [](const XmlNode& n) { return n.element() && !is_named(n, "nvGraphicFramePr"); });
    xfrm = holder->children.emplace(at, std::move(fresh))->element();
  }
  if (full && (created || patch.sourceHasTransform)) {
    // Only what is set is written; existing attributes are never removed.
    if (full->rotation != 0) xml::set_attribute_owned(*xfrm, "rot", format_scaled(full->rotation, 60000));
    if (full->flipH) xml::set_attribute(*xfrm, "flipH", "1");
    if (full->flipV) xml::set_attribute(*xfrm, "flipV", "1");
  }
  XmlElement* off = child_named(*xfrm, "off");
  if (patch.offset || (full && !off)) {
    if (!off)
      off = xfrm->children.emplace(xfrm->children.begin(), XmlElement(qualified_name(drawingml, "off")))->element();
    xml::set_attribute_owned(*off, "x", format_signed_integer(patch.offset ? patch.offset->x : full->x));
    xml::set_attribute_owned(*off, "y", format_signed_integer(patch.offset ? patch.offset->y : full->y));
  }
  XmlElement* ext = child_named(*xfrm, "ext");
  if (patch.extent || (full && !ext && !patch.sizeInherited)) {
    if (!ext) {
      auto after_off = std::ranges::find_if(xfrm->children, [](const XmlNode& n) { return is_named(n, "off"); });
      if (after_off != xfrm->children.end()) ++after_off;
      ext = xfrm->children.emplace(after_off, XmlElement(qualified_name(drawingml, "ext")))->element();
    }
    xml::set_attribute_owned(*ext, "cx", format_signed_integer(patch.extent ? patch.extent->cx : full->cx));
    xml::set_attribute_owned(*ext, "cy", format_signed_integer(patch.extent ? patch.extent->cy : full->cy));
  }
  return {};
}

// The element holding the text body: the shape itself, or one table cell of
// a graphic frame (counting only rows and cells).
XmlElement* find_text_holder(XmlElement& target, const TextBodyPatch& patch) {
  const auto* cell = std::get_if<TableCellTarget>(&patch.target);
  if (!cell) return &target;
  XmlElement* table = child_named(target, "graphic");
  if (table) table = child_named(*table, "graphicData");
  if (table) table = child_named(*table, "tbl");
  auto nth_named = [](XmlElement* parent, std::string_view local, std::uint32_t n) -> XmlElement* {
    if (!parent) return nullptr;
    for (XmlNode& node : parent->children)
      if (is_named(node, local) && n-- == 0) return node.element();
    return nullptr;
  };
  return nth_named(nth_named(table, "tr", cell->row), "tc", cell->column);
}

Written TreeWriter::patch_text_body(XmlElement& target, const TextBodyPatch& patch) {
  XmlElement* holder = find_text_holder(target, patch);
  XmlElement* body = holder ? child_named(*holder, "txBody") : nullptr;
  if (!body && holder && std::holds_alternative<TableCellTarget>(patch.target)) {
    // A cell may hold no text body at all, only its properties: the text goes
    // into a new body placed ahead of them, as a cell orders its children.
    const std::string_view drawingml = context_.prefixes.drawingml;
    XmlElement fresh(qualified_name(drawingml, "txBody"));
    fresh.children.emplace_back(XmlElement(qualified_name(drawingml, "bodyPr")));
    fresh.children.emplace_back(XmlElement(qualified_name(drawingml, "lstStyle")));
    body = &insert_before_first(*holder, std::move(fresh), {"tcPr", "extLst"});
  }
  if (!body) return std::unexpected(failed("text target has no body"));
  std::vector<std::optional<XmlElement>> sources;
  std::vector<XmlNode> children;
  for (XmlNode& node : body->children) {
    if (is_named(node, "p"))
      sources.emplace_back(std::move(*node.element()));
    else if (const xml::XmlName* text = node.text(); !text || !xml::is_all_white_space(*text))
      children.push_back(std::move(node));
  }
  for (const ParagraphPatch& paragraph : patch.paragraphs) {
    std::optional<XmlElement> source;
    if (paragraph.sourceIndex && *paragraph.sourceIndex < sources.size())
      source = std::exchange(sources[*paragraph.sourceIndex], std::nullopt);
    if (source && !paragraph.changed)
      children.emplace_back(std::move(*source));
    else
      children.emplace_back(
          write_paragraphs(paragraph, std::move(source), context_.colors, context_.prefixes.drawingml));
  }
  if (std::ranges::none_of(children, [](const XmlNode& n) { return is_named(n, "p"); }))
    children.emplace_back(XmlElement(qualified_name(context_.prefixes.drawingml, "p")));
  body->children = std::move(children);
  return {};
}

}  // namespace

bool is_shape_element(bool connectors_excluded, std::string_view local) {
  return local == "sp" || local == "pic" || local == "graphicFrame" || local == "grpSp" ||
         (local == "cxnSp" && !connectors_excluded);
}

std::vector<const XmlElement*> source_shape_elements(const XmlElement& container, bool connectors_excluded) {
  std::vector<const XmlElement*> shapes;
  for (const ShapeSlot& slot : collect_shape_slots(container, connectors_excluded)) {
    const XmlElement* shape = container.children[slot.container_index].element();
    for (std::size_t step : slot.path) shape = shape->children[step].element();
    shapes.push_back(shape);
  }
  return shapes;
}

bool writes_keep_shapes_in_place(const std::vector<ShapeWrite>& writes, std::size_t source_shapes) {
  if (writes.size() != source_shapes) return false;
  for (std::size_t w = 0; w < writes.size(); ++w) {
    const auto* keep = std::get_if<KeepShape>(&writes[w].value);
    const auto* patch = std::get_if<PatchShape>(&writes[w].value);
    if (!(keep && keep->sourceIndex == w) && !(patch && patch->sourceIndex == w)) return false;
  }
  return true;
}

std::expected<void, PackageError> write_shape_tree(XmlElement& container, const std::vector<ShapeWrite>& writes,
                                                   const ShapeTreeContext& context) {
  return TreeWriter(container, context).run(writes);
}

void patch_shape_outline(XmlElement& properties, const model::ShapeOutline& outline, std::string_view prefix) {
  if (XmlElement* ln = child_named(properties, "ln")) {
    model::ShapeOutline source = content::read_outline(*ln);
    source.width = outline.width;
    if (source == outline) {
      if (outline.width)
        xml::set_attribute_owned(*ln, "w", format_scaled(*outline.width));
      else
        xml::remove_attribute(*ln, "w");
      return;
    }
    *ln = write_outline(outline, prefix);
    return;
  }
  insert_before_first(properties, write_outline(outline, prefix),
                      {"effectLst", "effectDag", "scene3d", "sp3d", "extLst"});
}

}  // namespace velmora::pptx::writer

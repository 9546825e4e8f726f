// Slide, layout and master content: name, background and the shape tree with
// its shapes, pictures, graphic frames, groups and alternate content.
//
// The tree is walked with an explicit stack of open groups and chosen
// alternate-content branches, so nesting depth costs heap memory only.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "pptx/content/readers.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::pptx::content {

namespace {

std::optional<ShapeSize> extent_size(const xml::XmlElement* xfrm) {
  const xml::XmlElement* ext = child(xfrm, "ext");
  auto cx = attr_emu(ext, "cx");
  auto cy = attr_emu(ext, "cy");
  if (!cx || !cy || *cx < 1 || *cy < 1) return std::nullopt;
  return ShapeSize{static_cast<double>(*cx), static_cast<double>(*cy)};
}

// The fill, outline and effects of a shape's or picture's properties, read
// straight into the record's (empty) boxes.
void read_decoration_into(const xml::XmlElement* sp_pr, model::Boxed<model::ShapeFill>& fill,
                          model::Boxed<model::ShapeOutline>& outline, model::Boxed<model::ShapeEffects>& effects) {
  if (!sp_pr) return;
  fill = first_child_fill(sp_pr);
  if (const xml::XmlElement* ln = xml::child_by_local_name(*sp_pr, "ln");
      ln && !xml::child_by_local_name(*ln, "noFill"))
    outline = read_outline(*ln);
  effects = read_shape_effects(sp_pr->children);
}

// An optional or boxed fill (shapes keep theirs out of line, backgrounds in
// place).
template <class Fill>
bool is_group_fill(const Fill& fill) {
  return fill && fill->type == "group";
}

// One open container of the walk: the tree itself, a group, or a chosen
// alternate-content branch whose shapes go to the enclosing list.
struct Frame {
  enum class Kind { tree, group, branch };
  Kind kind = Kind::tree;
  const xml::XmlElement* container = nullptr;
  std::size_t next = 0;
  std::vector<model::ShapeNode> shapes;
  std::optional<model::ShapeFill> group_fill;
  // Group fills still to resolve: positions in `shapes` of its own members,
  // and the fills of members of closed groups below it. A closed group's
  // member list never grows again and moves with its buffer, so those
  // pointers stay valid; each fill is resolved once, by the nearest
  // enclosing group that has a fill of its own.
  std::vector<std::size_t> pending_members;
  std::vector<model::Boxed<model::ShapeFill>*> pending_below;
};

static_assert(std::is_nothrow_move_constructible_v<model::ShapeNode>,
              "member lists must move their buffers when the list around them grows");

model::Boxed<model::ShapeFill>* fill_of(model::ShapeNode& node) {
  if (auto* s = std::get_if<model::Shape>(&node)) return &s->fill;
  if (auto* p = std::get_if<model::Picture>(&node)) return &p->fill;
  return nullptr;
}

}  // namespace

model::ShapeCommon read_nonvisual_and_transform(const xml::XmlElement* nv, const xml::XmlElement* xfrm) {
  model::ShapeCommon common;
  read_nonvisual_and_transform_into(nv, xfrm, common);
  return common;
}

void read_nonvisual_and_transform_into(const xml::XmlElement* nv, const xml::XmlElement* xfrm,
                                       model::ShapeCommon& common) {
  // The children read, each the first of its name, found in one pass.
  const xml::XmlElement* c_nv_pr = nullptr;
  const xml::XmlElement* nv_pr = nullptr;
  if (nv) find_first_children(*nv, {{"cNvPr", &c_nv_pr}, {"nvPr", &nv_pr}});
  if (c_nv_pr) {
    common.id = attr_u32(c_nv_pr, "id").value_or(0);
    if (const xml::XmlName* name = attr(c_nv_pr, "name")) common.name = name->view();
    put_value(common.description, attr(c_nv_pr, "descr"));
    common.hidden = attr_true(c_nv_pr, "hidden");
  }
  if (const xml::XmlElement* ph = child(nv_pr, "ph")) {
    model::Placeholder& placeholder = common.placeholder.emplace();
    put_value(placeholder.placeholderType, attr(ph, "type"));
    placeholder.index = attr_u32(ph, "idx");
    put_value(placeholder.orientation, attr(ph, "orient"));
    put_value(placeholder.size, attr(ph, "sz"));
  }
  if (!xfrm) return;
  model::ShapeTransform& t = common.transform;
  const xml::XmlElement* off = nullptr;
  const xml::XmlElement* ext = nullptr;
  const xml::XmlElement* ch_off = nullptr;
  const xml::XmlElement* ch_ext = nullptr;
  find_first_children(*xfrm, {{"off", &off}, {"ext", &ext}, {"chOff", &ch_off}, {"chExt", &ch_ext}});
  t.x = attr_emu(off, "x").value_or(0);
  t.y = attr_emu(off, "y").value_or(0);
  t.width = attr_emu(ext, "cx").value_or(0);
  t.height = attr_emu(ext, "cy").value_or(0);
  if (auto rot = attr_finite(xfrm, "rot")) {
    const double deg = *rot / 60000.0;
    t.rotationDeg = std::isfinite(deg) ? deg : 0.0;
  }
  t.flipH = attr_true(xfrm, "flipH");
  t.flipV = attr_true(xfrm, "flipV");
  t.childX = attr_emu(ch_off, "x");
  t.childY = attr_emu(ch_off, "y");
  t.childWidth = attr_emu(ch_ext, "cx");
  t.childHeight = attr_emu(ch_ext, "cy");
}

CountResult read_shape(const xml::XmlElement& element, const RelationshipList& relationships,
                       std::string_view part_path, ParseBudget& budget, model::Shape& shape) {
  VELMORA_TRY(count_shape(budget, part_path));
  const xml::XmlElement* sp_pr = xml::child_by_local_name(element, "spPr");
  const xml::XmlElement* xfrm = child(sp_pr, "xfrm");
  const std::optional<ShapeSize> size = extent_size(xfrm);
  if (!child(sp_pr, "prstGeom")) {
    if (const xml::XmlElement* cust = child(sp_pr, "custGeom")) shape.paths = read_custom_geometry_paths(*cust, size);
  }
  const xml::XmlElement* nv = xml::child_by_local_name(element, "nvSpPr");
  if (!nv) nv = xml::child_by_local_name(element, "nvCxnSpPr");
  read_nonvisual_and_transform_into(nv, xfrm, shape.common);
  shape.geometry = read_geometry(sp_pr);
  shape.hasPresetGeometry = child(sp_pr, "prstGeom") != nullptr;
  shape.adjustValues = read_adjust_values(sp_pr, size);
  read_decoration_into(sp_pr, shape.fill, shape.outline, shape.effects);
  shape.pictureFill = first_child_picture_fill(sp_pr, relationships);
  read_style_references_into(xml::child_by_local_name(element, "style"), sp_pr, shape.style);
  if (const xml::XmlElement* tx_body = xml::child_by_local_name(element, "txBody")) {
    VELMORA_TRY(read_text_body_into(tx_body->children, part_path, budget, shape.text.emplace()));
  }
  return {};
}

Read<model::Picture> read_picture(const xml::XmlElement& element, const RelationshipList& relationships,
                                  std::string_view part_path, ParseBudget& budget) {
  VELMORA_TRY(count_shape(budget, part_path));
  model::Picture picture;
  const xml::XmlElement* blip_fill = xml::child_by_local_name(element, "blipFill");
  const xml::XmlElement* blip = child(blip_fill, "blip");
  if (blip) picture.relationshipId = read_blip_embed(*blip, relationships);
  if (picture.relationshipId) picture.mediaPartPath = resolved_target_of(relationships, *picture.relationshipId);
  const xml::XmlElement* sp_pr = xml::child_by_local_name(element, "spPr");
  const xml::XmlElement* xfrm = child(sp_pr, "xfrm");
  read_nonvisual_and_transform_into(xml::child_by_local_name(element, "nvPicPr"), xfrm, picture.common);
  picture.crop = read_crop(child(blip_fill, "srcRect"));
  if (blip) {
    for (const xml::XmlNode& node : blip->children) {
      const xml::XmlElement* e = node.element();
      if (!e) continue;
      if (auto effect = read_blip_effects(*e)) picture.effects.push_back(std::move(*effect));
    }
  }
  picture.geometry = read_geometry(sp_pr);
  picture.adjustValues = read_adjust_values(sp_pr, extent_size(xfrm));
  read_decoration_into(sp_pr, picture.fill, picture.outline, picture.shapeEffects);
  read_style_references_into(xml::child_by_local_name(element, "style"), sp_pr, picture.style);
  return picture;
}

void resolve_group_fills(std::vector<model::ShapeNode>& shapes, const std::optional<model::ShapeFill>& group_fill) {
  // The member lists still to visit; a shape list without groups, as most
  // are, needs none.
  std::vector<std::vector<model::ShapeNode>*> lists;
  for (std::vector<model::ShapeNode>* list = &shapes; list;) {
    for (model::ShapeNode& node : *list) {
      model::Boxed<model::ShapeFill>* fill = nullptr;
      if (auto* s = std::get_if<model::Shape>(&node)) fill = &s->fill;
      if (auto* p = std::get_if<model::Picture>(&node)) fill = &p->fill;
      if (auto* g = std::get_if<model::GroupShape>(&node)) lists.push_back(&g->children);
      if (fill && is_group_fill(*fill)) *fill = group_fill;
    }
    list = nullptr;
    if (!lists.empty()) {
      list = lists.back();
      lists.pop_back();
    }
  }
}

namespace {

// Makes room in a tree's or group's (empty) list for the shapes among its
// element children, so that a long list is built in place rather than copied
// each time it grows: as many as the shape cap still allows and one more, as
// a shape is placed in the list before it is counted, so that the one the cap
// refuses does not move the whole list to a larger block first. Returns
// whether the cap refuses the list: it holds more shapes than the cap still
// allows, each counted as it is read, whatever they hold.
bool reserve_shapes(Frame& frame, const ParseBudget& budget) {
  std::uint64_t count = 0;
  for (const xml::XmlNode& node : frame.container->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local_is(local, "sp") || local_is(local, "cxnSp") || local_is(local, "pic") ||
        local_is(local, "graphicFrame") || local_is(local, "grpSp"))
      ++count;
  }
  const std::uint64_t max = budget.limits.max_shapes;
  const std::uint64_t room = budget.shapes < max ? max - budget.shapes : 0;
  if (count > room) return true;
  frame.shapes.reserve(static_cast<std::size_t>(count));
  return false;
}

// Reads the shapes below `container`: groups and chosen branches open new
// frames instead of recursing.
Read<std::vector<model::ShapeNode>> walk_shape_tree(const xml::XmlElement& container,
                                                    const RelationshipList& relationships, std::string_view part_path,
                                                    ParseBudget& budget) {
  std::vector<Frame> stack;
  stack.push_back(Frame{Frame::Kind::tree, &container, 0, {}, std::nullopt, {}, {}});
  // Once a list is found to be refused by the cap, the walk fails within it,
  // at one of its shapes or at a fault before: every shape is still read in
  // turn, for the same failure, but none is kept once read.
  bool refused = reserve_shapes(stack.back(), budget);
  for (;;) {
    Frame& top = stack.back();
    if (refused) top.shapes.clear();
    if (top.next == top.container->children.size()) {
      if (stack.size() == 1) return std::move(top.shapes);
      Frame done = std::move(top);
      stack.pop_back();
      if (refused) continue;
      Frame& parent = stack.back();
      if (done.kind == Frame::Kind::branch) {
        const std::size_t base = parent.shapes.size();
        for (model::ShapeNode& node : done.shapes) parent.shapes.push_back(std::move(node));
        for (std::size_t i : done.pending_members) parent.pending_members.push_back(base + i);
        parent.pending_below.insert(parent.pending_below.end(), done.pending_below.begin(), done.pending_below.end());
        continue;
      }
      for (std::size_t i : done.pending_members) done.pending_below.push_back(fill_of(done.shapes[i]));
      if (done.group_fill && done.group_fill->type != "group") {
        for (model::Boxed<model::ShapeFill>* fill : done.pending_below) *fill = done.group_fill;
        done.pending_below.clear();
      }
      const xml::XmlElement* grp_sp_pr = xml::child_by_local_name(*done.container, "grpSpPr");
      model::ShapeCommon common = read_nonvisual_and_transform(xml::child_by_local_name(*done.container, "nvGrpSpPr"),
                                                               child(grp_sp_pr, "xfrm"));
      parent.shapes.push_back(model::GroupShape(std::move(common), std::move(done.shapes)));
      parent.pending_below.insert(parent.pending_below.end(), done.pending_below.begin(), done.pending_below.end());
      continue;
    }
    const xml::XmlElement* e = top.container->children[top.next++].element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local_is(local, "sp") || local_is(local, "cxnSp")) {
      // Read in place: a shape is large, and a failed read drops the list.
      auto& shape = std::get<model::Shape>(top.shapes.emplace_back(std::in_place_type<model::Shape>));
      VELMORA_TRY(read_shape(*e, relationships, part_path, budget, shape));
    } else if (local_is(local, "pic")) {
      top.shapes.push_back(VELMORA_TRY(read_picture(*e, relationships, part_path, budget)));
    } else if (local_is(local, "graphicFrame")) {
      top.shapes.push_back(VELMORA_TRY(read_graphic_frame(*e, relationships, part_path, budget)));
      continue;
    } else if (local_is(local, "grpSp")) {
      VELMORA_TRY(count_shape(budget, part_path));
      auto fill = first_child_fill(xml::child_by_local_name(*e, "grpSpPr"));
      stack.push_back(Frame{Frame::Kind::group, e, 0, {}, std::move(fill), {}, {}});
      if (!refused) refused = reserve_shapes(stack.back(), budget);
      continue;
    } else if (local_is(local, "AlternateContent")) {
      if (auto index = xml::select_alternate_content(*e)) {
        stack.push_back(Frame{Frame::Kind::branch, e->children[*index].element(), 0, {}, std::nullopt, {}, {}});
      }
      continue;
    } else {
      continue;
    }
    if (!refused && is_group_fill(*fill_of(top.shapes.back()))) top.pending_members.push_back(top.shapes.size() - 1);
  }
}

}  // namespace

Read<std::vector<model::ShapeNode>> read_shape_tree(const xml::XmlElement& sp_tree,
                                                    const RelationshipList& relationships, std::string_view part_path,
                                                    ParseBudget& budget) {
  return walk_shape_tree(sp_tree, relationships, part_path, budget);
}

Read<ShapeTreePart> read_shape_tree_part(std::span<const xml::XmlNode> root_children,
                                         const RelationshipList& relationships, std::string_view part_path,
                                         ParseBudget& budget) {
  ShapeTreePart out;
  const xml::XmlElement* c_sld = xml::child_by_local_name_in(root_children, "cSld");
  if (!c_sld) return out;
  out.name = attr_copy(c_sld, "name");
  if (const xml::XmlElement* bg = xml::child_by_local_name(*c_sld, "bg")) {
    const xml::XmlElement* bg_pr = xml::child_by_local_name(*bg, "bgPr");
    const xml::XmlElement* bg_ref = xml::child_by_local_name(*bg, "bgRef");
    if (bg_pr) {
      out.background = first_child_fill(bg_pr);
      if (is_group_fill(out.background)) out.background.reset();
    } else if (bg_ref) {
      out.background = model::ShapeFill{"theme", first_child_color(*bg_ref), std::nullopt};
    }
    out.backgroundPicture = first_child_picture_fill(bg_pr, relationships);
    if (bg_ref) out.backgroundReference = read_style_reference(*bg_ref);
  }
  if (const xml::XmlElement* sp_tree = xml::child_by_local_name(*c_sld, "spTree")) {
    out.shapes = VELMORA_TRY(walk_shape_tree(*sp_tree, relationships, part_path, budget));
  }
  resolve_group_fills(out.shapes, std::nullopt);
  return out;
}

}  // namespace velmora::pptx::content

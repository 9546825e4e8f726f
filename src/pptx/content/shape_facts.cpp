// Facts about the source elements of a slide's shape tree: where each shape
// element sits, its identity, media, the relationships it uses, and the
// elements (in the tree and in its text) that the shape model leaves out.
// The walk keeps an explicit stack, never fails and counts nothing.
#include <algorithm>

#include "pptx/content/readers.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::pptx::content {

namespace {

using Path = std::vector<std::uint32_t>;

// The relationship ids of the slide, sorted, looked up by a binary search:
// a slide has a few relationships, and a hash set of them would cost an
// allocation per id. Each id also carries the round in which it was last
// seen, so that a round (one element's subtree) tells an id met again from
// one met for the first time without a set of its own.
class IdSet {
 public:
  explicit IdSet(const RelationshipList& relationships) {
    ids_.reserve(relationships.size());
    for (const model::Relationship& r : relationships) ids_.emplace_back(r.id, 0);
    std::sort(ids_.begin(), ids_.end());
  }

  // Starts a round: no id has been seen in it yet.
  void next_round() { ++round_; }

  // Whether `id` is one of the ids and was not seen before in this round;
  // it is seen from then on. Equal ids share the first one's mark.
  bool first_sight(std::string_view id) {
    const auto it = std::ranges::lower_bound(ids_, id, {}, [](const auto& entry) { return entry.first; });
    if (it == ids_.end() || it->first != id || it->second == round_) return false;
    it->second = round_;
    return true;
  }

 private:
  std::vector<std::pair<std::string_view, std::uint64_t>> ids_;
  std::uint64_t round_ = 0;
};

// The open elements of a walk and the next child of each, kept from one walk
// to the next so that its room is reused.
using WalkStack = std::vector<std::pair<const xml::XmlElement*, std::size_t>>;

Path append_path_index(const Path& prefix, std::size_t index) {
  Path path;
  path.reserve(prefix.size() + 1);
  path.assign(prefix.begin(), prefix.end());
  path.push_back(static_cast<std::uint32_t>(index));
  return path;
}

// The same with several indices, in one block.
Path append_path_indices(const Path& prefix, std::initializer_list<std::size_t> indices) {
  Path path;
  path.reserve(prefix.size() + indices.size());
  path.assign(prefix.begin(), prefix.end());
  for (const std::size_t index : indices) path.push_back(static_cast<std::uint32_t>(index));
  return path;
}

// Position of `target` among the element children of `parent`.
std::optional<std::size_t> element_position(const xml::XmlElement& parent, const xml::XmlElement* target) {
  std::size_t i = 0;
  for (const xml::XmlNode& node : parent.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    if (e == target) return i;
    ++i;
  }
  return std::nullopt;
}

// The first element child of `parent` whose local name is one of `names`.
const xml::XmlElement* first_child_named(const xml::XmlElement& parent, std::initializer_list<std::string_view> names) {
  for (const xml::XmlNode& node : parent.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    for (std::string_view n : names)
      if (xml::local_name(e->name) == n) return e;
  }
  return nullptr;
}

// An alternate-content element is named after the first element child of its
// first branch that has one; otherwise after itself.
std::string_view reported_name(const xml::XmlElement& element) {
  if (xml::local_name(element.name) != "AlternateContent") return element.name;
  for (const xml::XmlNode& node : element.children) {
    const xml::XmlElement* branch = node.element();
    if (!branch) continue;
    for (const xml::XmlNode& inner : branch->children)
      if (const xml::XmlElement* e = inner.element()) return e->name;
  }
  return element.name;
}

// Every element of the subtree, the root first, in document order.
template <class Visit>
void for_each_element(const xml::XmlElement& root, WalkStack& stack, Visit&& visit) {
  if (visit(root) || root.children.empty()) return;
  stack.assign(1, {&root, 0});
  while (!stack.empty()) {
    auto& [e, i] = stack.back();
    if (i == e->children.size()) {
      stack.pop_back();
      continue;
    }
    const xml::XmlElement* c = e->children[i++].element();
    if (!c) continue;
    if (visit(*c)) return;
    // A leaf, as most elements are, has nothing to walk.
    if (!c->children.empty()) stack.emplace_back(c, 0);
  }
}

std::vector<std::string> collect_referenced_relationship_ids(IdSet& ids, const xml::XmlElement& element,
                                                             WalkStack& stack) {
  std::vector<std::string> out;
  ids.next_round();
  for_each_element(element, stack, [&](const xml::XmlElement& e) {
    for (const auto& [name, value] : e.attributes) {
      // Names are a few bytes long: searched inline rather than by a call.
      const std::string_view n = name.view();
      if (std::find(n.begin(), n.end(), ':') == n.end() || n.starts_with("xmlns")) continue;
      if (ids.first_sight(value)) out.emplace_back(value);
    }
    return false;
  });
  return out;
}

UnrepresentedElement collect_unrepresented_element(const xml::XmlElement& element, IdSet& ids, Path path,
                                                   std::size_t preceding, WalkStack& stack) {
  UnrepresentedElement out;
  out.path = ElementPath(path);
  out.element = ElementName(reported_name(element));
  ElementDetails details;
  for_each_element(element, stack, [&](const xml::XmlElement& e) {
    if (&e == &element || xml::local_name(e.name) != "cNvPr") return false;
    details.name = attr_copy(&e, "name");
    details.description = attr_copy(&e, "descr");
    details.hidden = attr_true(&e, "hidden");
    return true;
  });
  details.relationshipIds = collect_referenced_relationship_ids(ids, element, stack);
  out.set_details(std::move(details));
  out.precedingShapes = static_cast<std::uint32_t>(preceding);
  return out;
}

struct Story {
  std::optional<std::uint32_t> row;
  std::optional<std::uint32_t> column;
};

void collect_inline_element_facts(std::span<const xml::XmlNode> children, const Path& story_path, Story story,
                                  std::vector<UnsupportedInlineElement>& out) {
  std::size_t position = 0;
  std::uint32_t paragraph = 0;
  for (const xml::XmlNode& node : children) {
    const xml::XmlElement* p = node.element();
    if (!p) continue;
    const std::size_t p_position = position++;
    if (xml::local_name(p->name) != "p") continue;
    std::uint32_t runs = 0;
    std::size_t inner = 0;
    for (const xml::XmlNode& child_node : p->children) {
      const xml::XmlElement* e = child_node.element();
      if (!e) continue;
      const std::size_t e_position = inner++;
      const std::string_view local = xml::local_name(e->name);
      if (local_is(local, "r") || local_is(local, "br") || local_is(local, "fld")) {
        ++runs;
      } else if (!local_is(local, "pPr") && !local_is(local, "endParaRPr")) {
        UnsupportedInlineElement fact;
        fact.path = append_path_indices(story_path, {p_position, e_position});
        fact.element = reported_name(*e);
        fact.row = story.row;
        fact.column = story.column;
        fact.paragraph = paragraph;
        fact.runsBefore = runs;
        out.push_back(std::move(fact));
      }
    }
    ++paragraph;
  }
}

std::optional<MediaKind> media_kind_of(const xml::XmlElement* identity) {
  const xml::XmlElement* nv_pr = child(identity, "nvPr");
  if (!nv_pr) return std::nullopt;
  std::optional<MediaKind> kind;
  for (const xml::XmlNode& node : nv_pr->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local_is(local, "quickTimeFile") || local_is(local, "videoFile")) return MediaKind::video;
    if (local_is(local, "wavAudioFile") || local_is(local, "audioCd") || local_is(local, "audioFile")) {
      kind = MediaKind::audio;
    } else if (local_is(local, "extLst") && !kind && xml::has_descendant_with_local_name(*e, "media")) {
      kind = MediaKind::video;
    }
  }
  return kind;
}

// Text stories of a table's cells.
void collect_table_facts(const xml::XmlElement& frame, const Path& frame_path,
                         std::vector<UnsupportedInlineElement>& out) {
  const xml::XmlElement* graphic = xml::child_by_local_name(frame, "graphic");
  const xml::XmlElement* graphic_data = child(graphic, "graphicData");
  const xml::XmlElement* tbl = child(graphic_data, "tbl");
  if (!tbl) return;
  const Path tbl_path =
      append_path_indices(frame_path, {*element_position(frame, graphic), *element_position(*graphic, graphic_data),
                                       *element_position(*graphic_data, tbl)});
  std::size_t tr_position = 0;
  std::uint32_t row = 0;
  for (const xml::XmlNode& node : tbl->children) {
    const xml::XmlElement* tr = node.element();
    if (!tr) continue;
    const std::size_t tr_at = tr_position++;
    if (xml::local_name(tr->name) != "tr") continue;
    std::size_t tc_position = 0;
    std::uint32_t column = 0;
    for (const xml::XmlNode& cell_node : tr->children) {
      const xml::XmlElement* tc = cell_node.element();
      if (!tc) continue;
      const std::size_t tc_at = tc_position++;
      if (xml::local_name(tc->name) != "tc") continue;
      if (const xml::XmlElement* tx_body = xml::child_by_local_name(*tc, "txBody")) {
        const Path story_path = append_path_indices(tbl_path, {tr_at, tc_at, *element_position(*tc, tx_body)});
        collect_inline_element_facts(tx_body->children, story_path, Story{row, column}, out);
      }
      ++column;
    }
    ++row;
  }
}

// One open container of the walk and the lists its facts go to.
struct FactFrame {
  const xml::XmlElement* container = nullptr;
  Path prefix;
  std::size_t next = 0;      // index into container->children
  std::size_t position = 0;  // element position of the next element child
  std::vector<ShapeSourceFact>* facts = nullptr;
  std::vector<UnrepresentedElement>* others = nullptr;
};

bool is_shape_element(std::string_view local) {
  return local_is(local, "sp") || local_is(local, "cxnSp") || local_is(local, "pic") ||
         local_is(local, "graphicFrame") || local_is(local, "grpSp");
}

// Whether an element child of a shape tree or group gives no record: its own
// parts, and an alternate-content element (whose chosen branch gives records
// of its own, added as they come).
bool gives_no_record(std::string_view local) {
  return local_is(local, "AlternateContent") || local_is(local, "extLst") || local_is(local, "grpSpPr") ||
         local_is(local, "nvGrpSpPr");
}

// Makes room in the frame's (empty) lists for the facts and records of the
// container's element children, so that a long list is built in place
// rather than copied each time it grows.
void reserve_lists(const FactFrame& frame) {
  std::size_t shapes = 0, others = 0;
  for (const xml::XmlNode& node : frame.container->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (is_shape_element(local)) {
      ++shapes;
    } else if (!gives_no_record(local)) {
      ++others;
    }
  }
  frame.facts->reserve(shapes);
  frame.others->reserve(others);
}

}  // namespace

ShapeElementLists collect_shape_facts(const RelationshipList& relationships, bool /*unused*/,
                                      const std::vector<std::uint32_t>& prefix, const xml::XmlElement& sp_tree) {
  IdSet ids(relationships);
  // Room for the usual depth of a shape's subtree, so that the walks do not
  // grow the stack step by step.
  WalkStack walk;
  walk.reserve(32);
  ShapeElementLists lists;
  std::vector<FactFrame> stack;
  stack.push_back(FactFrame{&sp_tree, prefix, 0, 0, &lists.shapeRecords, &lists.otherRecords});
  reserve_lists(stack.back());
  while (!stack.empty()) {
    FactFrame& top = stack.back();
    if (top.next == top.container->children.size()) {
      stack.pop_back();
      continue;
    }
    const xml::XmlElement* e = top.container->children[top.next++].element();
    if (!e) continue;
    const std::size_t position = top.position++;
    const std::string_view local = xml::local_name(e->name);
    const bool shape = is_shape_element(local);
    // An element that gives no record needs no path.
    if (!shape && !local_is(local, "AlternateContent") && gives_no_record(local)) continue;
    Path path = append_path_index(top.prefix, position);
    if (shape) {
      ShapeSourceFact fact;
      // A group keeps its path for its members' frame; any other shape's
      // path moves into its fact.
      const bool group = local_is(local, "grpSp");
      if (group)
        fact.path = path;
      else
        fact.path = std::move(path);
      fact.element = e->name;
      const xml::XmlElement* identity =
          first_child_named(*e, {"nvSpPr", "nvPicPr", "nvCxnSpPr", "nvGrpSpPr", "nvGraphicFramePr"});
      if (const xml::XmlElement* c_nv_pr = child(identity, "cNvPr")) {
        fact.id = attr_u32(c_nv_pr, "id").value_or(0);
        fact.title = attr_copy(c_nv_pr, "title");
        fact.description = attr_copy(c_nv_pr, "descr");
      }
      fact.mediaKind = media_kind_of(identity);
      if (local_is(local, "graphicFrame"))
        fact.uri = attr_copy(child(xml::child_by_local_name(*e, "graphic"), "graphicData"), "uri");
      if (!group) fact.relationshipIds = collect_referenced_relationship_ids(ids, *e, walk);
      if (local_is(local, "sp") || local_is(local, "cxnSp")) {
        if (const xml::XmlElement* tx_body = xml::child_by_local_name(*e, "txBody"))
          collect_inline_element_facts(tx_body->children, append_path_index(fact.path, *element_position(*e, tx_body)),
                                       Story{}, fact.inlineElements);
      } else if (local_is(local, "graphicFrame")) {
        collect_table_facts(*e, fact.path, fact.inlineElements);
      }
      top.facts->push_back(std::move(fact));
      if (group) {
        ShapeSourceFact& group = top.facts->back();
        stack.push_back(FactFrame{e, std::move(path), 0, 0, &group.children, &group.childElements});
        reserve_lists(stack.back());
      }
    } else if (local_is(local, "AlternateContent")) {
      if (auto index = xml::select_alternate_content(*e)) {
        const xml::XmlElement* branch = e->children[*index].element();
        stack.push_back(
            FactFrame{branch, append_path_index(path, *element_position(*e, branch)), 0, 0, top.facts, top.others});
      } else {
        top.others->push_back(collect_unrepresented_element(*e, ids, std::move(path), top.facts->size(), walk));
      }
    } else if (!gives_no_record(local)) {
      top.others->push_back(collect_unrepresented_element(*e, ids, std::move(path), top.facts->size(), walk));
    }
  }
  return lists;
}

}  // namespace velmora::pptx::content

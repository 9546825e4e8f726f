#include "pptx/model/shape_search.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace velmora::pptx::model {

namespace {

std::string_view normalised_type(const Placeholder& p) {
  if (!p.placeholderType || *p.placeholderType == "obj") return "body";
  if (*p.placeholderType == "ctrTitle") return "title";
  return *p.placeholderType;
}

bool single_instance(std::string_view type) {
  static constexpr std::array<std::string_view, 5> types{"dt", "ftr", "hdr", "sldNum", "title"};
  for (std::string_view t : types) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

const ShapeNode* find_shape_by_id(const std::vector<ShapeNode>& shapes, std::uint32_t id) {
  // Explicit stack: trees from a peer's package JSON may be deep.
  std::vector<std::pair<const std::vector<ShapeNode>*, std::size_t>> stack{{&shapes, 0}};
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    const ShapeNode& node = (*list)[next++];
    if (node.common().id == id) return &node;
    if (const auto* group = std::get_if<GroupShape>(&node.as_variant())) stack.emplace_back(&group->children, 0);
  }
  return nullptr;
}

bool placeholder_matches(const Placeholder& a, const Placeholder& b) {
  const std::string_view ta = normalised_type(a);
  const std::string_view tb = normalised_type(b);
  if (single_instance(ta) || single_instance(tb)) return ta == tb;
  if (a.index && b.index) return *a.index == *b.index;
  return ta == tb;
}

const ShapeNode* find_shape_by_placeholder(const std::vector<ShapeNode>& nodes, const Placeholder& wanted) {
  for (const ShapeNode& node : nodes) {
    const auto& placeholder = node.common().placeholder;
    if (placeholder && placeholder_matches(*placeholder, wanted)) return &node;
    if (const auto* group = std::get_if<GroupShape>(&node.as_variant())) {
      if (const ShapeNode* found = find_shape_by_placeholder(group->children, wanted)) return found;
    }
  }
  return nullptr;
}

}  // namespace velmora::pptx::model

#include "pptx/model/shape_tree.hpp"

#include <utility>

namespace velmora::pptx::model {

GroupShape::GroupShape() = default;
GroupShape::GroupShape(ShapeCommon common_members, std::vector<ShapeNode> child_nodes)
    : common(std::move(common_members)), children(std::move(child_nodes)) {}
GroupShape::GroupShape(const GroupShape&) = default;
GroupShape::GroupShape(GroupShape&&) noexcept = default;
GroupShape& GroupShape::operator=(const GroupShape&) = default;

GroupShape& GroupShape::operator=(GroupShape&& other) noexcept {
  if (this != &other) {
    // Release the old subtree through the iterative path before taking the
    // new one.
    GroupShape old(std::move(*this));
    common = std::move(other.common);
    children = std::move(other.children);
  }
  return *this;
}

GroupShape::~GroupShape() {
  if (children.empty()) return;
  // Unlink the whole subtree into one flat worklist so that no destructor
  // below recurses into a group that still has children.
  std::vector<ShapeNode> pending = std::move(children);
  while (!pending.empty()) {
    ShapeNode node = std::move(pending.back());
    pending.pop_back();
    if (auto* group = std::get_if<GroupShape>(&node)) {
      for (auto& child : group->children) pending.push_back(std::move(child));
      group->children.clear();
    }
  }
}

const ShapeCommon& ShapeNode::common() const {
  return std::visit([](const auto& node) -> const ShapeCommon& { return node.common; }, as_variant());
}

ShapeCommon& ShapeNode::common() {
  return std::visit([](auto& node) -> ShapeCommon& { return node.common; }, as_variant());
}

}  // namespace velmora::pptx::model

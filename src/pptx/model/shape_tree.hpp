#pragma once
// Shape trees: an ordered list of nodes, each a shape, picture, graphic frame
// or group; a group holds a list of child nodes.
//
// Trees can be deep when a producer nests groups without limit (the JSON
// reader stops at its nesting limit; the package loader at its XML depth
// limit). Destroying a group therefore unlinks its descendants iteratively,
// so destruction never recurses. Copying and writing recurse once per level
// of nesting, which those two limits bound.
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/picture.hpp"
#include "pptx/model/shape.hpp"
#include "pptx/model/shape_common.hpp"
namespace velmora::pptx::model {

struct ShapeNode;

struct GroupShape {
  ShapeCommon common;
  std::vector<ShapeNode> children;  // in the order of the source group

  GroupShape();
  GroupShape(ShapeCommon common, std::vector<ShapeNode> children);
  GroupShape(const GroupShape&);
  GroupShape(GroupShape&&) noexcept;
  GroupShape& operator=(const GroupShape&);
  GroupShape& operator=(GroupShape&&) noexcept;
  ~GroupShape();

  bool operator==(const GroupShape&) const = default;
};

// Variant index = declaration order: shape, picture, graphicFrame, group (the
// "kind" tag values).
using ShapeNodeVariant = std::variant<Shape, Picture, GraphicFrame, GroupShape>;

struct ShapeNode : ShapeNodeVariant {
  using ShapeNodeVariant::ShapeNodeVariant;
  using ShapeNodeVariant::operator=;

  ShapeNodeVariant& as_variant() { return *this; }
  const ShapeNodeVariant& as_variant() const { return *this; }

  // The members every kind carries.
  const ShapeCommon& common() const;
  ShapeCommon& common();

  bool operator==(const ShapeNode&) const = default;
};

using ShapeList = std::vector<ShapeNode>;

}  // namespace velmora::pptx::model

// A node is tagged on "kind", written first; the common members follow, then
// the kind's own members. A group writes "children" always ([] when empty).
template <>
struct velmora::json::record_traits<velmora::pptx::model::GroupShape> {
  using R = velmora::pptx::model::GroupShape;
  static constexpr std::string_view name = "GroupShape";
  static constexpr auto members = std::tuple{
      json::flatten(&R::common),
      json::member("children", &R::children),
  };
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::ShapeNode> {
  static constexpr std::string_view name = "ShapeNode";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 4> variants{"shape", "picture", "graphicFrame", "group"};
  static velmora::pptx::model::ShapeNodeVariant& as_variant(velmora::pptx::model::ShapeNode& n) {
    return n.as_variant();
  }
  static const velmora::pptx::model::ShapeNodeVariant& as_variant(const velmora::pptx::model::ShapeNode& n) {
    return n.as_variant();
  }
};

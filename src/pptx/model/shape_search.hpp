#pragma once
// Searches over shape trees shared by the deck session, the package writer
// and slide layout: a node by its non-visual id or by its placeholder, and the
// identity rule of placeholder references.
#include <cstdint>
#include <vector>

#include "pptx/model/shape_tree.hpp"

namespace velmora::pptx::model {

// The first node in tree order (a node before its children, lists in order)
// whose id equals the id, or null.
const ShapeNode* find_shape_by_id(const std::vector<ShapeNode>& shapes, std::uint32_t id);

// Whether two placeholder references denote the same placeholder. Types are
// normalised (absent and "obj" read as "body", "ctrTitle" as "title"); the
// single-instance types dt, ftr, hdr, sldNum and title match by type alone;
// otherwise two indexes decide, and without both indexes the types do.
bool placeholder_matches(const Placeholder& a, const Placeholder& b);

// The first node in tree order carrying a placeholder that matches `wanted`,
// or null.
const ShapeNode* find_shape_by_placeholder(const std::vector<ShapeNode>& nodes, const Placeholder& wanted);

}  // namespace velmora::pptx::model

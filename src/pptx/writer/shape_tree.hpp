#pragma once
// Rewriting an edited slide's shape tree (or a group's children) in place
// from the save's list of kept, patched and new shapes. Shapes the list names
// are moved into the new order and patched where asked; shapes it does not
// name are dropped; everything else in the tree stays where it was, and of a
// kept shape only what the patch names is touched.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/writer/run_properties.hpp"
#include "pptx/writer/shape_writes.hpp"
#include "pptx/writer/staging.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// What one shape tree write works with besides the container and its list.
struct ShapeTreeContext {
  // The slide's next free shape id, advanced by every new shape.
  std::optional<std::uint32_t>& next_id;
  // The slide's colour context for the paragraph writer.
  const ColorContext& colors;
  const NamespacePrefixes& prefixes;
  std::string_view part_path;
  // Connectors are ordinary non-shape children when the package does not
  // count them as shapes.
  bool connectors_excluded;
  PartStaging& staging;
  ParseBudget& budget;
};

// Whether a child with that local name is a shape of the container.
bool is_shape_element(bool connectors_excluded, std::string_view local);

// The container's shapes in document order, as the writes' source indexes
// count them.
std::vector<const xml::XmlElement*> source_shape_elements(const xml::XmlElement& container, bool connectors_excluded);

// Whether the writes keep each of the container's `source_shapes` shapes in
// its place and add none. The container then changes, if at all, only inside
// the shapes they patch: everything else stays where it was.
bool writes_keep_shapes_in_place(const std::vector<ShapeWrite>& writes, std::size_t source_shapes);

// Replaces the container's children. On failure the container is left in an
// unspecified state and the save is to be abandoned.
std::expected<void, PackageError> write_shape_tree(xml::XmlElement& container, const std::vector<ShapeWrite>& writes,
                                                   const ShapeTreeContext& context);

// Writes an outline into a shape's properties: only the width when nothing
// else differs from the source line, else a new line element.
void patch_shape_outline(xml::XmlElement& properties, const model::ShapeOutline& outline, std::string_view prefix);

}  // namespace velmora::pptx::writer

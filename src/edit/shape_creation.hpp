#pragma once
// Creating, removing and placing a slide's top-level shapes. Each edit is one
// write transaction with the caller's origin; the argument checks run before
// it opens and the look-ups before the first write. New ids pass over ids the
// deck already holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "edit/deck_error.hpp"
#include "edit/records.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

// The slide and shape an edit created or removed, and the shape's position
// among the slide's top-level shapes.
struct ShapeEdit {
  std::string slideId;
  std::string shapeId;
  std::uint32_t index = 0;
  bool operator==(const ShapeEdit&) const = default;
};

// InvalidGeometry "unsupported preset geometry {}" unless a preset builder
// draws the name, as one outline or as several sub-paths.
DeckResult<void> check_preset_geometry(std::string_view geometry, const Rect& rect);

// A preset shape, named after its geometry unless a name is given, with the
// preset's default adjust values and a solid fill of the colour (none without).
DeckResult<ShapeEdit> edit_add_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                     const std::string& geometry, const Rect& rect,
                                     const std::optional<std::string>& fill, const std::optional<std::string>& name);
// A rectangle named "TextBox" unless a name is given, with one story of one
// paragraph holding the text (when not empty) in one run of the style.
DeckResult<ShapeEdit> edit_add_text_box(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                        const Rect& rect, std::string_view text, const std::optional<std::string>& name,
                                        const TextStyle& style);
DeckResult<ShapeEdit> edit_remove_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                        const std::string& shape_id);
// New position, same size; a shape without its own box first takes the one it
// inherits.
DeckResult<TransformEdit> edit_move_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                          const std::string& shape_id, std::int64_t x, std::int64_t y);
// New size, same position.
DeckResult<TransformEdit> edit_resize_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                            const std::string& shape_id, std::int64_t width, std::int64_t height);

}  // namespace velmora::edit

#pragma once
// Inserting, deleting and moving slides. Each edit is one write transaction
// with the caller's origin; every check that can fail on a well-formed deck
// runs before the first write.
#include <cstdint>
#include <optional>
#include <string>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"

namespace velmora::edit {

// Where a slide was before and after an edit; none where it did not exist.
struct SlideEdit {
  std::string slideId;
  std::optional<std::uint32_t> fromIndex;
  std::optional<std::uint32_t> toIndex;
  bool operator==(const SlideEdit&) const = default;
};

// A new empty slide named "Slide {count after the insert}" at the index (the
// slide count appends). The layout, when given, must be a layout part of the
// source package. The new id passes over ids the deck already holds.
DeckResult<SlideEdit> edit_insert_slide(DeckSession& session, EditOrigin origin, std::uint32_t index,
                                        const std::optional<std::string>& layout);
// The slide with its shapes, their stories and its comments.
DeckResult<SlideEdit> edit_delete_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id);
// The slide ends at the index of the new order; the index must be below the
// slide count, checked before the slide is looked up.
DeckResult<SlideEdit> edit_move_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                      std::uint32_t index);

}  // namespace velmora::edit

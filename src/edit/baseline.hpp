#pragma once
// Baselines of source shapes: the snapshot a shape of the parsed source
// package reads as right after opening, built without a document. The save
// compares each deck shape with its baseline to tell unedited shapes from
// edited ones, so every member goes the way the opening went: the same ids,
// every value the deck stores as JSON text through that text and back, the
// same integer check and the same story rules. (A placeholder's source in
// its layout or master is found with find_shape_by_placeholder.)
#include <string>
#include <string_view>

#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::edit {

// A graphic as the deck stores it: its JSON text and the value the deck read
// from that text.
struct KnownGraphic {
  std::string_view json;
  const pptx::model::GraphicFrameData* value = nullptr;
};

// The slide id is the deck's ("slide:{}:{}"), the index path the shape's
// position ("2", or "2.1" for a group's second child); the chain is the
// slide's resolved theme with its colour map. When the shape is a graphic
// frame whose graphic writes as exactly the known graphic's text, it takes
// the known value instead of reading that text again.
DeckResult<ShapeSnapshot> snapshot_source_shape(const std::string& slide_id, const std::string& index_path,
                                                const pptx::model::ShapeNode& shape, const pptx::model::Theme& chain,
                                                const KnownGraphic* known = nullptr);

}  // namespace velmora::edit

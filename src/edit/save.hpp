#pragma once
// Saving a deck session as PPTX bytes. The source package is never
// regenerated: a deck equal to what its source file reads as is written back
// entry for entry; otherwise the source parts are patched by a save plan.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "pptx/package/queries.hpp"

namespace velmora::edit {

// The session's document and package are only read. The package writer's
// failure is a Write error carrying the writer's message.
DeckResult<std::vector<std::uint8_t>> save_deck_to_pptx(const DeckSession& session);

// The snapshot an unedited deck opened from the package reads as, built from
// the package alone.
DeckResult<DeckSnapshot> source_deck_snapshot(const pptx::model::PptxPackage& package);

// The pieces that snapshot is made of, which the source records of the value
// rules (source_records.hpp) build one slide at a time. The id source slide m
// reads as, "slide:{m}:{id}"; m must have a slide reference.
std::string source_slide_id(const pptx::model::PptxPackage& package, std::size_t m);
// The position of the source slide the id names, if one has that id.
std::optional<std::size_t> find_source_slide(const pptx::model::PptxPackage& package, std::string_view id);
// Source slide m with its shapes; `chains` resolves the slide's colours,
// sharing the chain of the slide it resolved before when the two use the
// same parts.
DeckResult<SlideSnapshot> source_slide_snapshot(const pptx::model::PptxPackage& package, std::size_t m,
                                                pptx::package::SlideChains& chains);
// The comments of the source slides that have a slide reference.
DeckResult<std::vector<CommentSnapshot>> source_comments(const pptx::model::PptxPackage& package);

}  // namespace velmora::edit

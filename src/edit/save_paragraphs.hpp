#pragma once
// Turning a story of the deck into the paragraph records the paragraph writer
// applies to a text body. A paragraph whose id still names its source
// paragraph and that equals it is left to the source element; every other
// paragraph is rewritten from its runs.
#include <optional>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/writer/shape_writes.hpp"

namespace velmora::edit {

// One record per paragraph of `story`, in order. `source` is the story of the
// same id that the source file gave, when there is one. Fails only on bullet
// JSON that does not read (JsonBoundary).
DeckResult<std::vector<pptx::writer::ParagraphPatch>> write_story_paragraphs(
    const StorySnapshot& story, const std::optional<StorySnapshot>& source);

// A run's style as the run writer's properties; the colour text becomes an
// upper-case six-digit value without "#".
pptx::model::RunProperties run_properties_of(const TextStyle& style);

}  // namespace velmora::edit

#pragma once
// The values a deck may hold: what the save can write as well-formed XML and
// what the edits accept. Local edits check their arguments with these rules,
// the check of a peer's update runs them over the records the update changed,
// and the save runs them over what it is about to write, so a value one of
// them refuses never reaches the others.
//
// The record rules compare with the record as it was (when there was one) and
// with the record of the same id the source file reads as (when given), and
// judge only the values that differ from both: a value read from the source
// file is kept as it was read, and is written back as it was found, even
// when an undo, a redo or a peer brings it back after the record was gone.
#include <string_view>

#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::edit {

class SourceRecords;

// The DrawingML underline and paragraph alignment names.
bool is_underline_name(std::string_view name);
bool is_alignment_name(std::string_view name);

// A colour the save can write: six hex digits or a scheme colour name, with
// finite transforms. InvalidGeometry otherwise.
DeckResult<void> check_color_value(const pptx::model::ColorValue& color);
// A fill of a kind the save writes ("none", "solid" with a colour, "gradient"
// with stops). The kinds only a source file yields ("picture", "group",
// "theme") are accepted when `from_source`, where the save keeps them.
DeckResult<void> check_fill_value(const pptx::model::ShapeFill& fill, bool from_source);
// An outline of known dash, cap, join and line-end names, with a finite width
// inside what DrawingML allows.
DeckResult<void> check_outline_value(const pptx::model::ShapeOutline& outline);

// One paragraph's members and runs.
DeckResult<void> check_paragraph_values(const ParagraphSnapshot& paragraph, const ParagraphSnapshot* before);
// The paragraphs of a story that differ from the paragraph of the same id
// before and in the source (every paragraph without either); a run's text or
// style is held when a run of either story holds it.
DeckResult<void> check_story_values(const StorySnapshot& story, const StorySnapshot* before,
                                    const StorySnapshot* source = nullptr);
// A shape record's own members (not its stories or children) that differ
// from `before` and from `source`: name, kind, geometry, adjust values, fill,
// outline, story ids and pending image.
DeckResult<void> check_shape_values(const ShapeSnapshot& shape, const ShapeSnapshot* before,
                                    const ShapeSnapshot* source = nullptr);
// A slide record's own members: name and notes.
DeckResult<void> check_slide_values(const SlideSnapshot& slide, const SlideSnapshot* before,
                                    const SlideSnapshot* source = nullptr);
DeckResult<void> check_comment_values(const CommentSnapshot& comment, const CommentSnapshot* before,
                                      const CommentSnapshot* source = nullptr);

// Every record of `deck` by the rules above, each compared with the record of
// the same id in `before` (every record without `before`) and, when that
// refuses one of its values, with the source record of its id in `sources`
// as well: only then is a source slide built. The first failure is an
// InvalidDeckState naming the record and the rule's message.
DeckResult<void> check_deck_values(const DeckSnapshot& deck, const DeckSnapshot* before,
                                   SourceRecords* sources = nullptr);

}  // namespace velmora::edit

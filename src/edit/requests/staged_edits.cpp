#include "edit/requests/staging.hpp"
#include "edit/shape_edits.hpp"
#include "edit/text_edits.hpp"

namespace velmora::edit::requests {

DeckResult<void> apply_planned_edit(DeckSession& scratch, const PlannedStep& step) {
  constexpr EditOrigin local = EditOrigin::local;
  const auto done = [](auto result) -> DeckResult<void> {
    if (!result) return std::unexpected(std::move(result.error()));
    return {};
  };
  return std::visit(
      [&](const auto& edit) -> DeckResult<void> {
        using T = std::decay_t<decltype(edit)>;
        if constexpr (std::is_same_v<T, NoEdit>) {
          return {};
        } else if constexpr (std::is_same_v<T, InsertTextEdit>) {
          return done(edit_insert_text(scratch, local, *step.storyId, edit.start, edit.text, edit.style));
        } else if constexpr (std::is_same_v<T, ReplaceTextEdit>) {
          VELMORA_TRY(done(edit_delete_text(scratch, local, *step.storyId, edit.start, edit.end)));
          if (edit.text.empty()) return {};
          return done(edit_insert_text(scratch, local, *step.storyId, edit.start, edit.text, edit.style));
        } else if constexpr (std::is_same_v<T, DeleteTextEdit>) {
          return done(edit_delete_text(scratch, local, *step.storyId, edit.start, edit.end));
        } else if constexpr (std::is_same_v<T, FormatTextEdit>) {
          return done(edit_format_text(scratch, local, *step.storyId, edit.start, edit.end, edit.patch));
        } else if constexpr (std::is_same_v<T, AlignmentEdit>) {
          return done(
              edit_set_paragraph_alignment(scratch, local, *step.storyId, edit.start, edit.end, edit.alignment));
        } else if constexpr (std::is_same_v<T, SlideNotesEdit>) {
          return done(edit_set_slide_notes(scratch, local, step.slideId, edit.text));
        } else if constexpr (std::is_same_v<T, ShapeRectEdit>) {
          const Rect rect{edit.rect.x, edit.rect.y, edit.rect.width, edit.rect.height};
          return done(edit_set_shape_rect(scratch, local, step.slideId, *step.shapeId, rect));
        } else if constexpr (std::is_same_v<T, ShapeFillEdit>) {
          return done(edit_set_shape_fill(scratch, local, step.slideId, *step.shapeId, edit.color));
        } else {
          return done(edit_set_shape_stroke(scratch, local, step.slideId, *step.shapeId,
                                            StrokeArguments{edit.color, edit.widthPt}));
        }
      },
      step.edit);
}

}  // namespace velmora::edit::requests

#pragma once
// The module's 21 classes as heap types, and the creation operations that
// turn engine records into instances.
#include <Python.h>

#include <memory>

#include "python/core/records.hpp"
#include "python/frame.hpp"

namespace velmora::python {

enum class ClassId : std::uint8_t {
  Presentation,
  Deck,
  Slide,
  Shape,
  Story,
  Paragraph,
  TextRun,
  Rect,
  Stroke,
  Media,
  DisplayList,
  Png,
  SlideEdit,
  ShapeEdit,
  TransformEdit,
  FillEdit,
  StrokeEdit,
  AdjustEdit,
  TextEdit,
  Comment,
  CommentEdit,
};
inline constexpr std::size_t class_count = 21;

// The class's name as Python sees it ("Slide").
const char* class_name(ClassId id);

// The class object, created the first time it is needed and shared by every
// module object of the process; null with a Python error set when the
// interpreter refuses the type.
PyObject* class_object(ClassId id);

// Creation operations: each moves the record into a new instance of its
// class. Null with a Python error set when allocation fails.
PyObject* create_deck_object(DeckRecord record);
PyObject* create_slide_object(SlideRecord record);
PyObject* create_shape_object(ShapeRecord record);
PyObject* create_story_object(StoryRecord record);
PyObject* create_paragraph_object(ParagraphRecord record);
PyObject* create_text_run_object(TextRunRecord record);
PyObject* create_rect_object(RectRecord record);
PyObject* create_stroke_object(StrokeRecord record);
PyObject* create_media_object(MediaRecord record);
PyObject* create_display_list_object(DisplayListRecord record);
PyObject* create_png_object(PngRecord record);
PyObject* create_comment_object(CommentRecord record);
PyObject* create_slide_edit_object(SlideEditRecord record);
PyObject* create_shape_edit_object(ShapeEditRecord record);
PyObject* create_transform_edit_object(TransformEditRecord record);
PyObject* create_fill_edit_object(FillEditRecord record);
PyObject* create_stroke_edit_object(StrokeEditRecord record);
PyObject* create_adjust_edit_object(AdjustEditRecord record);
PyObject* create_text_edit_object(TextEditRecord record);
PyObject* create_comment_edit_object(CommentEditRecord record);

// A new `Presentation` bound to the calling thread, with a free borrow
// counter, owning the state.
PyObject* create_presentation_object(std::unique_ptr<PresentationState> state);

}  // namespace velmora::python

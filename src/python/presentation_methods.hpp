#pragma once
// The entry points of `Presentation`: its methods, attributes and slots.
#include <Python.h>

namespace velmora::python {

#define VELMORA_PRESENTATION_METHOD(name) \
  PyObject* presentation_##name(PyObject* self, PyObject* args, PyObject* kwargs)
#define VELMORA_PRESENTATION_NOARGS(name) PyObject* presentation_##name(PyObject* self, PyObject* unused)

VELMORA_PRESENTATION_METHOD(open);
VELMORA_PRESENTATION_METHOD(open_path);
VELMORA_PRESENTATION_METHOD(open_collaborative);
VELMORA_PRESENTATION_NOARGS(snapshot);
VELMORA_PRESENTATION_METHOD(slide);
VELMORA_PRESENTATION_METHOD(story);
VELMORA_PRESENTATION_NOARGS(media);
VELMORA_PRESENTATION_METHOD(insert_slide);
VELMORA_PRESENTATION_METHOD(delete_slide);
VELMORA_PRESENTATION_METHOD(move_slide);
VELMORA_PRESENTATION_METHOD(add_text_box);
VELMORA_PRESENTATION_METHOD(add_shape);
VELMORA_PRESENTATION_METHOD(set_shape_fill);
VELMORA_PRESENTATION_METHOD(set_shape_stroke);
VELMORA_PRESENTATION_METHOD(set_shape_adjust);
VELMORA_PRESENTATION_METHOD(remove_shape);
VELMORA_PRESENTATION_METHOD(move_shape);
VELMORA_PRESENTATION_METHOD(resize_shape);
VELMORA_PRESENTATION_METHOD(set_shape_rect);
VELMORA_PRESENTATION_METHOD(insert_text);
VELMORA_PRESENTATION_METHOD(delete_text);
VELMORA_PRESENTATION_METHOD(format_text);
VELMORA_PRESENTATION_METHOD(add_comment);
VELMORA_PRESENTATION_METHOD(reply_to_comment);
VELMORA_PRESENTATION_METHOD(set_comment_status);
VELMORA_PRESENTATION_METHOD(remove_comment);
VELMORA_PRESENTATION_NOARGS(comments);
VELMORA_PRESENTATION_METHOD(set_comment_flavor);
VELMORA_PRESENTATION_METHOD(insert_paragraph_break);
VELMORA_PRESENTATION_NOARGS(save);
VELMORA_PRESENTATION_METHOD(save_path);
VELMORA_PRESENTATION_NOARGS(state_vector);
VELMORA_PRESENTATION_NOARGS(state_as_update);
VELMORA_PRESENTATION_METHOD(diff);
VELMORA_PRESENTATION_METHOD(apply_update);
VELMORA_PRESENTATION_NOARGS(version);
VELMORA_PRESENTATION_NOARGS(undo);
VELMORA_PRESENTATION_NOARGS(redo);
VELMORA_PRESENTATION_NOARGS(add_undo_barrier);

#undef VELMORA_PRESENTATION_METHOD
#undef VELMORA_PRESENTATION_NOARGS

// The attributes, for the class's property table (terminated).
PyGetSetDef* presentation_getset_table();
Py_ssize_t presentation_len(PyObject* self);
PyObject* presentation_repr(PyObject* self);
PyObject* presentation_getitem(PyObject* self, PyObject* slide);

}  // namespace velmora::python

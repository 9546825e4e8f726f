#include "python/presentation.hpp"

#include <stdexcept>
#include <string>

#include "python/frame.hpp"
#include "python/presentation_methods.hpp"

namespace velmora::python {

namespace {

template <class Function>
MethodBinding bind(std::string_view name, Function function) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function))};
}

// The methods of `Presentation` that exist, in class order, one line each.
const std::vector<MethodBinding> presentation_bindings = {
    bind("open", presentation_open),
    bind("open_path", presentation_open_path),
    bind("open_collaborative", presentation_open_collaborative),
    bind("snapshot", presentation_snapshot),
    bind("slide", presentation_slide),
    bind("story", presentation_story),
    bind("media", presentation_media),
    bind("insert_slide", presentation_insert_slide),
    bind("delete_slide", presentation_delete_slide),
    bind("move_slide", presentation_move_slide),
    bind("add_text_box", presentation_add_text_box),
    bind("add_shape", presentation_add_shape),
    bind("set_shape_fill", presentation_set_shape_fill),
    bind("set_shape_stroke", presentation_set_shape_stroke),
    bind("set_shape_adjust", presentation_set_shape_adjust),
    bind("remove_shape", presentation_remove_shape),
    bind("move_shape", presentation_move_shape),
    bind("resize_shape", presentation_resize_shape),
    bind("set_shape_rect", presentation_set_shape_rect),
    bind("insert_text", presentation_insert_text),
    bind("delete_text", presentation_delete_text),
    bind("format_text", presentation_format_text),
    bind("add_comment", presentation_add_comment),
    bind("reply_to_comment", presentation_reply_to_comment),
    bind("set_comment_status", presentation_set_comment_status),
    bind("remove_comment", presentation_remove_comment),
    bind("comments", presentation_comments),
    bind("set_comment_flavor", presentation_set_comment_flavor),
    bind("insert_paragraph_break", presentation_insert_paragraph_break),
    bind("save", presentation_save),
    bind("save_path", presentation_save_path),
    bind("state_vector", presentation_state_vector),
    bind("state_as_update", presentation_state_as_update),
    bind("diff", presentation_diff),
    bind("apply_update", presentation_apply_update),
    bind("version", presentation_version),
    bind("undo", presentation_undo),
    bind("redo", presentation_redo),
    bind("add_undo_barrier", presentation_add_undo_barrier),
};

}  // namespace

std::vector<PyMethodDef> build_method_table(std::span<const MethodBinding> bindings) {
  std::vector<PyMethodDef> table;
  for (const MethodBinding& binding : bindings) {
    const MethodEntry* entry = find_presentation_method(binding.name);
    if (entry == nullptr) throw std::logic_error("no signature for Presentation." + std::string(binding.name));
    const CallSignature& signature = signature_of("Presentation", entry->docstring);
    int flags = signature.parameters.empty() && !entry->is_static ? METH_NOARGS : METH_VARARGS | METH_KEYWORDS;
    if (entry->is_static) flags |= METH_STATIC;
    // The names and docstrings are literals of the signature table, so
    // they outlive the type.
    table.push_back({entry->name.data(), binding.function, flags, entry->docstring.data()});
  }
  table.push_back({nullptr, nullptr, 0, nullptr});
  return table;
}

PyMethodDef* presentation_method_table() {
  static std::vector<PyMethodDef> table = build_method_table(presentation_bindings);
  return table.size() > 1 ? table.data() : nullptr;
}

}  // namespace velmora::python

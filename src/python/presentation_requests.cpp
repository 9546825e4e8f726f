// The JSON request methods of `Presentation`: validate and apply edit
// batches, read and find. They hold the interpreter lock: each answer is
// built by the presentation; a request the JSON reader refuses raises
// ValueError, a deck that cannot be read raises its deck error.
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

using RequestEntry = presentation::Result<std::string> (presentation::Presentation::*)(std::string_view);

template <RequestEntry entry>
PyObject* request_method(PyObject* self, std::string_view name, PyObject* args, PyObject* kwargs) {
  return method_call(self, name, args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto request = convert_str(argument(a, "request"), "request");
    if (!request) return nullptr;
    return str_answer((deck_of(object).*entry)(*request));
  });
}

}  // namespace

PyObject* presentation_validate_edits_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<&presentation::Presentation::validate_edits_json>(self, "validate_edits_json", args, kwargs);
}

PyObject* presentation_apply_edits_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<&presentation::Presentation::apply_edits_json>(self, "apply_edits_json", args, kwargs);
}

PyObject* presentation_read_content_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<&presentation::Presentation::read_content_json>(self, "read_content_json", args, kwargs);
}

PyObject* presentation_find_text_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<&presentation::Presentation::find_text_json>(self, "find_text_json", args, kwargs);
}

}  // namespace velmora::python

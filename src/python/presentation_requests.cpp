// The JSON request methods of `Presentation`: validate and apply edit
// batches, read and find. They hold the interpreter lock: each answer is
// built by the request engine; a request the JSON reader refuses raises
// ValueError, a deck that cannot be read raises its deck error.
#include "edit/requests/batch.hpp"
#include "edit/requests/read_find.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

PyObject* raise_request_failure(edit::requests::RequestFailure failure) {
  if (auto* error = std::get_if<json::Error>(&failure)) {
    raise_exception(ExceptionClass::ValueError, error->display());
    return nullptr;
  }
  return engine_error_to_pyerr(std::get<edit::DeckError>(std::move(failure)));
}

PyObject* answer_object(edit::requests::RequestAnswer answer) {
  if (!answer) return raise_request_failure(std::move(answer.error()));
  return new_str(*answer);
}

using RequestEntry = edit::requests::RequestAnswer (*)(edit::DeckSession&, std::string_view);

template <RequestEntry entry>
PyObject* request_method(PyObject* self, std::string_view name, PyObject* args, PyObject* kwargs) {
  return method_call(self, name, args, kwargs, [](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto request = convert_str(argument(a, "request"), "request");
    if (!request) return nullptr;
    return answer_object(entry(session_of(object), *request));
  });
}

}  // namespace

PyObject* presentation_validate_edits_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<edit::requests::validate_edits_json>(self, "validate_edits_json", args, kwargs);
}

PyObject* presentation_apply_edits_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "apply_edits_json", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto request = convert_str(argument(a, "request"), "request");
    if (!request) return static_cast<PyObject*>(nullptr);
    auto answer = edit::requests::apply_edits_json(session_of(object), *request);
    if (!answer) return raise_request_failure(std::move(answer.error()));
    if (answer->applied) object.state->edited = true;
    return new_str(answer->text);
  });
}

PyObject* presentation_read_content_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<edit::requests::read_content_json>(self, "read_content_json", args, kwargs);
}

PyObject* presentation_find_text_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return request_method<edit::requests::find_text_json>(self, "find_text_json", args, kwargs);
}

}  // namespace velmora::python

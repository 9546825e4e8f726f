// Proposals of `Presentation`: an agent's edits kept pending beside the deck
// until the host previews, renders, accepts or rejects them. These methods
// hold the interpreter lock; each runs one operation of the proposal store.
#include "edit/proposals/store.hpp"
#include "presentation/proposal_render.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

template <class T>
PyObject* proposal_failure(edit::proposals::ProposalResult<T>& result) {
  return engine_error_to_pyerr(std::move(result.error()));
}

PyObject* answer_str(edit::proposals::ProposalResult<std::string> answer) {
  if (!answer) return proposal_failure(answer);
  return new_str(*answer);
}

}  // namespace

PyObject* presentation_propose_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "propose_json", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto request = convert_str(argument(a, "args"), "args");
    if (!request) return static_cast<PyObject*>(nullptr);
    auto stored = edit::proposals::propose_json(session_of(object), object.state->proposals, *request);
    if (stored) return new_str(*stored);
    if (auto* error = std::get_if<json::Error>(&stored.error())) {
      raise_exception(ExceptionClass::ValueError, error->display());
      return static_cast<PyObject*>(nullptr);
    }
    return engine_error_to_pyerr(std::get<edit::proposals::ProposalError>(std::move(stored.error())));
  });
}

PyObject* presentation_proposals_json(PyObject* self, PyObject*) {
  return method_call(self, "proposals_json", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return answer_str(edit::proposals::proposals_json(session_of(object), object.state->proposals));
  });
}

PyObject* presentation_preview_proposal_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "preview_proposal_json", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    return answer_str(edit::proposals::preview_proposal_json(session_of(object), object.state->proposals, *id));
  });
}

PyObject* presentation_accept_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "accept_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    PyObject* force_argument = argument(a, "force");
    std::optional<bool> force = force_argument == nullptr ? false : convert_bool(force_argument, "force");
    if (!force) return static_cast<PyObject*>(nullptr);
    auto changed = edit::proposals::accept_proposal(session_of(object), object.state->proposals, *id, *force);
    if (!changed) return proposal_failure(changed);
    if (*changed) object.state->edited = true;
    return PyBool_FromLong(*changed ? 1 : 0);
  });
}

PyObject* presentation_reject_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "reject_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    return PyBool_FromLong(edit::proposals::reject_proposal(object.state->proposals, *id) ? 1 : 0);
  });
}

PyObject* presentation_render_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    const auto index = resolve_slide_index(object, argument(a, "slide"));
    if (!index) return static_cast<PyObject*>(nullptr);
    auto list =
        presentation::render_proposal(object.state->fonts(), session_of(object), object.state->proposals, *id, *index);
    if (!list) {
      return std::visit([](auto& failure) { return engine_error_to_pyerr(std::move(failure)); }, list.error());
    }
    return create_display_list_object(display_list_record(*list));
  });
}

}  // namespace velmora::python

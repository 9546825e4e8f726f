// Proposals of `Presentation`: an agent's edits kept pending beside the deck
// until the host previews, renders, accepts or rejects them. These methods
// hold the interpreter lock; each runs one operation of the presentation.
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

PyObject* presentation_propose_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "propose_json", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto request = convert_str(argument(a, "args"), "args");
    if (!request) return static_cast<PyObject*>(nullptr);
    return str_answer(deck_of(object).propose_json(*request));
  });
}

PyObject* presentation_proposals_json(PyObject* self, PyObject*) {
  return method_call(self, "proposals_json", nullptr, nullptr, [](PresentationObject& object, CallArguments&) {
    return str_answer(deck_of(object).proposals_json());
  });
}

PyObject* presentation_preview_proposal_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "preview_proposal_json", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    return str_answer(deck_of(object).preview_proposal_json(*id));
  });
}

PyObject* presentation_accept_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "accept_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    PyObject* force_argument = argument(a, "force");
    std::optional<bool> force = force_argument == nullptr ? false : convert_bool(force_argument, "force");
    if (!force) return static_cast<PyObject*>(nullptr);
    return finish(deck_of(object).accept_proposal(*id, *force),
                  [](bool changed) { return PyBool_FromLong(changed ? 1 : 0); });
  });
}

PyObject* presentation_reject_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "reject_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    return PyBool_FromLong(deck_of(object).reject_proposal(*id) ? 1 : 0);
  });
}

PyObject* presentation_render_proposal(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_proposal", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto id = convert_str(argument(a, "id"), "id");
    if (!id) return static_cast<PyObject*>(nullptr);
    const auto slide = slide_argument(argument(a, "slide"));
    if (!slide) return static_cast<PyObject*>(nullptr);
    return finish(deck_of(object).render_proposal(*id, *slide), [](const presentation::DisplayList& list) {
      return create_display_list_object(display_list_record(list));
    });
  });
}

}  // namespace velmora::python

#pragma once
// What the `Presentation` method bodies share: the road of a call, the
// presentation behind the object, slide arguments, results and the lists of
// value objects.
#include <Python.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/presentation.hpp"
#include "python/classes.hpp"
#include "python/core/records.hpp"
#include "python/exceptions.hpp"
#include "python/frame.hpp"
#include "python/pyref.hpp"

namespace velmora::python {

const MethodEntry& presentation_entry(std::string_view name);

// The road of an instance method named in the signature table.
template <class Body>
PyObject* method_call(PyObject* self, std::string_view name, PyObject* args, PyObject* kwargs, Body&& body) noexcept {
  return presentation_call(self, presentation_entry(name), args, kwargs, std::forward<Body>(body));
}

// The road of a static constructor: extraction, then the body.
template <class Body>
PyObject* static_call(std::string_view name, PyObject* args, PyObject* kwargs, Body&& body) noexcept {
  return guarded_call([&]() -> PyObject* {
    CallArguments arguments;
    if (!arguments.bind(signature_of("Presentation", presentation_entry(name).docstring), args, kwargs)) {
      return nullptr;
    }
    return body(arguments);
  });
}

// The road of a getter or slot: thread check and shared borrow.
template <class Body>
PyObject* read_call(PyObject* self, Body&& body) noexcept {
  return guarded_call([&]() -> PyObject* {
    if (!ensure_presentation_thread(self)) return nullptr;
    PresentationBorrow borrow(self, BorrowKind::Shared);
    if (!borrow.ok()) return nullptr;
    return body(*reinterpret_cast<PresentationObject*>(self));
  });
}

inline presentation::Presentation& deck_of(PresentationObject& self) { return *self.state->deck; }

// The argument bound to the named parameter (null when omitted).
PyObject* argument(const CallArguments& arguments, std::string_view name);

// A slide argument as the engine takes it: a bool, a str (an id), an int
// (with its printed form) or anything else; nothing with the Python error set
// when the value does not convert.
std::optional<presentation::SlideArgument> slide_argument(PyObject* slide);
// The slide id an edit targets, or nothing with the Python error set.
std::optional<std::string> slide_for_edit(PresentationObject& self, PyObject* slide);

// Builds the result object, or raises the error.
template <class T, class Make>
PyObject* finish(presentation::Result<T> result, Make make) {
  if (!result) return engine_error_to_pyerr(std::move(result.error()));
  return make(std::move(*result));
}

// A str object of the answer, or the error raised.
inline PyObject* str_answer(presentation::Result<std::string> answer) {
  return finish(std::move(answer), [](const std::string& text) { return new_str(text); });
}

// A new list holding one object per item.
template <class T, class Make>
PyObject* list_of(const std::vector<T>& items, Make make) {
  PyRef list(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = make(items[i]);
    if (item == nullptr) return nullptr;
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}

// Iterates a dict's items through the dict type's own view, so a dict that
// changes while it is read stops the call with the internal-failure
// exception. `visit` returns false with the Python error set to stop.
template <class Visit>
bool for_each_dict_item(PyObject* dict, Visit&& visit) {
  PyRef items(PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyDict_Type), "items", "O", dict));
  PyRef iterator(items ? PyObject_GetIter(items.get()) : nullptr);
  if (!iterator) return false;
  while (PyRef item{PyIter_Next(iterator.get())}) {
    if (!visit(PyTuple_GetItem(item.get(), 0), PyTuple_GetItem(item.get(), 1))) return false;
  }
  if (PyErr_Occurred() == nullptr) return true;
  if (PyErr_ExceptionMatches(PyExc_RuntimeError)) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyRef owned_type(type), owned_value(value), owned_traceback(traceback);
    PyRef text(value != nullptr ? PyObject_Str(value) : nullptr);
    Py_ssize_t size = 0;
    const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    PyErr_Clear();
    raise_internal_failure(utf8 != nullptr ? std::string_view(utf8, static_cast<std::size_t>(size)) : "");
  }
  return false;
}

// Sets TypeError "'{}' object is not an instance of '{}'" with the note.
void refuse_argument(PyObject* value, std::string_view expected, std::string_view parameter);

// The record of a `DisplayList` object: the list's JSON text, size and
// count of top-level items.
DisplayListRecord display_list_record(const presentation::DisplayList& list);

// The buffer of a bytes object, read in place (the stable ABI has no macro
// for it; for a bytes object neither call can fail). The object must outlive
// every use of the span.
std::span<const std::uint8_t> bytes_of(PyObject* bytes);
// True for a bytes object; otherwise TypeError with the note.
bool require_bytes(PyObject* value, std::string_view parameter);

}  // namespace velmora::python

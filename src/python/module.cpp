// The extension module _velmora_pptx: its exec step adds every exported name
// in a fixed order and lists each in `__all__`.
#include "python/module.hpp"

#include <string>

#include "python/classes.hpp"
#include "python/exceptions.hpp"
#include "python/exports.hpp"
#include "python/frame.hpp"
#include "python/pyref.hpp"

namespace velmora::python {

namespace {

// Appends `name` to the module's `__all__` (creating the list when the module
// has none), then sets the attribute. Takes the value's reference.
bool add_to_module(PyObject* module, const char* name, PyObject* value_owned) {
  PyRef value(value_owned);
  if (!value) return false;
  PyRef all(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = PyRef(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  if (!PyList_Check(all.get())) {
    raise_not_an_instance(all.get(), "list");
    return false;
  }
  PyRef text(PyUnicode_FromString(name));
  if (!text || PyList_Append(all.get(), text.get()) < 0) return false;
  return PyObject_SetAttrString(module, name, value.get()) == 0;
}

bool add_class(PyObject* module, ClassId id) {
  PyObject* cls = class_object(id);
  if (cls == nullptr) return false;
  return add_to_module(module, class_name(id), PyRef::borrowed(cls).release());
}

bool add_exception(PyObject* module, const char* name, ExceptionClass which) {
  PyObject* cls = exception_class(which);
  if (cls == nullptr) return false;
  return add_to_module(module, name, PyRef::borrowed(cls).release());
}

int exec_module_slot(PyObject* module) {
  PyObject* result = guarded_call([&]() -> PyObject* {
    if (!PyModule_Check(module)) {
      raise_not_an_instance(module, "module");
      return nullptr;
    }
    if (!add_to_module(module, "__version__", PyUnicode_FromString("0.2.0"))) return nullptr;
    for (std::size_t i = 0; i < class_count; ++i) {
      if (!add_class(module, static_cast<ClassId>(i))) return nullptr;
    }
    if (!add_exception(module, "PptxError", ExceptionClass::PptxError) ||
        !add_exception(module, "StaleProposalError", ExceptionClass::StaleProposalError) ||
        !add_exception(module, "ExportError", ExceptionClass::ExportError)) {
      return nullptr;
    }
    // Each function is bound to the module: its `__self__` is the module and
    // its `__module__` the module's name.
    PyRef module_name(PyModule_GetNameObject(module));
    if (!module_name) return nullptr;
    for (PyMethodDef& function : module_function_table()) {
      if (!add_to_module(module, function.ml_name, PyCFunction_NewEx(&function, module, module_name.get()))) {
        return nullptr;
      }
    }
    if (!add_exception(module, "ParseError", ExceptionClass::ParseError) ||
        !add_exception(module, "RangeError", ExceptionClass::RangeError) ||
        !add_exception(module, "RenderError", ExceptionClass::RenderError) ||
        !add_exception(module, "InvalidUpdateError", ExceptionClass::InvalidUpdateError) ||
        !add_exception(module, "CollaborativeStateError", ExceptionClass::CollaborativeStateError) ||
        !add_exception(module, "NotCollaborativeError", ExceptionClass::NotCollaborativeError)) {
      return nullptr;
    }
    if (!add_to_module(module, "MAX_COLLABORATION_BYTES", PyLong_FromSize_t(presentation::max_collaboration_bytes))) {
      return nullptr;
    }
    Py_RETURN_NONE;
  });
  if (result == nullptr) return -1;
  Py_DECREF(result);
  return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module_slot)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_velmora_pptx", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyModuleDef* module_definition() { return &module_def; }

}  // namespace velmora::python

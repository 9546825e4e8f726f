#include "python/exceptions.hpp"

#include <string>

#include "python/core/frame.hpp"
#include "python/pyref.hpp"

namespace velmora::python {

namespace {

struct ExceptionSpec {
  const char* qualified_name;
  const char* docstring;
};

// Indexed by ExceptionClass, the module's own classes only.
constexpr ExceptionSpec module_exceptions[] = {
    {"_velmora_pptx.PptxError", "Base class for every error raised by the engine."},
    {"_velmora_pptx.StaleProposalError", "Proposal targets changed before acceptance."},
    {"_velmora_pptx.ExportError", "The engine refused a structured export's options or content."},
    {"_velmora_pptx.ParseError", "The presentation could not be read."},
    {"_velmora_pptx.RangeError", "A slide, shape, or text index was out of bounds."},
    {"_velmora_pptx.RenderError", "Layout failed or exceeded a resource limit."},
    {"_velmora_pptx.InvalidUpdateError", "A peer sent an invalid collaboration update."},
    {"_velmora_pptx.CollaborativeStateError", "The local collaborative state is invalid."},
    {"_velmora_pptx.NotCollaborativeError", "The operation requires a collaborative presentation."},
};
constexpr std::size_t module_exception_count = sizeof module_exceptions / sizeof module_exceptions[0];

// Created once per process and never destroyed: every module object shares
// them.
PyObject* created[module_exception_count] = {};
PyObject* internal_failure = nullptr;

// "Failed to initialize new exception type.: {}" with the interpreter's
// description of the pending error, raised as an internal failure.
void raise_creation_failure() {
  std::string description = "unknown error";
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (value != nullptr) {
    PyRef text(PyObject_Str(value));
    Py_ssize_t size = 0;
    const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
    if (utf8 != nullptr) description.assign(utf8, static_cast<std::size_t>(size));
  }
  PyErr_Clear();
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  raise_internal_failure("Failed to initialize new exception type.: " + description);
}

}  // namespace

PyObject* internal_failure_class() {
  if (internal_failure == nullptr) {
    internal_failure =
        PyErr_NewExceptionWithDoc("_velmora_pptx.InternalFailure",
                                  "A broken invariant inside the engine. Derives from BaseException so that\n"
                                  "handlers of Exception do not swallow it.",
                                  PyExc_BaseException, nullptr);
    if (internal_failure == nullptr) {
      // Without it the engine cannot report anything sensible.
      Py_FatalError("_velmora_pptx: cannot create the internal-failure exception");
    }
  }
  return internal_failure;
}

void raise_internal_failure(std::string_view message) {
  PyObject* cls = internal_failure_class();
  PyRef text(new_str(message.empty() ? std::string_view("the engine failed without a message") : message));
  if (!text) return;
  PyErr_SetObject(cls, text.get());
}

PyObject* exception_class(ExceptionClass which) {
  switch (which) {
    case ExceptionClass::KeyError:
      return PyExc_KeyError;
    case ExceptionClass::ValueError:
      return PyExc_ValueError;
    case ExceptionClass::IndexError:
      return PyExc_IndexError;
    case ExceptionClass::TypeError:
      return PyExc_TypeError;
    case ExceptionClass::OverflowError:
      return PyExc_OverflowError;
    case ExceptionClass::RuntimeError:
      return PyExc_RuntimeError;
    case ExceptionClass::OSError:
      return PyExc_OSError;
    default:
      break;
  }
  const auto index = static_cast<std::size_t>(which);
  if (created[index] != nullptr) return created[index];
  PyObject* base = PyExc_Exception;
  if (which != ExceptionClass::PptxError) {
    base = exception_class(ExceptionClass::PptxError);
    if (base == nullptr) return nullptr;
  }
  const ExceptionSpec& entry = module_exceptions[index];
  PyObject* cls = PyErr_NewExceptionWithDoc(entry.qualified_name, entry.docstring, base, nullptr);
  if (cls == nullptr) {
    raise_creation_failure();
    return nullptr;
  }
  created[index] = cls;
  return cls;
}

void raise_exception(ExceptionClass which, std::string_view message) {
  PyObject* cls = exception_class(which);
  if (cls == nullptr) return;
  PyRef text(new_str(message));
  if (!text) return;
  // A KeyError's single argument is the message itself, so Python shows it
  // quoted; wrapping it in a tuple keeps that one argument for every class.
  PyRef args(PyTuple_Pack(1, text.get()));
  if (!args) return;
  PyErr_SetObject(cls, args.get());
}

PyObject* raise_file_error(const presentation::FileError& error, std::string_view path) {
  PyRef number(error.error_number ? PyLong_FromLong(*error.error_number) : PyRef::borrowed(Py_None).release());
  PyRef message(new_str(error.message));
  PyRef path_text(PyUnicode_DecodeUTF8(path.data(), static_cast<Py_ssize_t>(path.size()), "replace"));
  if (!number || !message || !path_text) return nullptr;
  PyRef exception(PyObject_CallFunctionObjArgs(PyExc_OSError, number.get(), message.get(), path_text.get(), nullptr));
  if (!exception) return nullptr;
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.get())), exception.get());
  return nullptr;
}

PyObject* string_list_into_pylist(const std::vector<std::string>& texts) {
  PyRef list(PyList_New(static_cast<Py_ssize_t>(texts.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    PyObject* item = new_str(texts[i]);
    if (item == nullptr) return nullptr;
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}

namespace {

void raise_stale_proposal(const presentation::Error& error) {
  PyObject* cls = exception_class(ExceptionClass::StaleProposalError);
  if (cls == nullptr) return;
  PyRef message(new_str(error.message));
  if (!message) return;
  PyRef instance(PyObject_CallFunctionObjArgs(cls, message.get(), nullptr));
  if (!instance) return;
  PyRef targets(string_list_into_pylist(error.targets));
  if (!targets) return;
  if (PyObject_SetAttrString(instance.get(), "targets", targets.get()) < 0) return;
  PyErr_SetObject(cls, instance.get());
}

}  // namespace

PyObject* engine_error_to_pyerr(presentation::Error error) {
  // Callable with or without the interpreter lock held: the exception is
  // set on the calling thread's state either way.
  const PyGILState_STATE lock = PyGILState_Ensure();
  switch (error.kind) {
    case presentation::ErrorKind::StaleProposal:
      raise_stale_proposal(error);
      break;
    case presentation::ErrorKind::File:
      raise_file_error(error.file, error.path);
      break;
    default:
      raise_exception(exception_class_of(error.kind), error.message);
      break;
  }
  PyGILState_Release(lock);
  return nullptr;
}

std::string type_qualname(PyObject* object) {
  PyRef name(PyType_GetQualName(Py_TYPE(object)));
  Py_ssize_t size = 0;
  const char* utf8 = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
  if (utf8 == nullptr) {
    PyErr_Clear();
    return std::string(unknown_type_name);
  }
  return std::string(utf8, static_cast<std::size_t>(size));
}

}  // namespace velmora::python

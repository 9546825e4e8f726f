#include "python/frame.hpp"

#include <map>
#include <memory>
#include <utility>

#include "python/pyref.hpp"

namespace velmora::python {

namespace {

std::optional<std::string> utf8_of(PyObject* str) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size);
  if (utf8 == nullptr) return std::nullopt;
  return std::string(utf8, static_cast<std::size_t>(size));
}

template <class T>
std::optional<T> fail_with_note(std::string_view parameter) {
  add_processing_note(parameter);
  return std::nullopt;
}

}  // namespace

const CallSignature& signature_of(std::string_view owner, std::string_view docstring) {
  // Keyed by the docstring's address: every table entry is a literal that
  // lives for the whole process.
  static std::map<std::pair<const char*, std::string_view>, std::unique_ptr<CallSignature>> cache;
  auto& slot = cache[{docstring.data(), owner}];
  if (!slot) {
    auto parsed = parse_text_signature(owner, docstring);
    if (!parsed) throw std::logic_error(parsed.error());
    slot = std::make_unique<CallSignature>(std::move(*parsed));
  }
  return *slot;
}

bool CallArguments::bind(const CallSignature& signature, PyObject* args, PyObject* kwargs) {
  signature_ = &signature;
  const Py_ssize_t positional = args == nullptr ? 0 : PyTuple_Size(args);
  if (positional < 0) return false;

  std::vector<std::string_view> keyword_names;
  std::vector<PyObject*> keyword_values;
  if (kwargs != nullptr) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      Py_ssize_t size = 0;
      const char* utf8 = PyUnicode_Check(key) ? PyUnicode_AsUTF8AndSize(key, &size) : nullptr;
      if (utf8 == nullptr) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, (signature.display_name + " keywords must be strings").c_str());
        return false;
      }
      // The dict keeps the key alive for the whole call.
      keyword_names.emplace_back(utf8, static_cast<std::size_t>(size));
      keyword_values.push_back(value);
    }
  }
  auto sources = bind_arguments(signature, static_cast<std::size_t>(positional), keyword_names);
  if (!sources) {
    PyErr_SetString(PyExc_TypeError, sources.error().c_str());
    return false;
  }
  values_.assign(signature.parameters.size(), nullptr);
  for (std::size_t i = 0; i < sources->size(); ++i) {
    const ArgumentSource& source = (*sources)[i];
    switch (source.from) {
      case ArgumentSource::From::Omitted:
        break;
      case ArgumentSource::From::Positional:
        values_[i] = PyTuple_GetItem(args, static_cast<Py_ssize_t>(source.index));
        break;
      case ArgumentSource::From::Keyword:
        values_[i] = keyword_values[source.index];
        break;
    }
  }
  return true;
}

void add_processing_note(std::string_view parameter) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (type == nullptr) return;
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr) {
    PyRef note(new_str(processing_note(parameter)));
    PyRef result(note ? PyObject_CallMethod(value, "add_note", "O", note.get()) : nullptr);
    // An interpreter without exception notes, or a failing add_note: the
    // exception is raised without the note.
    if (!result) PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

void raise_not_an_instance(PyObject* value, std::string_view expected) {
  const std::string message = value == Py_None ? none_not_an_instance_message(expected)
                                               : not_an_instance_message(type_qualname(value), expected);
  PyErr_SetString(PyExc_TypeError, message.c_str());
}

std::optional<std::string> convert_str(PyObject* value, std::string_view parameter) {
  if (!PyUnicode_Check(value)) {
    raise_not_an_instance(value, "str");
    return fail_with_note<std::string>(parameter);
  }
  auto text = utf8_of(value);
  if (!text) return fail_with_note<std::string>(parameter);
  return text;
}

std::optional<std::string> convert_bytes(PyObject* value, std::string_view parameter) {
  if (!PyBytes_Check(value)) {
    raise_not_an_instance(value, "bytes");
    return fail_with_note<std::string>(parameter);
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(value, &data, &size) < 0) return fail_with_note<std::string>(parameter);
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<bool> convert_bool(PyObject* value, std::string_view parameter) {
  if (value == Py_True) return true;
  if (value == Py_False) return false;
  auto* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
  PyRef module(PyObject_GetAttrString(type, "__module__"));
  PyRef name(PyObject_GetAttrString(type, "__name__"));
  std::optional<std::string> module_text =
      module && PyUnicode_Check(module.get()) ? utf8_of(module.get()) : std::nullopt;
  std::optional<std::string> name_text = name && PyUnicode_Check(name.get()) ? utf8_of(name.get()) : std::nullopt;
  PyErr_Clear();
  if (module_text && name_text && is_numpy_bool_type(*module_text, *name_text)) {
    PyRef result(PyObject_CallMethod(value, "__bool__", nullptr));
    if (!result) return fail_with_note<bool>(parameter);
    if (result.get() == Py_True) return true;
    if (result.get() == Py_False) return false;
  }
  raise_not_an_instance(value, "bool");
  return fail_with_note<bool>(parameter);
}

std::optional<std::int64_t> convert_i64(PyObject* value, std::string_view parameter) {
  const long long converted = PyLong_AsLongLong(value);
  if (converted == -1 && PyErr_Occurred()) return fail_with_note<std::int64_t>(parameter);
  return static_cast<std::int64_t>(converted);
}

std::optional<std::uint32_t> convert_u32(PyObject* value, std::string_view parameter) {
  const long long converted = PyLong_AsLongLong(value);
  if (converted == -1 && PyErr_Occurred()) return fail_with_note<std::uint32_t>(parameter);
  const auto narrowed = narrow_to_u32(converted);
  if (!narrowed) {
    PyErr_SetString(PyExc_OverflowError, std::string(out_of_range_integral).c_str());
    return fail_with_note<std::uint32_t>(parameter);
  }
  return narrowed;
}

std::optional<std::uint64_t> convert_u64(PyObject* value, std::string_view parameter) {
  PyRef index(PyNumber_Index(value));
  if (!index) return fail_with_note<std::uint64_t>(parameter);
  const unsigned long long converted = PyLong_AsUnsignedLongLong(index.get());
  if (converted == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    return fail_with_note<std::uint64_t>(parameter);
  }
  return static_cast<std::uint64_t>(converted);
}

std::optional<double> convert_f64(PyObject* value, std::string_view parameter) {
  const double converted = PyFloat_AsDouble(value);
  if (converted == -1.0 && PyErr_Occurred()) return fail_with_note<double>(parameter);
  return converted;
}

std::optional<std::string> convert_path(PyObject* value, std::string_view parameter) {
  PyRef path(PyOS_FSPath(value));
  if (!path) return fail_with_note<std::string>(parameter);
  if (!PyUnicode_Check(path.get())) {
    raise_not_an_instance(path.get(), "str");
    return fail_with_note<std::string>(parameter);
  }
  PyRef encoded(PyUnicode_EncodeFSDefault(path.get()));
  if (!encoded) return fail_with_note<std::string>(parameter);
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(encoded.get(), &data, &size) < 0) return fail_with_note<std::string>(parameter);
  return std::string(data, static_cast<std::size_t>(size));
}

bool ensure_presentation_thread(PyObject* presentation) {
  auto* object = reinterpret_cast<PresentationObject*>(presentation);
  if (object->owner->is_current()) return true;
  raise_internal_failure(unsendable_message);
  return false;
}

PresentationBorrow::PresentationBorrow(PyObject* presentation, BorrowKind kind)
    : counter_(reinterpret_cast<PresentationObject*>(presentation)->borrow), kind_(kind) {
  if (kind == BorrowKind::Shared) {
    held_ = counter_->try_borrow_shared();
    if (!held_) PyErr_SetString(PyExc_RuntimeError, std::string(already_mutably_borrowed).c_str());
  } else {
    held_ = counter_->try_borrow_exclusive();
    if (!held_) PyErr_SetString(PyExc_RuntimeError, std::string(already_borrowed).c_str());
  }
}

PresentationBorrow::~PresentationBorrow() {
  if (!held_) return;
  if (kind_ == BorrowKind::Shared) {
    counter_->release_shared();
  } else {
    counter_->release_exclusive();
  }
}

}  // namespace velmora::python

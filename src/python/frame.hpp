#pragma once
// The call frame around every method of the module: argument extraction by
// position and keyword, the conversions with their messages and notes, the
// owner-thread check and borrow of a `Presentation`, and the guard that turns
// a C++ failure inside a call into the internal-failure exception.
#include <Python.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/presentation.hpp"
#include "python/core/frame.hpp"
#include "python/core/signature.hpp"
#include "python/exceptions.hpp"
#include "python/pyref.hpp"

namespace velmora::python {

// The parsed signature of a method table entry, built once per process.
const CallSignature& signature_of(std::string_view owner, std::string_view docstring);

// The arguments of one call, bound to the signature's parameters (borrowed
// references; null for an omitted parameter).
class CallArguments {
 public:
  const CallSignature& signature() const { return *signature_; }
  PyObject* get(std::size_t parameter) const { return values_[parameter]; }
  std::string_view name(std::size_t parameter) const { return signature_->parameters[parameter].name; }

  // Binds the call's tuple and dict; false with TypeError set on failure.
  bool bind(const CallSignature& signature, PyObject* args, PyObject* kwargs);

 private:
  const CallSignature* signature_ = nullptr;
  std::vector<PyObject*> values_;
};

// Conversions. Each returns nothing with the Python error set (and the note
// "while processing '{}'" added) when the value does not convert. `parameter`
// names the argument for the note.
std::optional<std::string> convert_str(PyObject* value, std::string_view parameter);
std::optional<std::string> convert_bytes(PyObject* value, std::string_view parameter);
std::optional<bool> convert_bool(PyObject* value, std::string_view parameter);
std::optional<std::int64_t> convert_i64(PyObject* value, std::string_view parameter);
std::optional<std::uint32_t> convert_u32(PyObject* value, std::string_view parameter);
std::optional<std::uint64_t> convert_u64(PyObject* value, std::string_view parameter);
std::optional<double> convert_f64(PyObject* value, std::string_view parameter);
// os.fspath(value), which must be a str, in the file-system encoding.
std::optional<std::string> convert_path(PyObject* value, std::string_view parameter);

// An optional argument: None or omitted (null) gives an engaged outer
// optional holding nothing.
template <class Converter>
auto convert_optional(PyObject* value, std::string_view parameter, Converter convert)
    -> std::optional<std::optional<typename decltype(convert(value, parameter))::value_type>> {
  using Inner = typename decltype(convert(value, parameter))::value_type;
  if (value == nullptr || value == Py_None) return std::optional<Inner>{};
  auto converted = convert(value, parameter);
  if (!converted) return std::nullopt;
  return std::optional<Inner>(std::move(*converted));
}

// Adds "while processing '{}'" to the pending exception; a failure to add the
// note is discarded.
void add_processing_note(std::string_view parameter);

// Sets TypeError "'{}' object is not an instance of '{}'" (or the None form).
void raise_not_an_instance(PyObject* value, std::string_view expected);

class SlideConversions;

// The state a `Presentation` object carries beside the frame's own words.
struct PresentationState {
  // The bytes object a deck opened from bytes reads in place (its package
  // keeps no copy); declared first so that it outlives the deck.
  PyRef source_bytes;
  std::unique_ptr<presentation::Presentation> deck;
  // The slides of the decks it handed out, as last converted; made when the
  // first deck is.
  std::shared_ptr<SlideConversions> conversions;
};

// Releases the interpreter lock for its lifetime. Code inside touches no
// Python object.
class ReleasedLock {
 public:
  ReleasedLock() : saved_(PyEval_SaveThread()) {}
  ReleasedLock(const ReleasedLock&) = delete;
  ReleasedLock& operator=(const ReleasedLock&) = delete;
  ~ReleasedLock() { PyEval_RestoreThread(saved_); }

 private:
  PyThreadState* saved_;
};

struct PresentationObject {
  PyObject_HEAD BorrowCounter* borrow;
  OwnerThread* owner;
  PresentationState* state;
};

// Fails with the internal-failure exception when called off the owner thread.
bool ensure_presentation_thread(PyObject* presentation);

// A borrow of a `Presentation`, released when it goes out of scope.
class PresentationBorrow {
 public:
  PresentationBorrow(PyObject* presentation, BorrowKind kind);
  PresentationBorrow(const PresentationBorrow&) = delete;
  PresentationBorrow& operator=(const PresentationBorrow&) = delete;
  ~PresentationBorrow();
  // False with RuntimeError set when the borrow was refused.
  bool ok() const { return held_; }

 private:
  BorrowCounter* counter_;
  BorrowKind kind_;
  bool held_ = false;
};

// Runs a call body, turning a C++ exception that escapes it into the
// internal-failure exception instead of unwinding into the interpreter.
template <class Body>
PyObject* guarded_call(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    raise_internal_failure("out of memory");
  } catch (const std::exception& failure) {
    raise_internal_failure(failure.what());
  } catch (...) {
    raise_internal_failure({});
  }
  return nullptr;
}

// The road of a `Presentation` method: extraction, thread check, borrow,
// then the body with the bound arguments; the borrow is released on every path.
template <class Body>
PyObject* presentation_call(PyObject* self, const MethodEntry& entry, PyObject* args, PyObject* kwargs,
                            Body&& body) noexcept {
  return guarded_call([&]() -> PyObject* {
    CallArguments arguments;
    if (!arguments.bind(signature_of("Presentation", entry.docstring), args, kwargs)) return nullptr;
    if (!ensure_presentation_thread(self)) return nullptr;
    PresentationBorrow borrow(self, entry.borrow);
    if (!borrow.ok()) return nullptr;
    return body(*reinterpret_cast<PresentationObject*>(self), arguments);
  });
}

}  // namespace velmora::python

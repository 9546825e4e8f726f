// The call frame against a live interpreter: conversions and their notes,
// argument binding, the owner-thread check, borrows, internal failures, the
// engine-error mapping as raised exceptions, and the module's exec step.
#include "python/frame.hpp"

#include <thread>

#include "embedded.hpp"
#include "python/classes.hpp"
#include "python/module.hpp"
#include "python/presentation.hpp"

using namespace velmora::python;
using velmora::python::testing::Snippets;

namespace {

const auto* const interpreter = ::testing::AddGlobalTestEnvironment(new velmora::python::testing::Interpreter);

// The exception pending after a failed call, as a Python object (clears it).
PyObject* take_exception() {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value;
}

// Converts with one of the frame's converters and hands the outcome to Python
// as `(value or None, exception or None)`.
template <class Convert>
PyObject* outcome(PyObject* value, Convert convert) {
  auto converted = convert(value, "arg");
  if (!converted) return Py_BuildValue("(ON)", Py_None, take_exception());
  PyObject* result = nullptr;
  using T = std::decay_t<decltype(*converted)>;
  if constexpr (std::is_same_v<T, std::string>) {
    result = PyBytes_FromStringAndSize(converted->data(), static_cast<Py_ssize_t>(converted->size()));
  } else if constexpr (std::is_same_v<T, bool>) {
    result = PyBool_FromLong(*converted);
  } else if constexpr (std::is_same_v<T, double>) {
    result = PyFloat_FromDouble(*converted);
  } else if constexpr (std::is_signed_v<T>) {
    result = PyLong_FromLongLong(*converted);
  } else {
    result = PyLong_FromUnsignedLongLong(*converted);
  }
  return Py_BuildValue("(NO)", result, Py_None);
}

// A Python callable running one converter: convert(kind, value).
PyObject* convert_entry(PyObject*, PyObject* args) {
  const char* kind = nullptr;
  PyObject* value = nullptr;
  if (!PyArg_ParseTuple(args, "sO", &kind, &value)) return nullptr;
  const std::string k = kind;
  if (k == "str") return outcome(value, convert_str);
  if (k == "bytes") return outcome(value, convert_bytes);
  if (k == "bool") return outcome(value, convert_bool);
  if (k == "i64") return outcome(value, convert_i64);
  if (k == "u32") return outcome(value, convert_u32);
  if (k == "u64") return outcome(value, convert_u64);
  if (k == "f64") return outcome(value, convert_f64);
  if (k == "path") return outcome(value, convert_path);
  if (k == "optional str") {
    // None counts as omitted: an engaged result holding nothing.
    auto converted = convert_optional(value, "arg", convert_str);
    if (!converted) return Py_BuildValue("(ON)", Py_None, take_exception());
    if (!*converted) return Py_BuildValue("(sO)", "omitted", Py_None);
    return Py_BuildValue("(NO)",
                         PyBytes_FromStringAndSize((*converted)->data(), static_cast<Py_ssize_t>((*converted)->size())),
                         Py_None);
  }
  PyErr_SetString(PyExc_ValueError, kind);
  return nullptr;
}

PyMethodDef convert_def = {"convert", convert_entry, METH_VARARGS, nullptr};

// A method body standing in for a `Presentation` method with the signature of
// `move_shape`: converts its arguments in order, then reports the borrow.
PyObject* call_move_shape(PyObject* self, PyObject* args, PyObject* kwargs) {
  return presentation_call(self, *find_presentation_method("move_shape"), args, kwargs,
                           [](PresentationObject& presentation, const CallArguments& a) -> PyObject* {
                             if (!convert_str(a.get(1), a.name(1))) return nullptr;
                             if (!convert_i64(a.get(2), a.name(2))) return nullptr;
                             if (!convert_i64(a.get(3), a.name(3))) return nullptr;
                             return PyLong_FromLongLong(presentation.borrow->value());
                           });
}

// An exclusive entry point (as `register_font` is), whose body runs Python
// code given as its first argument while the borrow is held.
PyObject* call_exclusive(PyObject* self, PyObject* args, PyObject* kwargs) {
  return presentation_call(
      self, *find_presentation_method("register_font"), args, kwargs,
      [](PresentationObject&, const CallArguments& a) -> PyObject* { return PyObject_CallNoArgs(a.get(0)); });
}

PyObject* make_method(PyMethodDef* def, PyObject* self) { return PyCFunction_NewEx(def, self, nullptr); }

PyMethodDef move_shape_def = {"move_shape",
                              reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_move_shape)),
                              METH_VARARGS | METH_KEYWORDS, nullptr};
PyMethodDef exclusive_def = {"register_font",
                             reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call_exclusive)),
                             METH_VARARGS | METH_KEYWORDS, nullptr};

PyObject* raise_engine_error(PyObject*, PyObject* args) {
  int which = 0;
  if (!PyArg_ParseTuple(args, "i", &which)) return nullptr;
  switch (which) {
    case 0:
      return engine_error_to_pyerr(
          velmora::edit::DeckError::with_text(velmora::edit::DeckErrorKind::SlideNotFound, "slide:7:0"));
    case 1:
      return engine_error_to_pyerr(velmora::edit::DeckError::invalid_client_id(0));
    case 2: {
      ProposalError stale;
      stale.kind = ProposalError::Kind::Stale;
      stale.targets = {"s1", "s\"2"};
      return engine_error_to_pyerr(stale);
    }
    case 3: {
      ProposalError missing;
      missing.kind = ProposalError::Kind::NotFound;
      missing.text = "p:1";
      return engine_error_to_pyerr(missing);
    }
    case 4:
      return engine_error_to_pyerr(LayoutError::no_font());
    case 5:
      return engine_error_to_pyerr(velmora::edit::DeckError::index_out_of_range(9, 3));
    default:
      return engine_error_to_pyerr(MessageFailure{"plain"});
  }
}

PyMethodDef raise_def = {"raise_engine_error", raise_engine_error, METH_VARARGS, nullptr};

PyObject* throw_inside(PyObject*, PyObject* args) {
  const int with_message = PyObject_IsTrue(args);
  return guarded_call([&]() -> PyObject* {
    if (with_message) throw std::length_error("vector too long");
    throw 42;
  });
}

PyMethodDef throw_def = {"throw_inside", throw_inside, METH_O, nullptr};

constexpr const char* failure_helper = R"PY(
def failure(call):
    try:
        call()
    except BaseException as e:
        return type(e).__name__, str(e), getattr(e, "__notes__", None)
    raise AssertionError("no failure")
)PY";

}  // namespace

TEST(EmbeddedFrame, Conversions) {
  Snippets s;
  s.bind("convert", PyCFunction_NewEx(&convert_def, nullptr, nullptr));
  s.run(R"PY(
import numpy, os, pathlib

class Index:
    def __index__(self):
        return 7

class StrSub(str):
    pass

def ok(kind, value, expected):
    result, error = convert(kind, value)
    assert error is None, (kind, value, error)
    assert result == expected, (kind, value, result)

def bad(kind, value, exception, message=None):
    result, error = convert(kind, value)
    assert type(error) is exception, (kind, value, error)
    if message is not None:
        assert str(error) == message, (kind, value, str(error))
    assert error.__notes__ == ["while processing 'arg'"], error.__notes__

ok("str", "caf\u00e9", "caf\u00e9".encode())
ok("str", StrSub("sub"), b"sub")
bad("str", None, TypeError, "'None' is not an instance of 'str'")
bad("str", 3, TypeError, "'int' object is not an instance of 'str'")
bad("str", "\ud800", UnicodeEncodeError)

ok("bytes", b"\x00\x01", b"\x00\x01")
bad("bytes", bytearray(b"x"), TypeError, "'bytearray' object is not an instance of 'bytes'")
bad("bytes", memoryview(b"x"), TypeError, "'memoryview' object is not an instance of 'bytes'")

ok("bool", True, True)
ok("bool", False, False)
ok("bool", numpy.bool_(True), True)
ok("bool", numpy.bool_(False), False)
bad("bool", 1, TypeError, "'int' object is not an instance of 'bool'")
bad("bool", numpy.int64(1), TypeError, "'int64' object is not an instance of 'bool'")
bad("bool", None, TypeError, "'None' is not an instance of 'bool'")

ok("i64", -5, -5)
ok("i64", Index(), 7)
ok("i64", True, 1)
bad("i64", 1.0, TypeError)
bad("i64", 2**63, OverflowError)

ok("u32", 0, 0)
ok("u32", 4294967295, 4294967295)
bad("u32", -1, OverflowError, "out of range integral type conversion attempted")
bad("u32", 4294967296, OverflowError, "out of range integral type conversion attempted")
bad("u32", 1.0, TypeError)

ok("u64", 2**64 - 1, 2**64 - 1)
ok("u64", Index(), 7)
bad("u64", -1, OverflowError)
bad("u64", 2**64, OverflowError)
bad("u64", 1.5, TypeError)

ok("f64", 2, 2.0)
ok("f64", 0.5, 0.5)
ok("f64", Index(), 7.0)
bad("f64", "1.0", TypeError)

ok("path", "/tmp/x", b"/tmp/x")
ok("path", pathlib.Path("/tmp/y"), b"/tmp/y")
ok("path", "caf\u00e9", os.fsencode("caf\u00e9"))
bad("path", b"/tmp/x", TypeError, "'bytes' object is not an instance of 'str'")
bad("path", 3, TypeError)

ok("optional str", None, "omitted")
ok("optional str", "x", b"x")
bad("optional str", 5, TypeError, "'int' object is not an instance of 'str'")
)PY");
}

TEST(EmbeddedFrame, ArgumentBindingRaisesTheTypeErrorsWithoutNotes) {
  Snippets s;
  s.bind("presentation", create_presentation_object(std::make_unique<PresentationState>()));
  s.run(failure_helper);
  s.bind("move_shape", make_method(&move_shape_def, PyDict_GetItemString(s.globals(), "presentation")));
  s.run(R"PY(
assert move_shape(0, "shape:1:0", 1, 2) == 1    # one shared borrow held inside the call
assert move_shape(slide=0, shape_id="s", x=1, y=2) == 1
assert failure(lambda: move_shape(0, "s", 1)) == (
    "TypeError", "Presentation.move_shape() missing 1 required positional argument: 'y'", None)
assert failure(lambda: move_shape(0, "s", 1, 2, 3)) == (
    "TypeError", "Presentation.move_shape() takes 4 positional arguments but 5 were given", None)
assert failure(lambda: move_shape(0, "s", 1, 2, z=3)) == (
    "TypeError", "Presentation.move_shape() got an unexpected keyword argument 'z'", None)
assert failure(lambda: move_shape(0, "s", 1, x=2)) == (
    "TypeError", "Presentation.move_shape() got multiple values for argument 'x'", None)
assert failure(lambda: move_shape(0, None, 1, 2)) == (
    "TypeError", "'None' is not an instance of 'str'", ["while processing 'shape_id'"])
assert failure(lambda: move_shape(0, "s", 1.5, 2))[2] == ["while processing 'x'"]
)PY");
}

TEST(EmbeddedFrame, ReentryThroughAConversionHookMeetsTheBorrow) {
  Snippets s;
  s.bind("presentation", create_presentation_object(std::make_unique<PresentationState>()));
  PyObject* presentation = PyDict_GetItemString(s.globals(), "presentation");
  s.bind("move_shape", make_method(&move_shape_def, presentation));
  s.bind("exclusive", make_method(&exclusive_def, presentation));
  s.run(failure_helper);
  s.run(R"PY(
seen = []

class Hook:
    def __index__(self):
        # An exclusive entry point reached while move_shape holds its borrow.
        seen.append(failure(lambda: exclusive(lambda: None, b"")))
        return 1

assert move_shape(0, "s", Hook(), 2) == 1
assert seen == [("RuntimeError", "Already borrowed", None)]

# While the exclusive borrow is held, a shared one is refused.
inner = exclusive(lambda: failure(lambda: move_shape(0, "s", 1, 2)), b"")
assert inner == ("RuntimeError", "Already mutably borrowed", None), inner
# Every borrow was released.
assert move_shape(0, "s", 1, 2) == 1
)PY");
}

TEST(EmbeddedFrame, PresentationServesOnlyItsOwnerThread) {
  Snippets s;
  s.bind("presentation", create_presentation_object(std::make_unique<PresentationState>()));
  s.bind("move_shape", make_method(&move_shape_def, PyDict_GetItemString(s.globals(), "presentation")));
  s.run(R"PY(
import threading
outcome = []

def elsewhere():
    try:
        move_shape(0, "s", 1, 2)
    except Exception:
        outcome.append("caught by except Exception")
    except BaseException as e:
        outcome.append((type(e).__name__, type(e).__module__, type(e).__bases__, e.args))

worker = threading.Thread(target=elsewhere)
worker.start()
worker.join()
assert outcome == [("InternalFailure", "_velmora_pptx", (BaseException,),
                    ("_velmora_pptx::PyPresentation is unsendable, but sent to another thread",))], outcome
assert move_shape(0, "s", 1, 2) == 1
)PY");
}

TEST(EmbeddedFrame, DroppingAPresentationOnAnotherThreadReportsAndLeaks) {
  Snippets s;
  s.bind("presentation", create_presentation_object(std::make_unique<PresentationState>()));
  s.run(R"PY(
import sys, threading
reports = []
previous = sys.unraisablehook
sys.unraisablehook = lambda report: reports.append((type(report.exc_value).__name__, str(report.exc_value)))
holder = [presentation]
del presentation
worker = threading.Thread(target=holder.clear)
worker.start()
worker.join()
sys.unraisablehook = previous
assert reports == [("RuntimeError",
                    "_velmora_pptx::PyPresentation is unsendable, but is being dropped on another thread")], reports
)PY");
}

TEST(EmbeddedFrame, EngineErrorsBecomeTheirExceptions) {
  Snippets s;
  s.bind("raise_engine_error", PyCFunction_NewEx(&raise_def, nullptr, nullptr));
  s.run(R"PY(
def caught(which):
    try:
        raise_engine_error(which)
    except BaseException as e:
        return e
    raise AssertionError("nothing raised")

e = caught(0)
assert type(e) is KeyError and e.args == ('slide "slide:7:0" was not found',)
e = caught(1)
assert type(e) is ValueError and str(e) == "invalid client ID 0"
e = caught(2)
assert type(e).__name__ == "StaleProposalError" and type(e).__module__ == "_velmora_pptx"
assert e.targets == ["s1", 's"2'] and str(e) == 'stale proposal targets: ["s1", "s\\"2"]'
assert type(e).__mro__[1].__name__ == "PptxError"
e = caught(3)
assert type(e) is KeyError and e.args == ("no proposal p:1",)
e = caught(4)
assert type(e).__name__ == "RenderError" and e.args == ("no font has been registered for slide text",)
e = caught(5)
assert type(e).__name__ == "RangeError" and str(e) == "index 9 is outside length 3"
e = caught(6)
assert type(e).__name__ == "PptxError" and e.args == ("plain",)
)PY");
}

TEST(EmbeddedFrame, AnEscapingCppFailureBecomesTheInternalFailure) {
  Snippets s;
  s.bind("throw_inside", PyCFunction_NewEx(&throw_def, nullptr, nullptr));
  s.run(R"PY(
for with_message, text in ((True, "vector too long"), (False, "the engine failed without a message")):
    try:
        throw_inside(with_message)
    except Exception:
        raise AssertionError("caught as Exception")
    except BaseException as e:
        assert type(e).__name__ == "InternalFailure" and e.args == (text,), e.args
)PY");
}

TEST(EmbeddedFrame, ExecStepFillsAllAndRefusesANonListAll) {
  Snippets s;
  PyObject* fresh = PyModule_New("_velmora_pptx");
  ASSERT_EQ(PyModule_ExecDef(fresh, module_definition()), 0) << Snippets::pending_error();
  s.bind("fresh", fresh);

  PyObject* existing = PyModule_New("_velmora_pptx");
  PyObject* names = Py_BuildValue("[s]", "earlier");
  PyObject_SetAttrString(existing, "__all__", names);
  Py_DECREF(names);
  ASSERT_EQ(PyModule_ExecDef(existing, module_definition()), 0) << Snippets::pending_error();
  s.bind("existing", existing);

  PyObject* broken = PyModule_New("_velmora_pptx");
  PyObject* tuple = PyTuple_New(0);
  PyObject_SetAttrString(broken, "__all__", tuple);
  Py_DECREF(tuple);
  EXPECT_EQ(PyModule_ExecDef(broken, module_definition()), -1);
  s.bind("error", take_exception());
  s.bind("broken", broken);

  s.run(R"PY(
assert len(fresh.__all__) == 35 and fresh.__all__[0] == "__version__"
assert existing.__all__ == ["earlier"] + fresh.__all__
# Class objects are shared by every module object of the process.
assert existing.Slide is fresh.Slide and existing.PptxError is fresh.PptxError
assert type(error) is TypeError and str(error) == "'tuple' object is not an instance of 'list'"
assert not hasattr(broken, "__version__")
)PY");
}

namespace {

PyObject* echo_arguments(PyObject*, PyObject* args, PyObject* kwargs) {
  return Py_BuildValue("(OO)", args, kwargs != nullptr ? kwargs : Py_None);
}

PyObject* no_arguments(PyObject*, PyObject*) { return PyUnicode_FromString("snapshot"); }

PyCFunction keyword_function(PyCFunctionWithKeywords f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

TEST(EmbeddedFrame, MethodTableEntriesTakeTheirSignatureFromTheTable) {
  const MethodBinding bindings[] = {
      {"open", keyword_function(echo_arguments)},
      {"snapshot", no_arguments},
      {"add_comment", keyword_function(echo_arguments)},
  };
  static std::vector<PyMethodDef> table = build_method_table(bindings);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].ml_flags, METH_VARARGS | METH_KEYWORDS | METH_STATIC);
  EXPECT_EQ(table[1].ml_flags, METH_NOARGS);
  EXPECT_EQ(table[2].ml_flags, METH_VARARGS | METH_KEYWORDS);
  EXPECT_EQ(table[3].ml_name, nullptr);

  Snippets s;
  s.bind("snapshot", PyCFunction_NewEx(&table[1], nullptr, nullptr));
  s.bind("add_comment", PyCFunction_NewEx(&table[2], nullptr, nullptr));
  s.run(R"PY(
import inspect
assert snapshot() == "snapshot"
assert add_comment.__text_signature__ == '($self, slide, text, *, author, initials="", created, x=0, y=0)'
assert add_comment.__doc__ is None
assert list(inspect.signature(add_comment).parameters) == [
    "self", "slide", "text", "author", "initials", "created", "x", "y"]
try:
    snapshot(1)
except TypeError:
    pass
else:
    raise AssertionError("snapshot took an argument")
)PY");

  const MethodBinding unknown[] = {{"not_a_method", no_arguments}};
  EXPECT_THROW(build_method_table(unknown), std::logic_error);
}

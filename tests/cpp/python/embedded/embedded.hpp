#pragma once
// An interpreter embedded in the test process, started once, and helpers that
// run Python snippets against objects the engine side created.
#include <Python.h>
#include <gtest/gtest.h>

#include <string>

namespace velmora::python::testing {

class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }
};

// A namespace for snippets; `bind` puts an object (taking its reference) in it.
class Snippets {
 public:
  Snippets() : globals_(PyDict_New()) { PyDict_SetItemString(globals_, "__builtins__", PyEval_GetBuiltins()); }
  ~Snippets() { Py_XDECREF(globals_); }
  Snippets(const Snippets&) = delete;
  Snippets& operator=(const Snippets&) = delete;

  void bind(const char* name, PyObject* owned) {
    ASSERT_NE(owned, nullptr) << pending_error();
    PyDict_SetItemString(globals_, name, owned);
    Py_DECREF(owned);
  }

  // Runs statements; a raised exception (a failed assert included) fails
  // the test with its text.
  void run(const std::string& code) {
    PyObject* result = PyRun_String(code.c_str(), Py_file_input, globals_, globals_);
    if (result == nullptr) {
      ADD_FAILURE() << pending_error() << "\nin:\n" << code;
    }
    Py_XDECREF(result);
  }

  static std::string pending_error() {
    if (!PyErr_Occurred()) return "no Python error set";
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string text = "<unprintable>";
    if (PyObject* s = value ? PyObject_Repr(value) : nullptr) {
      text = PyUnicode_AsUTF8(s);
      Py_DECREF(s);
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return text;
  }

  PyObject* globals() const { return globals_; }

 private:
  PyObject* globals_;
};

}  // namespace velmora::python::testing

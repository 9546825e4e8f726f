#pragma once
// The module's exception classes and the turning of engine errors into
// raised exceptions.
#include <Python.h>

#include <string>
#include <string_view>
#include <vector>

#include "presentation/file_io.hpp"
#include "python/core/engine_error.hpp"

namespace velmora::python {

// The class object for a mapped exception class (a module exception, created
// on first use, or a built-in one); null with a Python error set when the
// class cannot be created.
PyObject* exception_class(ExceptionClass which);

// The internal-failure exception: derived directly from BaseException, so
// `except Exception` does not catch it. Created on first use; never null.
PyObject* internal_failure_class();

// Sets the internal-failure exception with the message as its one argument.
void raise_internal_failure(std::string_view message);

// Raises the exception of the class with the message as its one argument.
void raise_exception(ExceptionClass which, std::string_view message);

// Raises OSError(errno or None, message, path) so that the interpreter picks
// the subclass for the error number; returns null.
PyObject* raise_file_error(const presentation::FileError& error, std::string_view path);

// Raises the exception an engine failure's kind maps to with its message
// (with `targets` for a stale proposal, OSError's number and path for a
// file); returns null so bodies can
// `return engine_error_to_pyerr(std::move(error));`.
PyObject* engine_error_to_pyerr(presentation::Error error);

// A new Python list of str, one per text, in order.
PyObject* string_list_into_pylist(const std::vector<std::string>& texts);

}  // namespace velmora::python

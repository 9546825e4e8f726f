#pragma once
// The exception class each kind of engine failure becomes in Python. Pure
// C++: the module raises the class with the failure's message.
#include <cstdint>

#include "presentation/error.hpp"

namespace velmora::python {

// Every exception class the module creates or a mapped error or a frame
// failure can become. ExportError is created and exported, but no engine
// failure maps to it: export refusals travel inside the export's answer.
enum class ExceptionClass : std::uint8_t {
  PptxError,
  StaleProposalError,
  ExportError,
  ParseError,
  RangeError,
  RenderError,
  InvalidUpdateError,
  CollaborativeStateError,
  NotCollaborativeError,
  KeyError,
  ValueError,
  IndexError,
  TypeError,
  OverflowError,
  RuntimeError,
  OSError,
};

ExceptionClass exception_class_of(presentation::ErrorKind kind);

}  // namespace velmora::python

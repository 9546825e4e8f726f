#include "python/core/engine_error.hpp"

namespace velmora::python {

ExceptionClass exception_class_of(presentation::ErrorKind kind) {
  using K = presentation::ErrorKind;
  switch (kind) {
    case K::Engine:
      return ExceptionClass::PptxError;
    case K::StaleProposal:
      return ExceptionClass::StaleProposalError;
    case K::Parse:
      return ExceptionClass::ParseError;
    case K::Range:
      return ExceptionClass::RangeError;
    case K::Render:
      return ExceptionClass::RenderError;
    case K::InvalidUpdate:
      return ExceptionClass::InvalidUpdateError;
    case K::CollaborativeState:
      return ExceptionClass::CollaborativeStateError;
    case K::NotCollaborative:
      return ExceptionClass::NotCollaborativeError;
    case K::NotFound:
      return ExceptionClass::KeyError;
    case K::InvalidValue:
      return ExceptionClass::ValueError;
    case K::OutOfBounds:
      return ExceptionClass::IndexError;
    case K::WrongType:
      return ExceptionClass::TypeError;
    case K::System:
      return ExceptionClass::RuntimeError;
    case K::File:
      return ExceptionClass::OSError;
  }
  return ExceptionClass::PptxError;
}

}  // namespace velmora::python

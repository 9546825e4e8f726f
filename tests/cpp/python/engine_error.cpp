// The exception class every kind of engine failure becomes.
#include "python/core/engine_error.hpp"

#include <gtest/gtest.h>

using namespace velmora::python;
using velmora::presentation::ErrorKind;

TEST(EngineErrorMapping, EveryKindHasItsClass) {
  const std::pair<ErrorKind, ExceptionClass> cases[] = {
      {ErrorKind::Engine, ExceptionClass::PptxError},
      {ErrorKind::StaleProposal, ExceptionClass::StaleProposalError},
      {ErrorKind::Parse, ExceptionClass::ParseError},
      {ErrorKind::Range, ExceptionClass::RangeError},
      {ErrorKind::Render, ExceptionClass::RenderError},
      {ErrorKind::InvalidUpdate, ExceptionClass::InvalidUpdateError},
      {ErrorKind::CollaborativeState, ExceptionClass::CollaborativeStateError},
      {ErrorKind::NotCollaborative, ExceptionClass::NotCollaborativeError},
      {ErrorKind::NotFound, ExceptionClass::KeyError},
      {ErrorKind::InvalidValue, ExceptionClass::ValueError},
      {ErrorKind::OutOfBounds, ExceptionClass::IndexError},
      {ErrorKind::WrongType, ExceptionClass::TypeError},
      {ErrorKind::System, ExceptionClass::RuntimeError},
      {ErrorKind::File, ExceptionClass::OSError},
  };
  static_assert(std::size(cases) == velmora::presentation::error_kind_count);
  for (const auto& [kind, exception] : cases) {
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(exception_class_of(kind), exception);
  }
}

#pragma once
// Engine failures as they reach the Python layer, and their mapping to the
// exception class and message that Python sees. Pure C++: the module wraps
// `map_engine_error` in `engine_error_to_pyerr`.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/proposals/proposal.hpp"
#include "edit/requests/export_failure.hpp"
#include "edit/save.hpp"
#include "raster/error.hpp"
#include "render/render_error.hpp"
#include "text/layout_error.hpp"

namespace velmora::python {

// The failure of package reading, carried as its display text until the
// package reader's own error type is wired in.
struct PackageFailure {
  std::string display;
};

// The failure of a proposal operation: a deck error, or one of the proposal's
// own kinds.
using edit::proposals::ProposalError;

// The failure of a save: a deck error, or the package writer's.
using edit::SaveError;

// The failure of registering a font.
using text::LayoutError;

// The failure of rendering a slide: outside the deck, or its layout failure.
using render::RenderError;

// The failure of painting a slide.
using raster::RasterError;

// A structured export refusal that is raised rather than answered.
using edit::requests::ExportFailure;

struct MessageFailure {
  std::string text;
};

// The failure a method body ends with.
using EngineError = std::variant<PackageFailure, edit::DeckError, ProposalError, SaveError, LayoutError, RenderError,
                                 RasterError, ExportFailure, MessageFailure>;

// Every exception class a mapped error or a frame failure can become.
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
};

struct MappedError {
  ExceptionClass exception = ExceptionClass::PptxError;
  std::string message;
  // StaleProposalError only: the value of its `targets` attribute.
  std::vector<std::string> targets;
};

ExceptionClass deck_error_class(edit::DeckErrorKind kind);
MappedError map_engine_error(EngineError error);

}  // namespace velmora::python

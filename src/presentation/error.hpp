#pragma once
// The one failure of the presentation's operations: a kind, which the host
// turns into its own error class, and the message shown for it. A stale
// proposal also carries its changed targets, a file failure the operating
// system's error number and the path.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/proposals/proposal.hpp"
#include "edit/requests/export_failure.hpp"
#include "json/error.hpp"
#include "pptx/base/error.hpp"
#include "presentation/file_io.hpp"
#include "raster/error.hpp"
#include "text/layout_error.hpp"

namespace velmora::presentation {

enum class ErrorKind : std::uint8_t {
  Engine,              // any other refusal of the engine
  StaleProposal,       // a proposal's targets changed before it was accepted
  Parse,               // the deck could not be read
  Range,               // a slide, shape or text index out of bounds
  Render,              // layout failed or passed a resource limit
  InvalidUpdate,       // a peer's update or state vector is not valid
  CollaborativeState,  // the local collaborative state is not valid
  NotCollaborative,    // the deck was not opened for collaboration
  NotFound,            // no slide, shape, story, comment or proposal by that key
  InvalidValue,        // an argument's value is refused
  OutOfBounds,         // a slide argument past the deck's end
  WrongType,           // a slide argument of a type that names no slide
  System,              // the operating system could not serve the engine
  File,                // a file could not be read or written
};
inline constexpr std::size_t error_kind_count = 14;

struct Error {
  ErrorKind kind = ErrorKind::Engine;
  std::string message;
  std::vector<std::string> targets;  // StaleProposal only
  FileError file;                    // File only
  std::string path;                  // File only
};

template <class T>
using Result = std::expected<T, Error>;

ErrorKind deck_error_kind(edit::DeckErrorKind kind);

Error error_of(const edit::DeckError& error);
Error error_of(edit::proposals::ProposalError error);
// A slide outside the deck, a layout failure or a font the store refused.
Error error_of(const text::LayoutError& error);
// The painter's failure: Engine, with the painter's message.
Error error_of(const raster::RasterError& error);
Error error_of(const edit::requests::ExportFailure& error);
Error error_of(const pptx::PackageError& error);
// A JSON argument the reader refused: InvalidValue with the reader's text.
Error error_of(const json::Error& error);
Error file_error(FileError error, std::string path);
// A refusal that is a message alone.
Error engine_error(std::string message);

}  // namespace velmora::presentation

#include "presentation/error.hpp"

#include "json/quote.hpp"

namespace velmora::presentation {

ErrorKind deck_error_kind(edit::DeckErrorKind kind) {
  using K = edit::DeckErrorKind;
  switch (kind) {
    case K::InvalidClientId:
      return ErrorKind::InvalidValue;
    case K::Parse:
      return ErrorKind::Parse;
    case K::InvalidDeckState:
      return ErrorKind::CollaborativeState;
    case K::InvalidUpdate:
    case K::InvalidStateVector:
      return ErrorKind::InvalidUpdate;
    case K::SlideNotFound:
    case K::ShapeNotFound:
    case K::StoryNotFound:
    case K::CommentNotFound:
      return ErrorKind::NotFound;
    case K::InvalidComment:
      return ErrorKind::InvalidValue;
    case K::IndexOutOfRange:
    case K::CrossesParagraph:
      return ErrorKind::Range;
    case K::InvalidGeometry:
    case K::InvalidAdjustment:
    case K::InvalidText:
      return ErrorKind::InvalidValue;
    case K::ObserverFailed:
    case K::JsonBoundary:
    case K::Write:
      return ErrorKind::Engine;
  }
  return ErrorKind::Engine;
}

Error error_of(const edit::DeckError& error) { return {deck_error_kind(error.kind), error.display()}; }

Error error_of(edit::proposals::ProposalError error) {
  using Kind = edit::proposals::ProposalError::Kind;
  switch (error.kind) {
    case Kind::Deck:
      return error_of(error.deck);
    case Kind::NotFound:
      return {ErrorKind::NotFound, "no proposal " + error.text};
    case Kind::Stale: {
      std::string message = "stale proposal targets: [";
      for (std::size_t i = 0; i < error.targets.size(); ++i) {
        if (i > 0) message += ", ";
        json::append_quoted(message, error.targets[i]);
      }
      message += ']';
      return {ErrorKind::StaleProposal, std::move(message), std::move(error.targets)};
    }
    case Kind::Invalid:
      return {ErrorKind::InvalidValue, "invalid proposal: " + error.text};
  }
  return {ErrorKind::Engine, std::move(error.text)};
}

Error error_of(const text::LayoutError& error) { return {ErrorKind::Render, error.display()}; }

Error error_of(const raster::RasterError& error) { return {ErrorKind::Engine, error.message}; }

Error error_of(const edit::requests::ExportFailure& error) {
  return {ErrorKind::Engine, edit::requests::export_failure_display(error)};
}

Error error_of(const pptx::PackageError& error) { return {ErrorKind::Parse, error.display()}; }

Error error_of(const json::Error& error) { return {ErrorKind::InvalidValue, error.display()}; }

Error file_error(FileError error, std::string path) {
  Error out{ErrorKind::File, error.message};
  out.file = std::move(error);
  out.path = std::move(path);
  return out;
}

Error engine_error(std::string message) { return {ErrorKind::Engine, std::move(message)}; }

}  // namespace velmora::presentation

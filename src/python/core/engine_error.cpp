#include "python/core/engine_error.hpp"

#include "json/quote.hpp"

namespace velmora::python {

ExceptionClass deck_error_class(edit::DeckErrorKind kind) {
  using K = edit::DeckErrorKind;
  switch (kind) {
    case K::InvalidClientId:
      return ExceptionClass::ValueError;
    case K::Parse:
      return ExceptionClass::ParseError;
    case K::InvalidDeckState:
      return ExceptionClass::CollaborativeStateError;
    case K::InvalidUpdate:
    case K::InvalidStateVector:
      return ExceptionClass::InvalidUpdateError;
    case K::SlideNotFound:
    case K::ShapeNotFound:
    case K::StoryNotFound:
    case K::CommentNotFound:
      return ExceptionClass::KeyError;
    case K::InvalidComment:
      return ExceptionClass::ValueError;
    case K::IndexOutOfRange:
    case K::CrossesParagraph:
      return ExceptionClass::RangeError;
    case K::InvalidGeometry:
    case K::InvalidAdjustment:
    case K::InvalidText:
      return ExceptionClass::ValueError;
    case K::ObserverFailed:
    case K::JsonBoundary:
    case K::Write:
      return ExceptionClass::PptxError;
  }
  return ExceptionClass::PptxError;
}

namespace {

MappedError map_deck(const edit::DeckError& error) { return {deck_error_class(error.kind), error.display(), {}}; }

MappedError map_proposal(ProposalError&& error) {
  switch (error.kind) {
    case ProposalError::Kind::Deck:
      return map_deck(error.deck);
    case ProposalError::Kind::NotFound:
      return {ExceptionClass::KeyError, "no proposal " + error.text, {}};
    case ProposalError::Kind::Stale: {
      std::string message = "stale proposal targets: [";
      for (std::size_t i = 0; i < error.targets.size(); ++i) {
        if (i > 0) message += ", ";
        json::append_quoted(message, error.targets[i]);
      }
      message += ']';
      return {ExceptionClass::StaleProposalError, std::move(message), std::move(error.targets)};
    }
    case ProposalError::Kind::Invalid:
      return {ExceptionClass::ValueError, "invalid proposal: " + error.text, {}};
  }
  return {ExceptionClass::PptxError, error.text, {}};
}

// A writer's failure is raised as the deck's own write failure is.
MappedError map_save(SaveError&& error) {
  if (error.kind == SaveError::Kind::Deck) return map_deck(error.deck);
  return {deck_error_class(edit::DeckErrorKind::Write), error.display(), {}};
}

MappedError map_layout(LayoutError&& error) { return {ExceptionClass::RenderError, error.display(), {}}; }

MappedError map_render(RenderError&& error) { return {ExceptionClass::RenderError, error.display(), {}}; }

MappedError map_export(const ExportFailure& error) {
  return {ExceptionClass::PptxError, edit::requests::export_failure_display(error), {}};
}

}  // namespace

MappedError map_engine_error(EngineError error) {
  struct Visitor {
    MappedError operator()(PackageFailure& e) const { return {ExceptionClass::ParseError, std::move(e.display), {}}; }
    MappedError operator()(edit::DeckError& e) const { return map_deck(e); }
    MappedError operator()(ProposalError& e) const { return map_proposal(std::move(e)); }
    MappedError operator()(SaveError& e) const { return map_save(std::move(e)); }
    MappedError operator()(LayoutError& e) const { return map_layout(std::move(e)); }
    MappedError operator()(RenderError& e) const { return map_render(std::move(e)); }
    MappedError operator()(RasterError& e) const { return {ExceptionClass::PptxError, std::move(e.message), {}}; }
    MappedError operator()(ExportFailure& e) const { return map_export(e); }
    MappedError operator()(MessageFailure& e) const { return {ExceptionClass::PptxError, std::move(e.text), {}}; }
  };
  return std::visit(Visitor{}, error);
}

}  // namespace velmora::python

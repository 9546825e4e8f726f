// Every engine failure as the presentation reports it: its kind and message.
#include "presentation/error.hpp"

#include <gtest/gtest.h>

#include <variant>

using namespace velmora::presentation;
using velmora::edit::DeckError;
using velmora::edit::DeckErrorKind;
using velmora::edit::proposals::ProposalError;
using velmora::edit::requests::ExportFailure;
using velmora::edit::requests::ExportFailureCode;
using velmora::text::LayoutError;

namespace {

struct MessageFailure {
  std::string text;
};
using EngineError = std::variant<velmora::pptx::PackageError, DeckError, ProposalError, LayoutError,
                                 velmora::raster::RasterError, ExportFailure, MessageFailure>;

Error error_of_failure(MessageFailure failure) { return engine_error(std::move(failure.text)); }
template <class Failure>
Error error_of_failure(Failure failure) {
  return error_of(std::move(failure));
}

Error map(EngineError error) {
  return std::visit([](auto& failure) { return error_of_failure(std::move(failure)); }, error);
}

DeckError text_error(DeckErrorKind kind, std::string text) { return DeckError::with_text(kind, std::move(text)); }

ProposalError proposal(ProposalError::Kind kind, std::string text = {}, std::vector<std::string> targets = {}) {
  ProposalError e;
  e.kind = kind;
  e.text = std::move(text);
  e.targets = std::move(targets);
  return e;
}

LayoutError layout(LayoutError::Kind kind, std::string text = {}, std::uint64_t index = 0) {
  LayoutError e;
  e.kind = kind;
  e.text = std::move(text);
  e.slide_index = index;
  return e;
}

}  // namespace

TEST(PresentationError, EveryDeckKind) {
  struct Case {
    DeckError error;
    ErrorKind kind;
    const char* message;
  };
  const Case cases[] = {
      {DeckError::invalid_client_id(0), ErrorKind::InvalidValue, "invalid client ID 0"},
      {text_error(DeckErrorKind::Parse, "bad zip"), ErrorKind::Parse, "could not parse PPTX: bad zip"},
      {text_error(DeckErrorKind::InvalidDeckState, "missing slide order"), ErrorKind::CollaborativeState,
       "invalid deck state: missing slide order"},
      {text_error(DeckErrorKind::InvalidUpdate, "eof"), ErrorKind::InvalidUpdate, "invalid tarnel update: eof"},
      {text_error(DeckErrorKind::InvalidStateVector, "eof"), ErrorKind::InvalidUpdate,
       "invalid tarnel state vector: eof"},
      {text_error(DeckErrorKind::SlideNotFound, "slide:7:0"), ErrorKind::NotFound, "slide \"slide:7:0\" was not found"},
      {text_error(DeckErrorKind::ShapeNotFound, "s\"1"), ErrorKind::NotFound, "shape \"s\\\"1\" was not found"},
      {text_error(DeckErrorKind::StoryNotFound, "story:1:0"), ErrorKind::NotFound, "story \"story:1:0\" was not found"},
      {text_error(DeckErrorKind::CommentNotFound, "c\n"), ErrorKind::NotFound, "comment \"c\\n\" was not found"},
      {text_error(DeckErrorKind::InvalidComment, "empty author"), ErrorKind::InvalidValue,
       "invalid comment: empty author"},
      {DeckError::index_out_of_range(4294967295u, 3), ErrorKind::Range, "index 4294967295 is outside length 3"},
      {DeckError::crosses_paragraph(2, 9), ErrorKind::Range, "text range 2..9 crosses a paragraph boundary"},
      {text_error(DeckErrorKind::InvalidGeometry, "star"), ErrorKind::InvalidValue, "invalid shape geometry: star"},
      {text_error(DeckErrorKind::InvalidAdjustment, "adj"), ErrorKind::InvalidValue, "invalid shape adjustment: adj"},
      {text_error(DeckErrorKind::InvalidText, "x"), ErrorKind::InvalidValue, "invalid text: x"},
      {text_error(DeckErrorKind::ObserverFailed, "x"), ErrorKind::Engine, "update observer failed: x"},
      {text_error(DeckErrorKind::JsonBoundary, "x"), ErrorKind::Engine, "JSON boundary error: x"},
      {text_error(DeckErrorKind::Write, "disk"), ErrorKind::Engine, "could not write PPTX: disk"},
  };
  static_assert(sizeof cases / sizeof cases[0] == velmora::edit::deck_error_kind_count);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Error direct = map(c.error);
    EXPECT_EQ(direct.kind, c.kind);
    EXPECT_EQ(direct.message, c.message);
    // A proposal that failed with a deck error maps the same way.
    ProposalError wrapped;
    wrapped.kind = ProposalError::Kind::Deck;
    wrapped.deck = c.error;
    const Error via_proposal = map(wrapped);
    EXPECT_EQ(via_proposal.kind, c.kind);
    EXPECT_EQ(via_proposal.message, c.message);
  }
}

TEST(PresentationError, ProposalLayoutExportPackageAndMessage) {
  struct Case {
    EngineError error;
    ErrorKind kind;
    const char* message;
  };
  Case cases[] = {
      {velmora::pptx::PackageError::missing_part("ppt/presentation.xml"), ErrorKind::Parse,
       "missing required PPTX part ppt/presentation.xml"},
      {proposal(ProposalError::Kind::NotFound, "prop:1:\"x\""), ErrorKind::NotFound, "no proposal prop:1:\"x\""},
      {proposal(ProposalError::Kind::Invalid, "no edits"), ErrorKind::InvalidValue, "invalid proposal: no edits"},
      {proposal(ProposalError::Kind::Stale, {}, {}), ErrorKind::StaleProposal, "stale proposal targets: []"},
      {layout(LayoutError::Kind::SlideOutsideDeck, {}, 18446744073709551615ull), ErrorKind::Render,
       "slide index 18446744073709551615 is outside the deck"},
      {LayoutError::limit("more than 20000 shapes"), ErrorKind::Render,
       "render resource limit exceeded: more than 20000 shapes"},
      {layout(LayoutError::Kind::NoFont), ErrorKind::Render, "no font has been registered for slide text"},
      {layout(LayoutError::Kind::Font, "bad cmap"), ErrorKind::Render, "font error: bad cmap"},
      {layout(LayoutError::Kind::Limit, "max glyphs"), ErrorKind::Render, "render resource limit exceeded: max glyphs"},
      {ExportFailure{ExportFailureCode::limit_exceeded, std::nullopt, "too big"}, ErrorKind::Engine,
       "limit-exceeded: too big"},
      {ExportFailure{ExportFailureCode::invalid_options, std::nullopt, "bad"}, ErrorKind::Engine,
       "invalid-options: bad"},
      {ExportFailure{ExportFailureCode::invalid_content, std::nullopt, "bad"}, ErrorKind::Engine,
       "invalid-content: bad"},
      {ExportFailure{std::nullopt, std::nullopt, "plain refusal"}, ErrorKind::Engine, "plain refusal"},
      {MessageFailure{"scale must be finite"}, ErrorKind::Engine, "scale must be finite"},
      {velmora::raster::RasterError{velmora::raster::RasterErrorKind::BadColor, "bad color: #zz"}, ErrorKind::Engine,
       "bad color: #zz"},
      {velmora::raster::RasterError{velmora::raster::RasterErrorKind::InvalidSize, "invalid pixmap size"},
       ErrorKind::Engine, "invalid pixmap size"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Error mapped = map(std::move(c.error));
    EXPECT_EQ(mapped.kind, c.kind);
    EXPECT_EQ(mapped.message, c.message);
  }
}

TEST(PresentationError, StaleProposalListsQuotedLabelsAndKeepsThemAsTargets) {
  const Error one = map(proposal(ProposalError::Kind::Stale, {}, {"s1"}));
  EXPECT_EQ(one.kind, ErrorKind::StaleProposal);
  EXPECT_EQ(one.message, "stale proposal targets: [\"s1\"]");
  EXPECT_EQ(one.targets, std::vector<std::string>{"s1"});

  const Error several = map(proposal(ProposalError::Kind::Stale, {}, {"b", "a\"q", "tab\there"}));
  EXPECT_EQ(several.message, "stale proposal targets: [\"b\", \"a\\\"q\", \"tab\\there\"]");
  EXPECT_EQ(several.targets, (std::vector<std::string>{"b", "a\"q", "tab\there"}));
}

TEST(PresentationError, OnlyStaleCarriesTargets) {
  EXPECT_TRUE(map(proposal(ProposalError::Kind::Invalid, "x", {"ignored"})).targets.empty());
}

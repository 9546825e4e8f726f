// The mapping of every engine error kind to its exception class and message.
#include "python/core/engine_error.hpp"

#include <gtest/gtest.h>

using namespace velmora::python;
using velmora::edit::DeckError;
using velmora::edit::DeckErrorKind;
using velmora::edit::requests::ExportFailureCode;

namespace {

MappedError map(EngineError error) { return map_engine_error(std::move(error)); }

DeckError text_error(DeckErrorKind kind, std::string text) { return DeckError::with_text(kind, std::move(text)); }

ProposalError proposal(ProposalError::Kind kind, std::string text = {}, std::vector<std::string> targets = {}) {
  ProposalError e;
  e.kind = kind;
  e.text = std::move(text);
  e.targets = std::move(targets);
  return e;
}

LayoutError layout(LayoutError::Kind kind, std::string text = {}) {
  LayoutError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

}  // namespace

TEST(EngineErrorMapping, EveryDeckKind) {
  struct Case {
    DeckError error;
    ExceptionClass exception;
    const char* message;
  };
  const Case cases[] = {
      {DeckError::invalid_client_id(0), ExceptionClass::ValueError, "invalid client ID 0"},
      {text_error(DeckErrorKind::Parse, "bad zip"), ExceptionClass::ParseError, "could not parse PPTX: bad zip"},
      {text_error(DeckErrorKind::InvalidDeckState, "missing slide order"), ExceptionClass::CollaborativeStateError,
       "invalid deck state: missing slide order"},
      {text_error(DeckErrorKind::InvalidUpdate, "eof"), ExceptionClass::InvalidUpdateError,
       "invalid tarnel update: eof"},
      {text_error(DeckErrorKind::InvalidStateVector, "eof"), ExceptionClass::InvalidUpdateError,
       "invalid tarnel state vector: eof"},
      {text_error(DeckErrorKind::SlideNotFound, "slide:7:0"), ExceptionClass::KeyError,
       "slide \"slide:7:0\" was not found"},
      {text_error(DeckErrorKind::ShapeNotFound, "s\"1"), ExceptionClass::KeyError, "shape \"s\\\"1\" was not found"},
      {text_error(DeckErrorKind::StoryNotFound, "story:1:0"), ExceptionClass::KeyError,
       "story \"story:1:0\" was not found"},
      {text_error(DeckErrorKind::CommentNotFound, "c\n"), ExceptionClass::KeyError, "comment \"c\\n\" was not found"},
      {text_error(DeckErrorKind::InvalidComment, "empty author"), ExceptionClass::ValueError,
       "invalid comment: empty author"},
      {DeckError::index_out_of_range(4294967295u, 3), ExceptionClass::RangeError,
       "index 4294967295 is outside length 3"},
      {DeckError::crosses_paragraph(2, 9), ExceptionClass::RangeError, "text range 2..9 crosses a paragraph boundary"},
      {text_error(DeckErrorKind::InvalidGeometry, "star"), ExceptionClass::ValueError, "invalid shape geometry: star"},
      {text_error(DeckErrorKind::InvalidAdjustment, "adj"), ExceptionClass::ValueError,
       "invalid shape adjustment: adj"},
      {text_error(DeckErrorKind::InvalidText, "x"), ExceptionClass::ValueError, "invalid text: x"},
      {text_error(DeckErrorKind::ObserverFailed, "x"), ExceptionClass::PptxError, "update observer failed: x"},
      {text_error(DeckErrorKind::JsonBoundary, "x"), ExceptionClass::PptxError, "JSON boundary error: x"},
      {text_error(DeckErrorKind::Write, "disk"), ExceptionClass::PptxError, "could not write PPTX: disk"},
  };
  static_assert(sizeof cases / sizeof cases[0] == velmora::edit::deck_error_kind_count);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const MappedError direct = map(c.error);
    EXPECT_EQ(direct.exception, c.exception);
    EXPECT_EQ(direct.message, c.message);
    // A proposal that failed with a deck error maps the same way.
    ProposalError wrapped;
    wrapped.kind = ProposalError::Kind::Deck;
    wrapped.deck = c.error;
    const MappedError via_proposal = map(wrapped);
    EXPECT_EQ(via_proposal.exception, c.exception);
    EXPECT_EQ(via_proposal.message, c.message);
  }
}

TEST(EngineErrorMapping, ProposalLayoutExportPackageAndMessage) {
  struct Case {
    EngineError error;
    ExceptionClass exception;
    const char* message;
  };
  Case cases[] = {
      {PackageFailure{"missing required PPTX part ppt/presentation.xml"}, ExceptionClass::ParseError,
       "missing required PPTX part ppt/presentation.xml"},
      {proposal(ProposalError::Kind::NotFound, "prop:1:\"x\""), ExceptionClass::KeyError, "no proposal prop:1:\"x\""},
      {proposal(ProposalError::Kind::Invalid, "no edits"), ExceptionClass::ValueError, "invalid proposal: no edits"},
      {proposal(ProposalError::Kind::Stale, {}, {}), ExceptionClass::StaleProposalError, "stale proposal targets: []"},
      {RenderError::slide_outside_deck(18446744073709551615ull), ExceptionClass::RenderError,
       "slide index 18446744073709551615 is outside the deck"},
      {RenderError(layout(LayoutError::Kind::Limit, "more than 20000 shapes")), ExceptionClass::RenderError,
       "render resource limit exceeded: more than 20000 shapes"},
      {layout(LayoutError::Kind::NoFont), ExceptionClass::RenderError, "no font has been registered for slide text"},
      {layout(LayoutError::Kind::Font, "bad cmap"), ExceptionClass::RenderError, "font error: bad cmap"},
      {layout(LayoutError::Kind::Limit, "max glyphs"), ExceptionClass::RenderError,
       "render resource limit exceeded: max glyphs"},
      {ExportFailure{ExportFailureCode::limit_exceeded, std::nullopt, "too big"}, ExceptionClass::PptxError,
       "limit-exceeded: too big"},
      {ExportFailure{ExportFailureCode::invalid_options, std::nullopt, "bad"}, ExceptionClass::PptxError,
       "invalid-options: bad"},
      {ExportFailure{ExportFailureCode::invalid_content, std::nullopt, "bad"}, ExceptionClass::PptxError,
       "invalid-content: bad"},
      {ExportFailure{std::nullopt, std::nullopt, "plain refusal"}, ExceptionClass::PptxError, "plain refusal"},
      {MessageFailure{"scale must be finite"}, ExceptionClass::PptxError, "scale must be finite"},
      {SaveError(velmora::pptx::PackageError::write_failed("ppt/presentation.xml", "the slide id space is exhausted")),
       ExceptionClass::PptxError,
       "could not write PPTX: could not write ppt/presentation.xml: the slide id space is exhausted"},
      {SaveError(text_error(DeckErrorKind::ShapeNotFound, "shape:1")), ExceptionClass::KeyError,
       "shape \"shape:1\" was not found"},
      {RasterError{velmora::raster::RasterErrorKind::BadColor, "bad color: #zz"}, ExceptionClass::PptxError,
       "bad color: #zz"},
      {RasterError{velmora::raster::RasterErrorKind::InvalidSize, "invalid pixmap size"}, ExceptionClass::PptxError,
       "invalid pixmap size"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.message);
    const MappedError mapped = map(std::move(c.error));
    EXPECT_EQ(mapped.exception, c.exception);
    EXPECT_EQ(mapped.message, c.message);
  }
}

TEST(EngineErrorMapping, StaleProposalListsQuotedLabelsAndKeepsThemAsTargets) {
  const MappedError one = map(proposal(ProposalError::Kind::Stale, {}, {"s1"}));
  EXPECT_EQ(one.exception, ExceptionClass::StaleProposalError);
  EXPECT_EQ(one.message, "stale proposal targets: [\"s1\"]");
  EXPECT_EQ(one.targets, std::vector<std::string>{"s1"});

  const MappedError several = map(proposal(ProposalError::Kind::Stale, {}, {"b", "a\"q", "tab\there"}));
  EXPECT_EQ(several.message, "stale proposal targets: [\"b\", \"a\\\"q\", \"tab\\there\"]");
  EXPECT_EQ(several.targets, (std::vector<std::string>{"b", "a\"q", "tab\there"}));
}

TEST(EngineErrorMapping, OnlyStaleCarriesTargets) {
  EXPECT_TRUE(map(proposal(ProposalError::Kind::Invalid, "x", {"ignored"})).targets.empty());
}

#pragma once
// The one error type of the deck session. Every deck operation that can fail
// returns std::expected<T, DeckError>; the Python layer picks an exception
// class by the kind number, so the numbers are stable.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "json/try.hpp"

namespace velmora::edit {

enum class DeckErrorKind : std::uint8_t {
  InvalidClientId = 0,
  Parse = 1,
  InvalidDeckState = 2,
  InvalidUpdate = 3,
  InvalidStateVector = 4,
  SlideNotFound = 5,
  ShapeNotFound = 6,
  StoryNotFound = 7,
  CommentNotFound = 8,
  InvalidComment = 9,
  IndexOutOfRange = 10,
  CrossesParagraph = 11,
  InvalidGeometry = 12,
  InvalidAdjustment = 13,
  InvalidText = 14,
  ObserverFailed = 15,
  JsonBoundary = 16,
  Write = 17,
};

inline constexpr int deck_error_kind_count = 18;

struct DeckError {
  DeckErrorKind kind = DeckErrorKind::InvalidDeckState;
  // The carried text: the id for the not-found kinds, the message otherwise.
  // Unused by the numeric kinds but one: an IndexOutOfRange that names a
  // story id here is an index between the two units of a surrogate pair of
  // that story, not one past a length.
  std::string text;
  // The client id (InvalidClientId), the index (IndexOutOfRange) or the
  // start offset (CrossesParagraph).
  std::uint64_t first = 0;
  // The length (IndexOutOfRange) or the end offset (CrossesParagraph).
  std::uint64_t second = 0;

  static DeckError invalid_client_id(std::uint64_t client_id);
  static DeckError index_out_of_range(std::uint32_t index, std::uint32_t length);
  static DeckError splits_surrogate_pair(std::uint32_t index, std::string story_id);
  static DeckError crosses_paragraph(std::uint32_t start, std::uint32_t end);
  // Every kind that carries one text (all but the three numeric ones).
  static DeckError with_text(DeckErrorKind kind, std::string text);

  // The message the host sees, such as "slide \"slide:7:0\" was not found".
  std::string display() const;
};

std::string deck_error_display(const DeckError& error);

template <class T>
using DeckResult = std::expected<T, DeckError>;

// The failure of a malformed or missing root, record or member.
inline std::unexpected<DeckError> invalid_deck_state(std::string text) {
  return std::unexpected(DeckError::with_text(DeckErrorKind::InvalidDeckState, std::move(text)));
}
inline std::unexpected<DeckError> deck_failure(DeckErrorKind kind, std::string text) {
  return std::unexpected(DeckError::with_text(kind, std::move(text)));
}

// Refuses text that XML 1.0 cannot carry, naming the first code point outside
// the allowed set: "character U+000B cannot be stored in a PPTX file".
// Bytes that are not UTF-8 are refused as U+FFFD would not be: they are named
// by their byte value.
std::expected<void, DeckError> check_xml_text(std::string_view text);

}  // namespace velmora::edit

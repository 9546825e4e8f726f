#include "edit/deck_error.hpp"

#include <cstdio>

#include "json/quote.hpp"
#include "json/utf8.hpp"

namespace velmora::edit {

namespace {

void append_hex(std::string& out, std::uint32_t value, const char* format) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

DeckError DeckError::invalid_client_id(std::uint64_t client_id) {
  DeckError e;
  e.kind = DeckErrorKind::InvalidClientId;
  e.first = client_id;
  return e;
}

DeckError DeckError::index_out_of_range(std::uint32_t index, std::uint32_t length) {
  DeckError e;
  e.kind = DeckErrorKind::IndexOutOfRange;
  e.first = index;
  e.second = length;
  return e;
}

DeckError DeckError::splits_surrogate_pair(std::uint32_t index, std::string story_id) {
  DeckError e;
  e.kind = DeckErrorKind::IndexOutOfRange;
  e.first = index;
  e.text = std::move(story_id);
  return e;
}

DeckError DeckError::crosses_paragraph(std::uint32_t start, std::uint32_t end) {
  DeckError e;
  e.kind = DeckErrorKind::CrossesParagraph;
  e.first = start;
  e.second = end;
  return e;
}

DeckError DeckError::with_text(DeckErrorKind kind, std::string text) {
  DeckError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

std::string DeckError::display() const {
  const auto prefixed = [this](std::string_view prefix) { return std::string(prefix) + text; };
  const auto not_found = [this](std::string_view what) {
    std::string out(what);
    out += ' ';
    json::append_quoted(out, text);
    out += " was not found";
    return out;
  };
  switch (kind) {
    case DeckErrorKind::InvalidClientId:
      return "invalid client ID " + std::to_string(first);
    case DeckErrorKind::Parse:
      return prefixed("could not parse PPTX: ");
    case DeckErrorKind::InvalidDeckState:
      return prefixed("invalid deck state: ");
    case DeckErrorKind::InvalidUpdate:
      return prefixed("invalid tarnel update: ");
    case DeckErrorKind::InvalidStateVector:
      return prefixed("invalid tarnel state vector: ");
    case DeckErrorKind::SlideNotFound:
      return not_found("slide");
    case DeckErrorKind::ShapeNotFound:
      return not_found("shape");
    case DeckErrorKind::StoryNotFound:
      return not_found("story");
    case DeckErrorKind::CommentNotFound:
      return not_found("comment");
    case DeckErrorKind::InvalidComment:
      return prefixed("invalid comment: ");
    case DeckErrorKind::IndexOutOfRange:
      if (!text.empty()) {
        std::string out = "index " + std::to_string(first) + " splits a surrogate pair in story ";
        json::append_quoted(out, text);
        return out;
      }
      return "index " + std::to_string(first) + " is outside length " + std::to_string(second);
    case DeckErrorKind::CrossesParagraph:
      return "text range " + std::to_string(first) + ".." + std::to_string(second) + " crosses a paragraph boundary";
    case DeckErrorKind::InvalidGeometry:
      return prefixed("invalid shape geometry: ");
    case DeckErrorKind::InvalidAdjustment:
      return prefixed("invalid shape adjustment: ");
    case DeckErrorKind::InvalidText:
      return prefixed("invalid text: ");
    case DeckErrorKind::ObserverFailed:
      return prefixed("update observer failed: ");
    case DeckErrorKind::JsonBoundary:
      return prefixed("JSON boundary error: ");
    case DeckErrorKind::Write:
      return prefixed("could not write PPTX: ");
  }
  return prefixed("invalid deck state: ");
}

std::string deck_error_display(const DeckError& error) { return error.display(); }

std::expected<void, DeckError> check_xml_text(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::int32_t cp = json::decode_utf8(text, pos);
    if (cp < 0) {
      std::string message = "byte 0x";
      append_hex(message, static_cast<unsigned char>(text[start]), "%02X");
      message += " is not UTF-8 and cannot be stored in a PPTX file";
      return std::unexpected(DeckError::with_text(DeckErrorKind::InvalidText, std::move(message)));
    }
    const bool allowed = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) {
      std::string message = "character U+";
      append_hex(message, static_cast<std::uint32_t>(cp), "%04X");
      message += " cannot be stored in a PPTX file";
      return std::unexpected(DeckError::with_text(DeckErrorKind::InvalidText, std::move(message)));
    }
  }
  return {};
}

}  // namespace velmora::edit

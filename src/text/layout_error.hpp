#pragma once
// The error of every text and slide layout operation, registering a font
// included. The Python layer turns each kind into RenderError; the kind
// numbers are stable.
#include <cstdint>
#include <string>

namespace velmora::text {

struct LayoutError {
  enum class Kind : std::uint8_t { SlideOutsideDeck = 0, NoFont = 1, Font = 2, Limit = 3 };
  Kind kind = Kind::NoFont;
  std::uint64_t slide_index = 0;  // SlideOutsideDeck
  std::string text;               // Font: a font store error's message; Limit: the limit passed

  static LayoutError slide_outside_deck(std::uint64_t index);
  static LayoutError no_font();
  static LayoutError font(std::string message);
  static LayoutError limit(std::string message);

  // "slide index 3 is outside the deck", "no font has been registered for
  // slide text", "font error: {}" or "render resource limit exceeded: {}".
  std::string display() const;
};

}  // namespace velmora::text

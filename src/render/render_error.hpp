#pragma once
// The error of rendering one slide: a slide index the deck does not have, or
// the layout failure met while laying the slide out (no font, a font
// failure, or a resource limit), kept whole. The Python layer raises every
// kind as RenderError with `display()`; the kind numbers are stable.
#include <cstdint>
#include <string>

#include "text/layout_error.hpp"

namespace velmora::render {

struct RenderError {
  enum class Kind : std::uint8_t { SlideOutsideDeck = 0, Layout = 1 };
  Kind kind = Kind::Layout;
  std::uint64_t slide_index = 0;  // SlideOutsideDeck
  text::LayoutError layout;       // Layout

  RenderError() = default;
  RenderError(text::LayoutError error) : layout(std::move(error)) {}  // NOLINT: a layout failure is one
  static RenderError slide_outside_deck(std::uint64_t index);

  // "slide index 3 is outside the deck", or the layout failure's message.
  std::string display() const;
};

}  // namespace velmora::render

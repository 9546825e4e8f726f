#include "text/layout_error.hpp"

#include <utility>

namespace velmora::text {

LayoutError LayoutError::slide_outside_deck(std::uint64_t index) {
  return LayoutError{Kind::SlideOutsideDeck, index, {}};
}

LayoutError LayoutError::no_font() { return LayoutError{Kind::NoFont, 0, {}}; }

LayoutError LayoutError::font(std::string message) { return LayoutError{Kind::Font, 0, std::move(message)}; }

LayoutError LayoutError::limit(std::string message) { return LayoutError{Kind::Limit, 0, std::move(message)}; }

std::string LayoutError::display() const {
  switch (kind) {
    case Kind::SlideOutsideDeck:
      return "slide index " + std::to_string(slide_index) + " is outside the deck";
    case Kind::NoFont:
      return "no font has been registered for slide text";
    case Kind::Font:
      return "font error: " + text;
    case Kind::Limit:
      return "render resource limit exceeded: " + text;
  }
  return {};
}

}  // namespace velmora::text

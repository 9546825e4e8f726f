#include "render/render_error.hpp"

namespace velmora::render {

RenderError RenderError::slide_outside_deck(std::uint64_t index) {
  RenderError error;
  error.kind = Kind::SlideOutsideDeck;
  error.slide_index = index;
  return error;
}

std::string RenderError::display() const {
  if (kind == Kind::SlideOutsideDeck) return "slide index " + std::to_string(slide_index) + " is outside the deck";
  return layout.display();
}

}  // namespace velmora::render

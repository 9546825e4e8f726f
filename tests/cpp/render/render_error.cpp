#include "render/render_error.hpp"

#include <gtest/gtest.h>

namespace velmora::render {
namespace {

// A slide outside the deck is the render's own failure; a layout failure is
// carried whole, with its own kind and message.
TEST(RenderErrorDisplay, OutsideTheDeckOrTheLayoutFailure) {
  struct Case {
    RenderError error;
    RenderError::Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {RenderError::slide_outside_deck(7), RenderError::Kind::SlideOutsideDeck, "slide index 7 is outside the deck"},
      {text::LayoutError::no_font(), RenderError::Kind::Layout, "no font has been registered for slide text"},
      {text::LayoutError::font("font family is empty"), RenderError::Kind::Layout, "font error: font family is empty"},
      {text::LayoutError::limit("more than 20000 shapes"), RenderError::Kind::Layout,
       "render resource limit exceeded: more than 20000 shapes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind, c.kind) << c.message;
    EXPECT_EQ(c.error.display(), c.message);
  }
  EXPECT_EQ(RenderError(text::LayoutError::limit("x")).layout.kind, text::LayoutError::Kind::Limit);
}

}  // namespace
}  // namespace velmora::render

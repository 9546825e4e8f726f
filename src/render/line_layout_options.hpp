#pragma once
// What a line layout of a text body is given besides the body: the text
// rectangle and the options (wrapping, autofit scale, the slide's line
// budget). The paragraph cache key writes them too.
#include <cstddef>
#include <cstdint>

namespace velmora::render {

// The text lines one slide may hold.
inline constexpr std::uint64_t kMaxTextLines = 100'000;

struct TextBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct LineLayoutOptions {
  bool word_art_vertical = false;
  bool wrap = true;
  float font_scale = 1;  // the autofit scale, 0.1 to 1
  // The lines the slide may still lay out: a body with more fails with the
  // slide's line limit as soon as it passes them.
  std::uint64_t line_budget = kMaxTextLines;
  // About the most clusters of a long paragraph held at once: its lines are
  // laid out while it is cut, a window of clusters at a time. The lines are
  // the same whatever the window.
  std::size_t cluster_window = 8192;
};

}  // namespace velmora::render

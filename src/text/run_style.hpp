#pragma once
// A run's style made concrete: the face that draws it, its size, colour,
// spacing and decorations.
#include <cstdint>
#include <string>

#include "text/font_store.hpp"

namespace velmora::text {

struct ResolvedRunStyle {
  RegisteredFace face;
  std::string family;  // the family looked up, theme references resolved
  std::string color;
  float size = 0;       // points: drives shaping and drawing
  float line_size = 0;  // points: drives the line metrics
  float letter_spacing = 0;   // points
  float baseline_offset = 0;  // pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint8_t caps = 0;

  bool operator==(const ResolvedRunStyle&) const = default;
};

}  // namespace velmora::text

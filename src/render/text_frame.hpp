#pragma once
// A text body set in its shape's frame: the frame less its insets (turned
// for vertical text), the paragraphs laid into lines and anchored, the lines
// counted against the slide's limit, the styled source text and the text
// shadow, appended as one text box item.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "drawingml/style/paragraph_inheritance.hpp"
#include "render/layout_context.hpp"
#include "render/text_body.hpp"

namespace velmora::render {

struct TextFrame {
  std::uint32_t object_id = 0;
  std::optional<std::string> shape_id;
  std::optional<std::string> story_id;
  float x = 0, y = 0, w = 0, h = 0;  // the shape's box
  float inset_x = 0, inset_y = 0;    // the geometry's extra inset on each side
  float scale_x = kPxPerEmu, scale_y = kPxPerEmu;
  ItemTransform transform;  // the shape's rotation and flips
};

// The body settings come from the own, layout placeholder and master
// placeholder bodies of `sources`, the first that sets each.
std::expected<void, LayoutError> layout_text_frame(LayoutContext& context, const TextFrame& frame,
                                                   std::span<const ParagraphInput> paragraphs,
                                                   const drawingml::ParagraphStyleSources& sources);

}  // namespace velmora::render

#pragma once
// Line layout of a prepared text body inside its text rectangle: every line's
// box and baseline, its glyph runs at absolute positions, its caret stops,
// bullets on first lines, right-to-left lines mirrored. Whole results are
// kept in the font store's paragraph cache.
#include <expected>
#include <memory>

#include "render/line_layout_options.hpp"
#include "render/text_body.hpp"
#include "text/font_store.hpp"
#include "text/paragraph_cache.hpp"

namespace velmora::render {

struct LayoutScratch;

// The lines are shared with the store's paragraph cache, which hands the
// same result to every later layout of equal inputs; nothing changes it.
std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options);
// The same in the room of `scratch`, which a caller laying out many bodies
// keeps from one to the next.
std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options,
    LayoutScratch& scratch);

}  // namespace velmora::render

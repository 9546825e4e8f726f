#pragma once
// One slide of an opened deck as a display list: the slide's records and
// theme found, its size and background settled, then the master's, the
// layout's and the slide's own shapes laid out in that order. Touches no
// Python object; the caller may release the interpreter while it runs.
#include <expected>

#include "pptx/model/package.hpp"
#include "pptx/view/deck_view.hpp"
#include "render/display_list.hpp"
#include "text/font_store.hpp"
#include "text/layout_error.hpp"

namespace velmora::render {

// The whole list, or the first error (a limit, or a font failure); nothing
// partial.
std::expected<DisplayList, text::LayoutError> layout_slide(const text::FontStore& store,
                                                           const pptx::model::PptxPackage& package,
                                                           const pptx::view::RenderSlideInput& input);

// Slide width or height in pixels: the EMU rounded to whole points (halves
// away from zero), then 4/3 px per point.
float slide_extent_px(std::int64_t emu);

}  // namespace velmora::render

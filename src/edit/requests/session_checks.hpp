#pragma once
// The deck session's value checks that planning runs before anything is
// staged: run-style limits, the rectangle's safe range, the fill and stroke
// arguments, and the style in force at an offset of a story. They follow the
// session's edit operations word for word, so a step refused here would also
// be refused by the edit it plans.
#include <optional>
#include <string_view>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/requests/request.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::edit::requests {

DeckResult<void> validate_text_style_patch(const std::optional<std::string>& font_family,
                                           const std::optional<std::string>& underline,
                                           const std::optional<std::string>& color, std::optional<double> font_size_pt,
                                           std::optional<double> spacing_pt, std::optional<double> baseline_pct);
DeckResult<void> check_rect_safe_range(const ShapeRect& rect);
DeckResult<pptx::model::ShapeFill> parse_fill_argument(const std::optional<std::string>& color);
DeckResult<pptx::model::ShapeOutline> outline_from_stroke(std::optional<pptx::model::ShapeOutline> existing,
                                                          const ShapeStroke& stroke);
// The style of the run holding the unit at the offset (the following run at
// a boundary); at a paragraph's end, that of the last run before it; empty
// when no run precedes.
TextStyle style_at_offset(const std::vector<ParagraphSnapshot>& paragraphs, std::uint32_t offset);

}  // namespace velmora::edit::requests

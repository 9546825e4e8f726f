#pragma once
// The paragraphs text layout takes, from the two places text comes from: the
// stories of the deck (with every edit applied) and the text bodies of the
// package model (master, layout, diagram and table text).
#include <cstdint>
#include <span>
#include <vector>

#include "pptx/model/text_paragraph.hpp"
#include "pptx/model/theme.hpp"
#include "pptx/view/deck_view.hpp"
#include "render/text_body.hpp"

namespace velmora::render {

// One input paragraph per story paragraph: its runs with their styles, its
// alignment and level, and the bullet parsed from its stored bullet text (a
// bullet text that does not parse gives none).
std::vector<ParagraphInput> parse_bullet_json_for_layout(std::span<const pptx::view::ParagraphSnapshot> paragraphs);

// One input paragraph per model paragraph; a slide-number field shows the
// slide number in decimal, every other run its stored text.
std::vector<ParagraphInput> prepare_paragraph_runs(std::span<const model::TextParagraph> paragraphs,
                                                   std::int64_t slide_number, const model::Theme& theme);

}  // namespace velmora::render

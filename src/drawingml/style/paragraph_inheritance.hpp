#pragma once
// The effective formatting of one paragraph: what it leaves open comes from
// the master's text style for its placeholder kind, the presentation defaults
// (for shapes that are not placeholders), the shape style's font colour, and
// the list styles and sample paragraphs of the master's and the layout's
// matching placeholders, then its own text body.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pptx/model/shape_common.hpp"
#include "pptx/model/slide.hpp"
#include "pptx/model/text_body.hpp"

namespace velmora::drawingml {

namespace model = pptx::model;

// What the caller gathers for one text body; every pointer may be null and
// everything is borrowed for the call.
struct ParagraphStyleSources {
  std::span<const model::ParagraphProperties> presentation_default_levels;
  const model::TextBody* own_body = nullptr;
  const model::TextBody* layout_placeholder_body = nullptr;
  const model::TextBody* master_placeholder_body = nullptr;
  const model::SlideMaster* master = nullptr;
  const model::ParagraphProperties* presentation_default_paragraph = nullptr;
  const model::Placeholder* placeholder = nullptr;  // null for shapes that are not placeholders
  const model::ColorValue* style_font_color = nullptr;
};

// The paragraph at `paragraph_index` of its body, at its own `level`.
// `explicit_bullet` is the bullet stored with the paragraph in the deck: an
// auto-number bullet there replaces the inherited one.
model::ParagraphProperties resolve_inherited_paragraph_style(const ParagraphStyleSources& sources,
                                                             std::size_t paragraph_index, std::uint32_t level,
                                                             const model::Bullet* explicit_bullet);

// Every member the overlay sets replaces the target's (a tab-stop list or
// bullet whole); its default run settings are overlaid member by member,
// except effects and hyperlinks. The level is never overlaid.
void merge_text_style_level(model::ParagraphProperties& target, const model::ParagraphProperties& overlay);

}  // namespace velmora::drawingml

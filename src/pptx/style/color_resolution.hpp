#pragma once
// Turns model colours into colour texts: a literal or theme colour with its
// shade, tint, luminance and saturation modifiers becomes "#RRGGBB" (upper
// case), or "#RRGGBBAA" where transparency matters. Also resolves the style
// references of a theme's style matrix and the placeholder colour "phClr"
// inside a selected style. Nothing fails: what cannot be resolved gives no
// colour and the caller decides what that means.
#include <optional>
#include <string>
#include <type_traits>

#include "pptx/model/boxed.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::pptx::style {

// "#" and six upper-case hex digits. The theme (absent: the built-in scheme)
// carries the colour map in force for the slide.
std::optional<std::string> resolve_color_hex(const model::ColorValue& color, const model::Theme* theme);
// An absent colour (an empty optional or box) resolves to nothing.
template <class MaybeColor>
  requires(std::is_same_v<MaybeColor, std::optional<model::ColorValue>> ||
           std::is_same_v<MaybeColor, model::Boxed<model::ColorValue>>)
std::optional<std::string> resolve_color_hex(const MaybeColor& color, const model::Theme* theme) {
  if (!color) return std::nullopt;
  return resolve_color_hex(*color, theme);
}

// As resolve_color_hex, followed by the alpha as two more digits (FF when the
// colour has no finite alpha).
std::optional<std::string> format_color_with_alpha(const model::ColorValue& color, const model::Theme* theme);

// The reference's colour resolved to a plain value: rgb without "#", the
// reference colour's alpha, nothing else. Absent when it has no colour or the
// colour does not resolve.
std::optional<model::ColorValue> resolve_reference_color(const model::StyleReference& reference,
                                                         const model::Theme* theme);

// A "phClr" colour takes the reference colour's rgb (and its alpha when it has
// none of its own) and keeps its own modifiers; any other colour is unchanged.
std::optional<model::ColorValue> substitute_placeholder_color(const std::optional<model::ColorValue>& color,
                                                              const std::optional<model::ColorValue>& reference);

// The fill a shape's or background's fill reference selects from the style
// matrix: 0 and 1000 are no fill, 1..999 a fill style, 1001 and above a
// background fill style, with "phClr" replaced by the reference colour. An
// index past the list (or naming an empty slot) gives a solid fill of the
// reference colour.
model::ShapeFill resolve_fill_reference(const model::ThemeFormatScheme& scheme, const model::StyleReference& reference,
                                        const model::Theme* theme);

}  // namespace velmora::pptx::style

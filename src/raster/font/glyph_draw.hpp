#pragma once
// Glyphs and placeholder labels filled from their outlines.
#include <expected>
#include <string>
#include <string_view>

#include "raster/context.hpp"
#include "raster/error.hpp"

namespace velmora::raster {

// Fills the glyph with its origin at the pen (slide pixels) under the
// transform: outline scaled by size / units per em, y flipped.
std::expected<void, RasterError> draw_glyph_outline(RasterContext& context, text::FontId font_id,
                                                    std::uint32_t glyph_id, float size, float pen_x, float pen_y,
                                                    cairo_pattern_t* paint, const Affine& transform,
                                                    const ClipMask* clip);

// Shapes the label at 12 pixels in the face and centres it in the box, the
// face's ascender-to-descender band centred vertically.
std::expected<void, RasterError> draw_placeholder_label(RasterContext& context, std::string_view label,
                                                        text::FontId face, float left, float top, float right,
                                                        float bottom, cairo_pattern_t* paint, const Affine& transform,
                                                        const ClipMask* clip);

}  // namespace velmora::raster

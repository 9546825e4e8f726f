#include "raster/font/glyph_draw.hpp"

#include "json/try.hpp"
#include "text/shaping.hpp"

namespace velmora::raster {

std::expected<void, RasterError> draw_glyph_outline(RasterContext& context, text::FontId font_id,
                                                    std::uint32_t glyph_id, float size, float pen_x, float pen_y,
                                                    cairo_pattern_t* paint, const Affine& transform,
                                                    const ClipMask* clip) {
  const GlyphOutlineCache::Entry* entry =
      VELMORA_TRY(context.glyphs->outline(*context.inputs.fonts, font_id, glyph_id));
  if (!entry->outline) return {};
  const double s = static_cast<double>(size / entry->units_per_em);
  const Affine glyph = transform * Affine{s, 0, 0, -s, pen_x, pen_y};
  fill_path(context.canvas, *entry->outline, glyph, paint, false, clip);
  return {};
}

std::expected<void, RasterError> draw_placeholder_label(RasterContext& context, std::string_view label,
                                                        text::FontId face_id, float left, float top, float right,
                                                        float bottom, cairo_pattern_t* paint, const Affine& transform,
                                                        const ClipMask* clip) {
  constexpr float size = 12.0f;
  const text::FontStore& store = *context.inputs.fonts;
  const auto glyphs = text::shape_text_run(store, face_id, label, {}, size);
  if (!glyphs) return raster_failure(RasterErrorKind::Font, glyphs.error().display());
  float advance = 0;
  for (const auto& g : *glyphs) advance += g.x_advance;
  const text::FontFace* face = store.face(face_id);
  if (face == nullptr) return raster_failure(RasterErrorKind::Font, text::FontStoreError::unknown_font_id().display());
  if (face->units_per_em() == 0) return raster_failure(RasterErrorKind::Font, "font has no units per em");
  const float upem = static_cast<float>(face->units_per_em());
  const float baseline =
      (static_cast<float>(face->descender()) / upem * size + static_cast<float>(face->ascender()) / upem * size) *
          0.5f +
      ((bottom - top) * 0.5f + top);
  float pen = (right - left - advance) * 0.5f + left;
  for (const auto& g : *glyphs) {
    VELMORA_TRY(draw_glyph_outline(context, face_id, g.glyph_id, size, pen + g.x_offset, baseline + g.y_offset, paint,
                                   transform, clip));
    pen += g.x_advance;
  }
  return {};
}

}  // namespace velmora::raster

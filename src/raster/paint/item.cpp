#include "raster/paint/item.hpp"

#include <cmath>
#include <limits>

#include "json/try.hpp"
#include "raster/font/glyph_draw.hpp"
#include "raster/paint/gradient.hpp"
#include "raster/paint/path.hpp"
#include "raster/paint/shape.hpp"
#include "raster/picture/paint.hpp"

namespace velmora::raster {
namespace {

constexpr float largest_float = std::numeric_limits<float>::max();

bool usable_box(float left, float top, float right, float bottom) {
  return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom) && right >= left &&
         bottom >= top && right - left < largest_float && bottom - top < largest_float;
}

std::expected<void, RasterError> paint_text_box(RasterContext& context, const render::TextBoxItem& item,
                                                const Affine& transform, const ClipMask* clip) {
  if (item.lines.empty()) return {};
  ClipRef box_clip;
  if (!item.overflow) {
    box_clip = clip_to_item_rect(context.canvas.surface, item.x, item.y, item.w, item.h, transform, clip);
    if (!box_clip) return {};
    clip = box_clip.get();
  }
  for (const text::TextLine& line : item.lines) {
    for (const text::GlyphRun& run : line.runs) {
      if (!std::isfinite(run.font_size_px) || !(run.font_size_px > 0)) {
        return raster_failure(RasterErrorKind::InvalidItem, "run font size must be finite and positive");
      }
      const Pattern paint = solid_pattern(VELMORA_TRY(parse_css_color(run.color)));
      for (const text::PositionedGlyph& glyph : run.glyphs) {
        const float px = glyph.x + glyph.x_offset, py = glyph.y_offset;
        if (!std::isfinite(px) || !std::isfinite(py))
          return raster_failure(RasterErrorKind::InvalidItem, "glyph position must be finite");
        VELMORA_TRY(draw_glyph_outline(context, run.font_id, glyph.glyph_id, run.font_size_px, px, py, paint.get(),
                                       transform, clip));
      }
      if (run.underline) {
        const float top = line.baseline - run.baseline_offset_px + 0.08f * run.font_size_px;
        const float thickness = std::max(0.05f * run.font_size_px, 1.0f);
        const float left = run.x, right = run.x + run.width, bottom = top + thickness;
        if (usable_box(left, top, right, bottom)) {
          fill_path(context.canvas, rect_path(left, top, right, bottom), transform, paint.get(), false, clip);
        }
      }
    }
  }
  return {};
}

std::expected<void, RasterError> paint_placeholder(RasterContext& context, const render::PlaceholderItem& item,
                                                   const Affine& transform, const ClipMask* clip) {
  const float left = item.x, top = item.y, right = item.x + item.w, bottom = item.y + item.h;
  if (!usable_box(left, top, right, bottom)) return {};
  const Pattern outline = solid_pattern(*parse_css_color("#8a94a6"));
  StrokeSettings settings;
  settings.width = 1;
  settings.dash_on = 5;
  settings.dash_off = 4;
  stroke_path(context.canvas, rect_path(left, top, right, bottom), transform, outline.get(), settings, clip);
  if (item.label && context.inputs.label_face) {
    const Pattern label = solid_pattern(*parse_css_color("#5d6675"));
    VELMORA_TRY(draw_placeholder_label(context, *item.label, *context.inputs.label_face, left, top, right, bottom,
                                       label.get(), transform, clip));
  }
  return {};
}

std::expected<void, RasterError> paint_children(RasterContext& context, const render::GroupItemBase& item,
                                                const Affine& transform, const ClipMask* clip) {
  const ClipRef box_clip = clip_to_item_rect(context.canvas.surface, item.x, item.y, item.w, item.h, transform, clip);
  if (!box_clip) return {};
  for (const render::DisplayItem& child : item.primitives) {
    VELMORA_TRY(paint_item(context, child, transform, box_clip.get()));
  }
  return {};
}

}  // namespace

Affine item_transform(const render::ItemBase& item, const Affine& parent) {
  const render::ItemTransform& t = item.transform;
  if (t.rotation_deg == 0 && !t.flip_h && !t.flip_v) return parent;
  const float cx = item.x + item.w / 2, cy = item.y + item.h / 2;
  const float theta = t.rotation_deg * 0.017453292f;
  const Affine local = Affine::translate(cx, cy) * Affine::rotate(std::cos(theta), std::sin(theta)) *
                       Affine::scale(t.flip_h ? -1 : 1, t.flip_v ? -1 : 1) * Affine::translate(-cx, -cy);
  return parent * local;
}

std::expected<void, RasterError> paint_item(RasterContext& context, const render::DisplayItem& item,
                                            const Affine& parent, const ClipMask* clip) {
  const auto result = std::visit(
      [&](const auto& value) -> std::expected<void, RasterError> {
        using T = std::remove_cvref_t<decltype(value)>;
        const Affine transform = item_transform(value, parent);
        if constexpr (std::is_same_v<T, render::ShapeItem>) {
          return paint_shape(context, value, transform, clip);
        } else if constexpr (std::is_same_v<T, render::ImageItem>) {
          return paint_picture(context, value, transform, clip);
        } else if constexpr (std::is_same_v<T, render::TextBoxItem>) {
          return paint_text_box(context, value, transform, clip);
        } else if constexpr (std::is_same_v<T, render::PlaceholderItem>) {
          return paint_placeholder(context, value, transform, clip);
        } else {
          return paint_children(context, value, transform, clip);
        }
      },
      item.value);
  // A drawing cairo refused leaves the context in an error state that would
  // drop every later drawing: such a drawing shows nothing, and painting
  // goes on with a fresh context.
  if (cairo_status(context.canvas.cr) != CAIRO_STATUS_SUCCESS) context.renew_canvas_context();
  return result;
}

}  // namespace velmora::raster

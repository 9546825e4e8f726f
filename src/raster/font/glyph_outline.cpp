#include "raster/font/glyph_outline.hpp"

#include <hb.h>

namespace velmora::raster {
namespace {

struct Collector {
  Path path;
  bool drawn = false;  // a line or curve was met
};

void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  static_cast<Collector*>(data)->path.move_to({x, y});
}
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  auto* c = static_cast<Collector*>(data);
  c->path.line_to({x, y});
  c->drawn = true;
}
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float cx, float cy, float x, float y, void*) {
  auto* c = static_cast<Collector*>(data);
  const Point p0{st->current_x, st->current_y};
  c->path.cubic_to({p0.x + 2.0 / 3.0 * (cx - p0.x), p0.y + 2.0 / 3.0 * (cy - p0.y)},
                   {x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y)}, {x, y});
  c->drawn = true;
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
              float y, void*) {
  auto* c = static_cast<Collector*>(data);
  c->path.cubic_to({c1x, c1y}, {c2x, c2y}, {x, y});
  c->drawn = true;
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { static_cast<Collector*>(data)->path.close(); }

hb_draw_funcs_t* draw_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, on_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, on_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::expected<const GlyphOutlineCache::Entry*, RasterError> GlyphOutlineCache::outline(const text::FontStore& store,
                                                                                       text::FontId font_id,
                                                                                       std::uint32_t glyph_id) {
  if (bound_store_ && *bound_store_ != store.identity()) {
    return raster_failure(RasterErrorKind::Font, "glyph cache is bound to another font store");
  }
  const std::uint64_t key = (static_cast<std::uint64_t>(font_id) << 32) | glyph_id;
  if (auto hit = entries_.find(key); hit != entries_.end()) return &hit->second;
  if (glyph_id >= 65'536)
    return raster_failure(RasterErrorKind::Font,
                          "glyph id " + std::to_string(glyph_id) + " exceeds the font outline range");
  const text::FontFace* face = store.face(font_id);
  if (face == nullptr) return raster_failure(RasterErrorKind::Font, text::FontStoreError::unknown_font_id().display());
  hb_font_t* font = face->shaper_font();
  if (font == nullptr)
    return raster_failure(RasterErrorKind::Font,
                          text::FontStoreError::parse("the face has no outline tables").display());
  if (glyph_id >= hb_face_get_glyph_count(hb_font_get_face(font))) {
    return raster_failure(RasterErrorKind::Font,
                          text::FontStoreError::glyph_out_of_range(static_cast<std::uint16_t>(glyph_id)).display());
  }
  Collector collector;
  hb_font_get_glyph_shape(font, glyph_id, draw_funcs(), &collector);
  ++font_reads_;
  Entry entry;
  entry.units_per_em = static_cast<float>(face->units_per_em());
  if (collector.drawn) entry.outline = std::move(collector.path);
  bound_store_ = store.identity();
  auto [it, inserted] = entries_.emplace(key, std::move(entry));
  order_.push_back(key);
  while (order_.size() > capacity) {
    entries_.erase(order_.front());
    order_.pop_front();
  }
  // The new key is at the back, so it survives the eviction.
  return &it->second;
}

}  // namespace velmora::raster

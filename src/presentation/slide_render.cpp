// Fonts and rendering of a presentation: register a face, lay a slide out as
// a display list, paint it to PNG under the canvas caps with the deck's
// media.
#include "presentation/slide_render.hpp"

#include <charconv>
#include <cmath>

#include "edit/requests/failure.hpp"
#include "edit/shape_edits.hpp"
#include "json/base64.hpp"
#include "presentation/presentation.hpp"
#include "render/slide_layout.hpp"

namespace velmora::presentation {

namespace {

std::string number_text(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return {buffer, end};
}

Result<raster::BackgroundMode> background_mode(const std::string& text) {
  using Kind = raster::BackgroundMode::Kind;
  if (text == "slide") return raster::BackgroundMode{Kind::slide, {}};
  if (text == "transparent") return raster::BackgroundMode{Kind::transparent, {}};
  if (text.starts_with('#')) return raster::BackgroundMode{Kind::color, text};
  return std::unexpected(engine_error("render background " + edit::requests::quote_for_message(text) +
                                      " is not \"slide\", \"transparent\" or a colour beginning with \"#\""));
}

// The scale as the painter takes it.
Result<float> render_scale(double value) {
  const auto scale = static_cast<float>(value);
  if (std::isfinite(scale) && scale > 0) return scale;
  return std::unexpected(engine_error("render scale must be a finite number above 0, not " + number_text(value)));
}

}  // namespace

Result<raster::CanvasSize> checked_canvas_size(float width, float height, float scale) {
  const double w = std::max(1.0, std::ceil(static_cast<double>(width * scale)));
  const double h = std::max(1.0, std::ceil(static_cast<double>(height * scale)));
  const std::string size = number_text(w) + " x " + number_text(h) + " pixels at scale " + number_text(scale);
  if (!(w <= max_canvas_side && h <= max_canvas_side)) {
    return std::unexpected(engine_error("render canvas of " + size + " exceeds 16384 pixels a side"));
  }
  if (!(w * h <= max_canvas_pixels)) {
    return std::unexpected(engine_error("render canvas of " + size + " exceeds 16777216 pixels in all"));
  }
  auto canvas = raster::canvas_size(width, height, scale);
  if (!canvas) return std::unexpected(error_of(canvas.error()));
  return *canvas;
}

namespace {

// The shape of the slide's tree with the id that holds pending media, at any
// depth: a picture inside a group draws from the same table.
const ShapeSnapshot* find_pending_picture(const std::vector<ShapeSnapshot>& shapes, std::string_view shape_id) {
  for (const ShapeSnapshot& shape : shapes) {
    if (shape.id == shape_id && shape.pendingMedia) return &shape;
    if (const ShapeSnapshot* child = find_pending_picture(shape.children, shape_id)) return child;
  }
  return nullptr;
}

}  // namespace

void collect_render_media(const pptx::model::PptxPackage& package, const SlideSnapshot& slide, const DisplayList& list,
                          RenderMedia& media) {
  for (const auto& part : package.media) media.table.emplace(part.partPath, part.bytes);
  for (const render::DisplayItem& item : list.primitives) {
    const auto* image = std::get_if<render::ImageItem>(&item.value);
    if (image == nullptr || !image->asset_id || !image->asset_id->starts_with(render::kPendingMediaPrefix)) continue;
    const std::string_view shape_id = std::string_view(*image->asset_id).substr(render::kPendingMediaPrefix.size());
    const ShapeSnapshot* shape = find_pending_picture(slide.shapes, shape_id);
    if (shape == nullptr) continue;
    auto bytes = json::base64_decode(shape->pendingMedia->base64);
    if (bytes) media.table.emplace(*image->asset_id, media.decoded.emplace_back(std::move(*bytes)));
  }
}

text::FontStore& Presentation::fonts() {
  // Renders may run at once from several threads: the store is made once.
  std::call_once(fonts_made_, [this] { fonts_ = std::make_unique<text::FontStore>(); });
  return *fonts_;
}

Result<void> Presentation::register_font(const std::string& family, std::span<const std::uint8_t> data, bool bold,
                                         bool italic) {
  auto registered = fonts().register_font(family, data, bold, italic);
  if (!registered) return std::unexpected(error_of(registered.error()));
  return {};
}

namespace {

// Reads the slide for layout and lays it out; `input` keeps what the list
// was laid out from.
Result<DisplayList> lay_out(edit::DeckSession& session, const text::FontStore& fonts, std::size_t index,
                            pptx::view::RenderSlideInput& input) {
  auto read = edit::read_deck_for_render(session, index);
  if (!read) return std::unexpected(error_of(read.error()));
  input = std::move(*read);
  auto list = render::layout_slide(fonts, *session.package, input);
  if (!list) return std::unexpected(error_of(list.error()));
  return std::move(*list);
}

}  // namespace

Result<DisplayList> Presentation::render_slide(const SlideArgument& slide) {
  auto index = slide_index(slide);
  if (!index) return std::unexpected(std::move(index.error()));
  pptx::view::RenderSlideInput input;
  return lay_out(*session_, fonts(), *index, input);
}

Result<RenderedPng> Presentation::render_png(const SlideArgument& slide, double scale_argument,
                                             const std::string& background_argument) {
  const auto background = background_mode(background_argument);
  if (!background) return std::unexpected(background.error());
  const auto scale = render_scale(scale_argument);
  if (!scale) return std::unexpected(scale.error());
  auto index = slide_index(slide);
  if (!index) return std::unexpected(std::move(index.error()));
  const text::FontStore& faces = fonts();
  std::scoped_lock render_locks(glyph_lock_, picture_lock_);
  pptx::view::RenderSlideInput input;
  auto list = lay_out(*session_, faces, *index, input);
  if (!list) return std::unexpected(std::move(list.error()));
  auto size = checked_canvas_size(list->width, list->height, *scale);
  if (!size) return std::unexpected(std::move(size.error()));
  RenderMedia media;
  collect_render_media(*session_->package, input.slide, *list, media);
  const raster::RenderInputs inputs{faces.fallback_face(), &faces, &media.table};
  auto png = raster::render_display_list(*list, *scale, *size, *background, inputs, glyphs_, pictures_,
                                         raster::default_shadow_area_limit);
  if (!png) return std::unexpected(error_of(png.error()));
  return std::move(*png);
}

}  // namespace velmora::presentation

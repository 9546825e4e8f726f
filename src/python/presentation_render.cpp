// Fonts and rendering of `Presentation`: register a face, lay a slide out as
// a display list, paint it to PNG. The arguments are converted and the slide
// resolved under the interpreter lock; the engine work runs with it released.
#include <charconv>
#include <cmath>
#include <list>

#include "edit/requests/failure.hpp"
#include "edit/shape_edits.hpp"
#include "json/base64.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"
#include "raster/render.hpp"
#include "render/slide_layout.hpp"

namespace velmora::python {

namespace {

// An argument with a default: the converted value, or the default when the
// caller left it out.
template <class T, class Converter>
std::optional<T> or_default(PyObject* value, std::string_view parameter, T fallback, Converter convert) {
  if (value == nullptr) return fallback;
  return convert(value, parameter);
}

constexpr double max_canvas_side = 16384;
constexpr double max_canvas_pixels = 16777216;

std::string number_text(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return {buffer, end};
}

// The background mode of an argument, or PptxError naming it.
std::optional<raster::BackgroundMode> background_mode(const std::string& text) {
  using Kind = raster::BackgroundMode::Kind;
  if (text == "slide") return raster::BackgroundMode{Kind::slide, {}};
  if (text == "transparent") return raster::BackgroundMode{Kind::transparent, {}};
  if (text.starts_with('#')) return raster::BackgroundMode{Kind::color, text};
  engine_error_to_pyerr(MessageFailure{"render background " + edit::requests::quote_for_message(text) +
                                       " is not \"slide\", \"transparent\" or a colour beginning with \"#\""});
  return std::nullopt;
}

// The scale as the painter takes it, or PptxError naming it.
std::optional<float> render_scale(double value) {
  const auto scale = static_cast<float>(value);
  if (std::isfinite(scale) && scale > 0) return scale;
  engine_error_to_pyerr(MessageFailure{"render scale must be a finite number above 0, not " + number_text(value)});
  return std::nullopt;
}

// Refuses a canvas past the size caps before the painter allocates it.
std::expected<raster::CanvasSize, raster::RasterError> checked_canvas_size(float width, float height, float scale) {
  const double w = std::max(1.0, std::ceil(static_cast<double>(width * scale)));
  const double h = std::max(1.0, std::ceil(static_cast<double>(height * scale)));
  const std::string size = number_text(w) + " x " + number_text(h) + " pixels at scale " + number_text(scale);
  if (!(w <= max_canvas_side && h <= max_canvas_side)) {
    return raster::raster_failure(raster::RasterErrorKind::InvalidSize,
                                  "render canvas of " + size + " exceeds 16384 pixels a side");
  }
  if (!(w * h <= max_canvas_pixels)) {
    return raster::raster_failure(raster::RasterErrorKind::InvalidSize,
                                  "render canvas of " + size + " exceeds 16777216 pixels in all");
  }
  return raster::canvas_size(width, height, scale);
}

// The render's media: every media part under its path, and the decoded bytes
// of each pending picture a top-level image item names.
struct RenderMedia {
  raster::MediaTable table;
  std::list<std::vector<std::uint8_t>> decoded;
};

void collect_media(const pptx::model::PptxPackage& package, const pptx::view::SlideSnapshot& slide,
                   const render::DisplayList& list, RenderMedia& media) {
  for (const auto& part : package.media) media.table.emplace(part.partPath, part.bytes);
  for (const render::DisplayItem& item : list.primitives) {
    const auto* image = std::get_if<render::ImageItem>(&item.value);
    if (image == nullptr || !image->asset_id || !image->asset_id->starts_with(render::kPendingMediaPrefix)) continue;
    const std::string_view shape_id = std::string_view(*image->asset_id).substr(render::kPendingMediaPrefix.size());
    for (const pptx::view::ShapeSnapshot& shape : slide.shapes) {
      if (shape.id != shape_id || !shape.pendingMedia) continue;
      auto bytes = json::base64_decode(shape.pendingMedia->base64);
      if (bytes) media.table.emplace(*image->asset_id, media.decoded.emplace_back(std::move(*bytes)));
      break;
    }
  }
}

using RenderFailure = std::variant<edit::DeckError, render::RenderError, raster::RasterError>;

PyObject* raise_render_failure(RenderFailure failure) {
  return std::visit([](auto& error) { return engine_error_to_pyerr(std::move(error)); }, failure);
}

std::expected<render::DisplayList, RenderFailure> lay_out(PresentationState& state, text::FontStore& fonts,
                                                          std::uint64_t index, pptx::view::RenderSlideInput& input) {
  auto read = edit::read_deck_for_render(*state.session, index);
  if (!read) return std::unexpected(std::move(read.error()));
  input = std::move(*read);
  auto list = render::layout_slide(fonts, *state.session->package, input);
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(*list);
}

std::expected<raster::RenderedPng, RenderFailure> paint(PresentationState& state, text::FontStore& fonts,
                                                        std::uint64_t index, float scale,
                                                        const raster::BackgroundMode& background) {
  std::scoped_lock render_locks(state.glyph_lock, state.picture_lock);
  pptx::view::RenderSlideInput input;
  auto list = lay_out(state, fonts, index, input);
  if (!list) return std::unexpected(std::move(list.error()));
  auto size = checked_canvas_size(list->width, list->height, scale);
  if (!size) return std::unexpected(std::move(size.error()));
  RenderMedia media;
  collect_media(*state.session->package, input.slide, *list, media);
  const raster::RenderInputs inputs{fonts.fallback_face(), &fonts, &media.table};
  auto png = raster::render_display_list(*list, scale, *size, background, inputs, state.glyphs, state.pictures,
                                         raster::default_shadow_area_limit);
  if (!png) return std::unexpected(std::move(png.error()));
  return std::move(*png);
}

}  // namespace

DisplayListRecord display_list_record(const render::DisplayList& list) {
  DisplayListRecord record;
  render::write_display_list_json(list, record.json);
  record.item_count = list.primitives.size();
  record.width = list.width;
  record.height = list.height;
  record.contract_version = list.contract_version;
  return record;
}

PyObject* presentation_register_font(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "register_font", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    auto family = convert_str(argument(a, "family"), "family");
    if (!family) return static_cast<PyObject*>(nullptr);
    if (!require_bytes(argument(a, "data"), "data")) return static_cast<PyObject*>(nullptr);
    const auto bold = or_default(argument(a, "bold"), "bold", false, convert_bool);
    if (!bold) return static_cast<PyObject*>(nullptr);
    const auto italic = or_default(argument(a, "italic"), "italic", false, convert_bool);
    if (!italic) return static_cast<PyObject*>(nullptr);
    const auto data = bytes_of(argument(a, "data"));
    std::expected<text::FontId, text::LayoutError> registered;
    text::FontStore& fonts = object.state->fonts();
    {
      ReleasedLock unlocked;
      registered = fonts.register_font(*family, data, *bold, *italic);
    }
    if (!registered) return engine_error_to_pyerr(std::move(registered.error()));
    Py_RETURN_NONE;
  });
}

PyObject* presentation_render_slide(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_slide", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    const auto index = resolve_slide_index(object, argument(a, "slide"));
    if (!index) return static_cast<PyObject*>(nullptr);
    std::expected<render::DisplayList, RenderFailure> list;
    text::FontStore& fonts = object.state->fonts();
    {
      ReleasedLock unlocked;
      pptx::view::RenderSlideInput input;
      list = lay_out(*object.state, fonts, *index, input);
    }
    if (!list) return raise_render_failure(std::move(list.error()));
    return create_display_list_object(display_list_record(*list));
  });
}

PyObject* presentation_render_png(PyObject* self, PyObject* args, PyObject* kwargs) {
  return method_call(self, "render_png", args, kwargs, [](PresentationObject& object, CallArguments& a) {
    const auto scale_argument = or_default(argument(a, "scale"), "scale", 1.0, convert_f64);
    if (!scale_argument) return static_cast<PyObject*>(nullptr);
    const auto background_argument =
        or_default(argument(a, "background"), "background", std::string("slide"), convert_str);
    if (!background_argument) return static_cast<PyObject*>(nullptr);
    const auto background = background_mode(*background_argument);
    if (!background) return static_cast<PyObject*>(nullptr);
    const auto scale = render_scale(*scale_argument);
    if (!scale) return static_cast<PyObject*>(nullptr);
    const auto index = resolve_slide_index(object, argument(a, "slide"));
    if (!index) return static_cast<PyObject*>(nullptr);
    std::expected<raster::RenderedPng, RenderFailure> png;
    text::FontStore& fonts = object.state->fonts();
    {
      ReleasedLock unlocked;
      png = paint(*object.state, fonts, *index, *scale, *background);
    }
    if (!png) return raise_render_failure(std::move(png.error()));
    return create_png_object(PngRecord{std::move(png->bytes), png->width, png->height, png->skipped_images});
  });
}

}  // namespace velmora::python

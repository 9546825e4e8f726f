// Paints arbitrary bytes as the picture of an image item, through format
// recognition, the decoders, the budgets, the effects and the cache, and
// encodes the canvas. The first byte picks the effect list, crop and tile;
// the rest are the media bytes. Whatever the bytes, the render must finish
// with a PNG (the picture drawn or counted as skipped), never crash, leak or
// hang. Seeds in seeds/raster_picture: a small picture in each of the six
// formats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "raster/render.hpp"
#include "run_limits.hpp"

using namespace velmora;

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  static text::FontStore fonts;
  raster::MediaTable media{{"picture", std::span(data + 1, size - 1)}};
  render::ImageItem item;
  item.x = 2;
  item.y = 3;
  item.w = 40;
  item.h = 30;
  item.asset_id = "picture";
  switch (choice & 7u) {
    case 1:
      item.effects = {render::GrayscaleEffect{}, render::AlphaEffect{0.5f}};
      break;
    case 2:
      item.effects = {render::LuminanceEffect{0.2f, 0.7f}, render::BiLevelEffect{0.4f}};
      break;
    case 3:
      item.effects = {render::DuotoneEffect{"#102030", "#ffeedd80"}, render::ColorChangeEffect{"#000", "#fff0", true}};
      break;
    default:
      break;
  }
  if (choice & 8u) item.crop = {0.1f, 0.2f, 0.3f, 0.05f};
  if (choice & 16u) item.tile = render::ImageTile{0.3f, 2.0f};
  if (choice & 32u) {
    render::DropShadow shadow;
    shadow.color = "#00000080";
    shadow.blur = 4;
    shadow.dx = 3;
    shadow.dy = 3;
    item.shadow = shadow;
  }
  render::DisplayList list;
  list.width = 48;
  list.height = 40;
  list.primitives = {{item}};
  raster::GlyphOutlineCache glyphs;
  raster::PictureCache pictures;
  const raster::RenderInputs inputs{std::nullopt, &fonts, &media};
  auto png = raster::render_display_list(list, 1, {48, 40}, {}, inputs, glyphs, pictures);
  if (!png || png->bytes.empty()) std::abort();
  return 0;
}

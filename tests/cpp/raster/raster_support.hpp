#pragma once
// Rendering small display lists and reading the pixels back, for the
// rasteriser's tests.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/render.hpp"
#include "render/display_list.hpp"
#include "sample_decks.hpp"

namespace velmora::test {

using Rgba = std::array<std::uint8_t, 4>;

// A finished render decoded back to straight pixels.
struct Rendered {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t skipped_images = 0;
  Rgba at(int x, int y) const {
    const std::uint8_t* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
    return {p[0], p[1], p[2], p[3]};
  }
};

inline std::vector<std::uint8_t> decode_png(const std::vector<std::uint8_t>& png, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

// Caches and inputs that outlive several renders, like a presentation's.
struct RenderBench {
  text::FontStore fonts;
  raster::MediaTable media;
  raster::GlyphOutlineCache glyphs;
  raster::PictureCache pictures;
  std::optional<text::FontId> label_face;

  std::expected<Rendered, std::string> render(const render::DisplayList& list, float scale = 1,
                                              raster::BackgroundMode mode = {}) {
    const raster::RenderInputs inputs{label_face, &fonts, &media};
    const auto size = raster::canvas_size(list.width, list.height, scale);
    if (!size) return std::unexpected(size.error().message);
    auto png = raster::render_display_list(list, scale, *size, mode, inputs, glyphs, pictures);
    if (!png) return std::unexpected(png.error().message);
    Rendered out;
    out.rgba = decode_png(png->bytes, out.width, out.height);
    out.skipped_images = png->skipped_images;
    return out;
  }

  text::FontId register_face(const char* path) {
    const auto bytes = read_file_bytes(path);
    const auto id = fonts.register_font("Test Face", bytes, false, false);
    if (!label_face) label_face = *id;
    return *id;
  }
};

inline render::DisplayPath unit_rect_path() {
  using namespace pptx::model;
  return {PathMove{0, 0}, PathLine{1, 0}, PathLine{1, 1}, PathLine{0, 1}, PathClose{}};
}

inline render::DisplayItem shape_item(float x, float y, float w, float h, std::string fill,
                                      render::DisplayPath path = unit_rect_path()) {
  render::ShapeItem shape;
  shape.x = x;
  shape.y = y;
  shape.w = w;
  shape.h = h;
  shape.path = std::move(path);
  shape.fill = render::SolidPaint{std::move(fill)};
  return {shape};
}

inline render::DisplayList slide(float width, float height, std::vector<render::DisplayItem> items) {
  render::DisplayList list;
  list.width = width;
  list.height = height;
  list.primitives = std::move(items);
  return list;
}

}  // namespace velmora::test

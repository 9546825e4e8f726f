#include "raster/picture/paint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/try.hpp"
#include "raster/paint/path.hpp"
#include "raster/paint/shape.hpp"
#include "raster/picture/decode.hpp"
#include "raster/picture/effects.hpp"
#include "raster/picture/hash.hpp"
#include "raster/svg/picture.hpp"

namespace velmora::raster {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// A surface and the placement of its pixels in slide pixels.
struct Placed {
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  Affine placement;
};

// Half the size, each pixel the mean of up to four (premultiplied, so the
// mean is exact in colour and coverage).
Surface halve(cairo_surface_t* source, int width, int height) {
  const int w = (width + 1) / 2, h = (height + 1) / 2;
  Surface out = make_surface(CAIRO_FORMAT_ARGB32, w, h);
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* r0 = argb_row(source, 2 * y);
    const std::uint32_t* r1 = argb_row(source, std::min(2 * y + 1, height - 1));
    std::uint32_t* dst = argb_row(out.get(), y);
    for (int x = 0; x < w; ++x) {
      const int x0 = 2 * x, x1 = std::min(2 * x + 1, width - 1);
      const std::uint32_t p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
      std::uint32_t word = 0;
      for (int c = 0; c < 4; ++c) {
        std::uint32_t sum = 2;
        for (std::uint32_t v : p) sum += (v >> (8 * c)) & 0xFFu;
        word |= (sum / 4) << (8 * c);
      }
      dst[x] = word;
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

// Paints the placed pixels under `to_device` with cubic sampling. A strong
// reduction first halves the pixels until each output pixel spans at most
// two source pixels, so sampling costs the same at any reduction.
void draw_placed(const Target& target, const Placed& placed, const Affine& to_device, const ClipMask* mask) {
  Affine m = to_device * placed.placement;
  if (!m.finite()) return;
  cairo_surface_t* source = placed.surface;
  int width = placed.width, height = placed.height;
  const Path quad = rect_path(0, 0, width, height).transformed(m);
  const auto bounds = quad.bounds();
  if (!bounds || !bounds->intersects(target.area)) return;
  Surface reduced;
  while (m.max_scale() < 0.5 && (width > 1 || height > 1)) {
    Surface next = halve(source, width, height);
    if (!next) return;
    const int w = (width + 1) / 2, h = (height + 1) / 2;
    m = m * Affine::scale(static_cast<double>(width) / w, static_cast<double>(height) / h);
    reduced = std::move(next);
    source = reduced.get();
    width = w;
    height = h;
  }
  const auto inverse = m.inverse();
  if (!inverse || !usable_pattern_matrix(*inverse)) return;
  Pattern pattern(cairo_pattern_create_for_surface(source));
  const cairo_matrix_t matrix = inverse->to_cairo();
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BEST);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  through_mask(target, mask, *bounds, [&] {
    cairo_set_source(target.cr, pattern.get());
    append_fill_path(target.cr, quad, target.area);
    cairo_fill(target.cr);
  });
}

Surface surface_from_straight(const DecodedImage& image) {
  Surface surface = make_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
  if (!surface) return nullptr;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint32_t* row = argb_row(surface.get(), static_cast<int>(y));
    const std::uint8_t* src = image.rgba.data() + 4ull * image.width * y;
    for (std::uint32_t x = 0; x < image.width; ++x, src += 4) {
      const std::uint8_t a = src[3];
      row[x] =
          pack_argb(premultiply_channel(src[0], a), premultiply_channel(src[1], a), premultiply_channel(src[2], a), a);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The cached picture of the item, or null after counting it as skipped.
PictureRef obtain_picture(RasterContext& context, const render::ImageItem& item) {
  auto skip = [&]() -> PictureRef {
    ++context.skipped_images;
    return nullptr;
  };
  if (!item.asset_id || context.inputs.media == nullptr) return skip();
  const auto media = context.inputs.media->find(*item.asset_id);
  if (media == context.inputs.media->end()) return skip();
  const std::span<const std::uint8_t> bytes = media->second;
  auto hash = context.content_hashes.find(*item.asset_id);
  if (hash == context.content_hashes.end()) {
    hash = context.content_hashes.emplace(*item.asset_id, picture_content_hash(*item.asset_id, bytes)).first;
  }
  const PictureKey key{hash->second, picture_effects_hash(item.effects)};
  if (PictureRef cached = context.pictures->find(key)) return cached;
  // Effects, premultiplication and the cache, for decoded and SVG pictures.
  auto finish = [&](DecodedImage& image, float intrinsic_width, float intrinsic_height) -> PictureRef {
    apply_picture_effects(image.rgba, item.effects);
    auto picture = std::make_shared<CachedPicture>();
    picture->pixels = surface_from_straight(image);
    if (!picture->pixels) return skip();
    picture->width = image.width;
    picture->height = image.height;
    picture->intrinsic_width = intrinsic_width;
    picture->intrinsic_height = intrinsic_height;
    context.pictures->insert(key, picture);
    return picture;
  };
  if (svg::sniff_svg(bytes)) {
    // An SVG picture: prepared within what is left of the render's budgets,
    // then drawn to straight pixels.
    const std::uint64_t pixels_left =
        max_render_picture_pixels - std::min(max_render_picture_pixels, context.picture_pixels_used);
    const std::uint64_t bytes_left =
        max_render_picture_bytes - std::min(max_render_picture_bytes, context.picture_bytes_used);
    const std::uint64_t allowance = std::min({max_picture_pixels, pixels_left, bytes_left / 8});
    auto prepared =
        svg::render_svg_picture(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), allowance);
    if (!prepared) return skip();
    const std::uint64_t n = prepared->size.pixels;
    if (n > max_picture_pixels || saturating_add(context.picture_pixels_used, n) > max_render_picture_pixels ||
        saturating_add(context.picture_bytes_used, 8 * n) > max_render_picture_bytes)
      return skip();
    context.picture_pixels_used += n;
    context.picture_bytes_used += 8 * n;
    auto drawn = svg::rasterize_svg_tree(*prepared);
    if (!drawn) return skip();
    DecodedImage image{drawn->width, drawn->height, std::move(drawn->rgba)};
    return finish(image, prepared->tree.width, prepared->tree.height);
  }
  const auto format = sniff_image(bytes);
  if (!format) return skip();
  const auto header = read_image_header(*format, bytes);
  if (!header) return skip();
  const std::uint64_t pixels = static_cast<std::uint64_t>(header->width) * header->height;
  const std::uint64_t cost = saturating_add(header->output_bytes, 4 * pixels);
  if (pixels > max_picture_pixels || cost > max_picture_bytes ||
      saturating_add(context.picture_pixels_used, pixels) > max_render_picture_pixels ||
      saturating_add(context.picture_bytes_used, cost) > max_render_picture_bytes) {
    return skip();
  }
  context.picture_pixels_used += pixels;
  context.picture_bytes_used += cost;
  auto image = decode_image(*format, bytes);
  if (!image || image->width == 0 || image->height == 0 || image->rgba.size() != 4ull * image->width * image->height ||
      image->width > 536'870'911) {
    return skip();
  }
  return finish(*image, static_cast<float>(image->width), static_cast<float>(image->height));
}

// The source of a tile: the whole picture, or its cropped part copied out.
Surface tile_source(const CachedPicture& picture, const render::ImageCrop& crop, int& width, int& height) {
  const int pw = static_cast<int>(picture.width), ph = static_cast<int>(picture.height);
  int x0 = 0, y0 = 0, x1 = pw, y1 = ph;
  if (!crop.is_zero()) {
    auto part = [](float fraction, int size) {
      const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
      return static_cast<int>(std::round(static_cast<double>(f) * size));
    };
    x0 = part(crop.left, pw);
    y0 = part(crop.top, ph);
    x1 = pw - part(crop.right, pw);
    y1 = ph - part(crop.bottom, ph);
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return nullptr;
  }
  width = x1 - x0;
  height = y1 - y0;
  Surface source = make_surface(CAIRO_FORMAT_ARGB32, width, height);
  if (!source) return nullptr;
  for (int y = 0; y < height; ++y) {
    std::copy_n(argb_row(picture.pixels.get(), y0 + y) + x0, width, argb_row(source.get(), y));
  }
  cairo_surface_mark_dirty(source.get());
  return source;
}

}  // namespace

void apply_picture_effects(std::span<std::uint8_t> pixels, const std::vector<render::PictureEffect>& effects) {
  for (const render::PictureEffect& effect : effects) {
    std::visit(
        [&](const auto& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::is_same_v<E, render::BiLevelEffect>) {
            effect_bi_level(pixels, e.threshold);
          } else if constexpr (std::is_same_v<E, render::GrayscaleEffect>) {
            effect_grayscale(pixels);
          } else if constexpr (std::is_same_v<E, render::AlphaEffect>) {
            effect_alpha(pixels, e.amount);
          } else if constexpr (std::is_same_v<E, render::LuminanceEffect>) {
            effect_luminance(pixels, e.brightness, e.contrast);
          } else if constexpr (std::is_same_v<E, render::DuotoneEffect>) {
            effect_duotone(pixels, e.shadow, e.highlight);
          } else {
            effect_color_change(pixels, e.from, e.to, e.use_alpha);
          }
        },
        effect);
  }
}

std::uint64_t picture_content_hash(std::string_view asset_id, std::span<const std::uint8_t> media) {
  SipHasher13 hasher;
  hasher.write(asset_id);
  hasher.write_u8(0xFF);
  hasher.write_u64_le(media.size());
  hasher.write(media);
  return hasher.finish();
}

std::uint64_t picture_effects_hash(const std::vector<render::PictureEffect>& effects) {
  SipHasher13 hasher;
  for (const render::PictureEffect& effect : effects) {
    hasher.write_u64_le(effect.index());
    auto text = [&](const std::string& s) {
      hasher.write(s);
      hasher.write_u8(0xFF);
    };
    std::visit(
        [&](const auto& e) {
          using E = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::is_same_v<E, render::BiLevelEffect>) {
            hasher.write_f32_le(e.threshold);
          } else if constexpr (std::is_same_v<E, render::AlphaEffect>) {
            hasher.write_f32_le(e.amount);
          } else if constexpr (std::is_same_v<E, render::LuminanceEffect>) {
            hasher.write_f32_le(e.brightness);
            hasher.write_f32_le(e.contrast);
          } else if constexpr (std::is_same_v<E, render::DuotoneEffect>) {
            text(e.shadow);
            text(e.highlight);
          } else if constexpr (std::is_same_v<E, render::ColorChangeEffect>) {
            text(e.from);
            text(e.to);
            hasher.write_u8(e.use_alpha ? 1 : 0);
          }
        },
        effect);
  }
  return hasher.finish();
}

Surface build_picture_tile(const CachedPicture& picture, const render::ImageCrop& crop, float width, float height,
                           float scale, float scale_x, float scale_y) {
  for (float v : {scale_x, scale_y, picture.intrinsic_width, picture.intrinsic_height, width, height, scale}) {
    if (!std::isfinite(v) || !(v > 0)) return nullptr;
  }
  int sw = 0, sh = 0;
  Surface source = tile_source(picture, crop, sw, sh);
  if (!source) return nullptr;
  const double s = std::min(static_cast<double>(scale),
                            std::sqrt(max_tile_pixels / (static_cast<double>(width) * static_cast<double>(height))));
  const double cw = std::max(1.0, std::ceil(width * s)), ch = std::max(1.0, std::ceil(height * s));
  Surface canvas = make_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(cw), static_cast<int>(ch));
  if (!canvas) return nullptr;
  // Canvas pixels per source pixel, along each axis.
  double ax = picture.intrinsic_width * scale_x * s / picture.width;
  double ay = picture.intrinsic_height * scale_y * s / picture.height;
  Context cr(cairo_create(canvas.get()));
  if (ax * sw < 1 && ay * sh < 1) {
    // A whole tile within one canvas pixel: every pixel shows its mean.
    std::uint64_t sums[4] = {0, 0, 0, 0};
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        const std::uint32_t p = argb_row(source.get(), y)[x];
        for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFFu;
      }
    }
    const double n = static_cast<double>(sw) * sh, a = sums[3] / n;
    if (a > 0) {
      cairo_set_source_rgba(cr.get(), sums[2] / n / a, sums[1] / n / a, sums[0] / n / a, a / 255.0);
    } else {
      cairo_set_source_rgba(cr.get(), 0, 0, 0, 0);
    }
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(canvas.get());
    return canvas;
  }
  // A source pixel far smaller than a canvas pixel is sampled from halved
  // copies, which keeps the repeat exact in size and the cost bounded.
  Surface reduced;
  cairo_surface_t* tile = source.get();
  while ((ax < 0.5 || ay < 0.5) && (sw > 1 || sh > 1)) {
    Surface next = halve(tile, sw, sh);
    if (!next) return nullptr;
    const int w = (sw + 1) / 2, h = (sh + 1) / 2;
    ax *= static_cast<double>(sw) / w;
    ay *= static_cast<double>(sh) / h;
    reduced = std::move(next);
    tile = reduced.get();
    sw = w;
    sh = h;
  }
  Pattern pattern(cairo_pattern_create_for_surface(tile));
  const auto inverse = Affine::scale(ax, ay).inverse();
  if (!inverse || !usable_pattern_matrix(*inverse)) return nullptr;
  const cairo_matrix_t matrix = inverse->to_cairo();
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BEST);
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  cairo_set_source(cr.get(), pattern.get());
  cairo_paint(cr.get());
  cr.reset();
  cairo_surface_flush(canvas.get());
  return canvas;
}

std::expected<void, RasterError> paint_picture(RasterContext& context, const render::ImageItem& item,
                                               const Affine& transform, const ClipMask* clip) {
  const float left = item.x, top = item.y, right = item.x + item.w, bottom = item.y + item.h;
  constexpr double largest = 3.4028234663852886e38;
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) || right < left ||
      bottom < top || !(static_cast<double>(right) - left < largest) ||
      !(static_cast<double>(bottom) - top < largest)) {
    return {};
  }
  std::optional<Path> outline;
  if (item.path) {
    outline = to_pixel_path(*item.path, item.x, item.y, item.w, item.h);
    if (!outline) return {};
  } else {
    outline = rect_path(left, top, right, bottom);
  }
  const render::ImageCrop& crop = item.crop;
  const float vx = 1 - crop.left - crop.right, vy = 1 - crop.top - crop.bottom;
  const bool cropped = !crop.is_zero();
  const bool visible = !cropped || (vx > 0 && vy > 0);
  ClipRef own_clip;
  if (visible && (cropped || item.path)) {
    own_clip = build_clip_mask(context.canvas.surface, clip, *outline, transform);
    if (!own_clip) return {};
  }

  PictureRef picture = visible ? obtain_picture(context, item) : nullptr;
  Surface tile;
  Placed placed;
  if (picture) {
    if (item.tile) {
      tile = build_picture_tile(*picture, crop, right - left, bottom - top, context.scale, item.tile->scale_x,
                                item.tile->scale_y);
    }
    if (tile) {
      const int cw = cairo_image_surface_get_width(tile.get()), ch = cairo_image_surface_get_height(tile.get());
      placed = {tile.get(), cw, ch,
                Affine::translate(left, top) * Affine::scale((right - left) / cw, (bottom - top) / ch)};
    } else {
      const double pw = picture->width, ph = picture->height;
      placed = {picture->pixels.get(), static_cast<int>(picture->width), static_cast<int>(picture->height),
                Affine::translate(left - crop.left * (right - left) / vx, top - crop.top * (bottom - top) / vy) *
                    Affine::scale((right - left) / (pw * vx), (bottom - top) / (ph * vy))};
    }
  }

  if (item.shadow) {
    const auto shapes = build_shadow_paths(item.shadow->paths, *outline, item.stroke, item.x, item.y, item.w, item.h);
    const bool clip_fill = own_clip != nullptr || !item.shadow->paths.empty();
    ShadowFiller fill_with_picture = [&](const Target& target, const ShadowShape& shape,
                                         const Affine& to_target) -> std::expected<void, RasterError> {
      if (!clip_fill) {
        draw_placed(target, placed, to_target, nullptr);
        return {};
      }
      ClipMask mask;
      mask.coverage = make_surface(CAIRO_FORMAT_A8, static_cast<int>(target.area.x1), static_cast<int>(target.area.y1));
      if (!mask.coverage) return raster_failure(RasterErrorKind::InvalidSize, "invalid shadow mask size");
      mask.bounds = target.area;
      {
        Context cr(cairo_create(mask.coverage.get()));
        append_fill_path(cr.get(), shape.path.transformed(to_target), target.area);
        cairo_fill(cr.get());
      }
      cairo_surface_flush(mask.coverage.get());
      draw_placed(target, placed, to_target, &mask);
      return {};
    };
    VELMORA_TRY(draw_shadow(context, *item.shadow, shapes, picture ? &fill_with_picture : nullptr, item.x, item.y,
                            item.w, item.h, transform, clip));
  }
  if (picture) draw_placed(context.canvas, placed, transform, own_clip ? own_clip.get() : clip);
  if (item.stroke) {
    VELMORA_TRY(stroke_item(context.canvas, *outline, *item.stroke, item.x, item.y, item.w, item.h, transform, clip));
  }
  return {};
}

}  // namespace velmora::raster

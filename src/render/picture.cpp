#include "render/picture.hpp"

#include <algorithm>

#include "pptx/style/color_resolution.hpp"
#include "render/leaf_shape.hpp"
#include "render/media.hpp"
#include "render/metafile/metafile.hpp"

namespace velmora::render {

namespace {

// Clamping keeps a NaN as it is.
float clamp_keep_nan(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

std::optional<std::string> effect_color(const std::optional<model::ColorValue>& color, const model::Theme& theme) {
  if (!color) return std::nullopt;
  return pptx::style::format_color_with_alpha(*color, &theme);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | b[at + k];
  return v;
}

// A cheap look at the first bytes; the playback does the full format check.
bool has_metafile_signature(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return false;
  const std::uint32_t first = le32(b, 0);
  if (first == 1 && b.size() >= 44 && le32(b, 40) == 0x464D4520) return true;  // EMF: " EMF" at byte 40
  if (first == 0x9AC6CDD7) return true;                                        // placeable WMF
  const std::uint32_t type = first & 0xFFFF, header_words = first >> 16;
  return (type == 1 || type == 2) && header_words == 9;
}

// The played-back metafile under the key: from the cache, or played now and
// cached, refusals included. Null when the picture is drawn as an image.
PlayedMetafile find_played_metafile(LayoutContext& context, const std::string& key) {
  if (const auto it = context.metafile_cache.find(key); it != context.metafile_cache.end()) return it->second;
  const model::MediaPart* media = context.find_media_part(key);
  if (!media) return nullptr;
  PlayedMetafile played;
  const std::span<const std::uint8_t> bytes = media->bytes;
  if (has_metafile_signature(bytes) && bytes.size() <= context.metafile_byte_budget) {
    context.metafile_byte_budget -= bytes.size();
    if (auto shapes = render_metafile(bytes))
      played = std::make_shared<const std::vector<MetafileShape>>(std::move(*shapes));
  }
  context.metafile_cache.emplace(key, played);
  return played;
}

// x · scale + offset on both axes; the crop mapping of a metafile picture.
struct CropMapping {
  double scale_x = 1, offset_x = 0, scale_y = 1, offset_y = 0;
  bool identity = true;
  void apply(double& x, double& y) const {
    x = x * scale_x + offset_x;
    y = y * scale_y + offset_y;
  }
  void apply(model::GeometryPathCommand& command) const {
    std::visit(
        [&](auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, model::PathMove> || std::is_same_v<C, model::PathLine>) {
            apply(c.x, c.y);
          } else if constexpr (std::is_same_v<C, model::PathQuad>) {
            apply(c.cpx, c.cpy);
            apply(c.x, c.y);
          } else if constexpr (std::is_same_v<C, model::PathCubic>) {
            apply(c.cp1x, c.cp1y);
            apply(c.cp2x, c.cp2y);
            apply(c.x, c.y);
          }
        },
        command);
  }
};

// Whether every point of the path lies in the box, bounds included.
bool path_inside(const DisplayPath& path, double min_x, double min_y, double max_x, double max_y) {
  const auto in = [&](double x, double y) { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; };
  for (const model::GeometryPathCommand& command : path) {
    const bool inside = std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, model::PathMove> || std::is_same_v<C, model::PathLine>) {
            return in(c.x, c.y);
          } else if constexpr (std::is_same_v<C, model::PathQuad>) {
            return in(c.cpx, c.cpy) && in(c.x, c.y);
          } else if constexpr (std::is_same_v<C, model::PathCubic>) {
            return in(c.cp1x, c.cp1y) && in(c.cp2x, c.cp2y) && in(c.x, c.y);
          } else {
            return true;
          }
        },
        command);
    if (!inside) return false;
  }
  return true;
}

DisplayPath unit_rect_path() { return preset_path_or_rect("rect", {}, 1.0).first; }

void append_image_item(LayoutContext& context, PictureInput& picture) {
  ImageItem image;
  static_cast<ItemBase&>(image) = std::move(picture.base);
  image.asset_id = std::move(picture.media_key);
  for (const model::BlipEffect& effect : picture.effects)
    if (std::optional<PictureEffect> converted = convert_blip_effect(context.theme, effect))
      image.effects.push_back(std::move(*converted));
  if (picture.crop) image.crop = clamped_crop(*picture.crop);
  image.path = std::move(picture.geometry.path);
  image.geometry_fallback = picture.geometry.geometry_fallback;
  image.stroke = std::move(picture.stroke);
  image.shadow = std::move(picture.shadow);
  context.items.push_back(DisplayItem{std::move(image)});
}

// One shape item per element that survives its clip, painted in the box.
void append_element_items(LayoutContext& context, const PictureInput& picture, const std::vector<MetafileShape>& shapes,
                          const CropMapping& mapping) {
  const DisplayPath base_clip = picture.geometry.path ? *picture.geometry.path : unit_rect_path();
  for (const MetafileShape& shape : shapes) {
    DisplayPath path = shape.path;
    if (!mapping.identity)
      for (model::GeometryPathCommand& command : path) mapping.apply(command);
    DisplayPath clip;
    if (shape.has_clip) {
      double min_x = shape.clip_min_x, min_y = shape.clip_min_y, max_x = shape.clip_max_x, max_y = shape.clip_max_y;
      mapping.apply(min_x, min_y);
      mapping.apply(max_x, max_y);
      min_x = std::max(min_x, 0.0);
      min_y = std::max(min_y, 0.0);
      max_x = std::min(max_x, 1.0);
      max_y = std::min(max_y, 1.0);
      if (!(min_x < max_x && min_y < max_y)) continue;
      if (!picture.geometry.path) {
        clip = {model::PathMove{min_x, min_y}, model::PathLine{max_x, min_y}, model::PathLine{max_x, max_y},
                model::PathLine{min_x, max_y}, model::PathClose{}};
      } else if (path_inside(path, min_x, min_y, max_x, max_y)) {
        clip = *picture.geometry.path;
      } else {
        continue;
      }
    } else {
      clip = base_clip;
    }
    ShapeItem item;
    item.object_id = picture.base.object_id;
    item.name = picture.base.name;
    item.x = picture.base.x;
    item.y = picture.base.y;
    item.w = picture.base.w;
    item.h = picture.base.h;
    item.transform = picture.base.transform;
    item.geometry = "custom";
    item.path = std::move(path);
    item.geometry_fallback = picture.geometry.geometry_fallback;
    item.clip = std::move(clip);
    item.even_odd = shape.even_odd;
    if (shape.fill) item.fill = Paint{SolidPaint{*shape.fill}};
    if (shape.stroke) {
      StrokeStyle stroke;
      stroke.color = shape.stroke->color;
      stroke.width = std::max(1.0f, static_cast<float>(shape.stroke->width * mapping.scale_x * picture.base.w));
      item.stroke = std::move(stroke);
    }
    context.items.push_back(DisplayItem{std::move(item)});
  }
}

// The picture's own outline over its drawing.
void append_outline_item(LayoutContext& context, PictureInput& picture) {
  if (!picture.stroke) return;
  ShapeItem item;
  static_cast<ItemBase&>(item) = std::move(picture.base);
  item.geometry = "rect";
  item.path = picture.geometry.path ? std::move(*picture.geometry.path) : unit_rect_path();
  item.geometry_fallback = picture.geometry.geometry_fallback;
  item.stroke = std::move(picture.stroke);
  context.items.push_back(DisplayItem{std::move(item)});
}

// Draws the picture from its metafile; false when it must be an image.
bool layout_metafile_picture(LayoutContext& context, PictureInput& picture) {
  if (!picture.effects.empty() || context.metafile_shape_budget == 0 || !picture.media_key) return false;
  PlayedMetafile played = find_played_metafile(context, *picture.media_key);
  if (!played) return false;
  if (context.metafile_shape_budget < played->size()) return false;
  context.metafile_shape_budget -= played->size();
  CropMapping mapping;
  if (picture.crop && !picture.crop->is_zero()) {
    const double l = picture.crop->left / 100'000.0, t = picture.crop->top / 100'000.0;
    const double vw = 1 - l - picture.crop->right / 100'000.0, vh = 1 - t - picture.crop->bottom / 100'000.0;
    if (vw <= 0 || vh <= 0) {
      append_outline_item(context, picture);
      return true;
    }
    mapping = {1 / vw, -l / vw, 1 / vh, -t / vh, false};
  }
  append_element_items(context, picture, *played, mapping);
  append_outline_item(context, picture);
  return true;
}

}  // namespace

std::optional<PictureEffect> convert_blip_effect(const model::Theme& theme, const model::BlipEffect& effect) {
  return std::visit(
      [&](const auto& e) -> std::optional<PictureEffect> {
        using E = std::remove_cvref_t<decltype(e)>;
        if constexpr (std::is_same_v<E, model::BlipBiLevel>) {
          return BiLevelEffect{clamp_keep_nan(static_cast<float>(e.threshold), 0, 1)};
        } else if constexpr (std::is_same_v<E, model::BlipGrayscale>) {
          return GrayscaleEffect{};
        } else if constexpr (std::is_same_v<E, model::BlipAlpha>) {
          return AlphaEffect{static_cast<float>(e.amount)};
        } else if constexpr (std::is_same_v<E, model::BlipLuminance>) {
          return LuminanceEffect{clamp_keep_nan(static_cast<float>(e.brightness), -1, 1),
                                 clamp_keep_nan(static_cast<float>(e.contrast), -1, 1)};
        } else if constexpr (std::is_same_v<E, model::BlipDuotone>) {
          auto shadow = effect_color(e.shadow, theme);
          auto highlight = effect_color(e.highlight, theme);
          if (!shadow || !highlight) return std::nullopt;
          return DuotoneEffect{std::move(*shadow), std::move(*highlight)};
        } else {
          auto from = effect_color(e.from, theme);
          auto to = effect_color(e.to, theme);
          if (!from || !to) return std::nullopt;
          return ColorChangeEffect{std::move(*from), std::move(*to), e.useAlpha};
        }
      },
      effect);
}

void layout_picture(LayoutContext& context, PictureInput picture) {
  if (!layout_metafile_picture(context, picture)) append_image_item(context, picture);
}

}  // namespace velmora::render

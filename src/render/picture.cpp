#include "render/picture.hpp"

#include <algorithm>

#include "pptx/style/color_resolution.hpp"
#include "render/media.hpp"

namespace velmora::render {

namespace {

// Clamping keeps a NaN as it is.
float clamp_keep_nan(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

std::optional<std::string> effect_color(const std::optional<model::ColorValue>& color, const model::Theme& theme) {
  if (!color) return std::nullopt;
  return pptx::style::format_color_with_alpha(*color, &theme);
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

}  // namespace velmora::render

#pragma once
// Pictures of a shape tree, and the fallback pictures of graphic frames: an
// EMF or WMF picture without effects is played back once per slide and drawn
// as vector shape items; every other picture is an image item naming its
// media, which the rasteriser decodes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pptx/model/picture_effects.hpp"
#include "pptx/model/picture_fill.hpp"
#include "render/layout_context.hpp"

namespace velmora::render {

// A picture's clip outline in the unit square of its box, when it has one.
struct PictureGeometry {
  std::optional<DisplayPath> path;
  bool geometry_fallback = false;
};

struct PictureInput {
  ItemBase base;                         // ids, name, box and transform
  std::optional<std::string> media_key;  // the media part path, or kPendingMediaPrefix + shape id
  std::span<const model::BlipEffect> effects;
  std::optional<model::PictureCrop> crop;
  PictureGeometry geometry;
  std::optional<StrokeStyle> stroke;
  std::optional<DropShadow> shadow;
};

// Appends the picture's items: its metafile's elements and its outline, or
// one image item. Never fails; every refusal draws the image.
void layout_picture(LayoutContext& context, PictureInput picture);

// The display effect of a model effect; none when one of its colours does
// not resolve.
std::optional<PictureEffect> convert_blip_effect(const model::Theme& theme, const model::BlipEffect& effect);

}  // namespace velmora::render

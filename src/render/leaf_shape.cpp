#include "render/leaf_shape.hpp"

#include "drawingml/geometry/preset_path.hpp"
#include "render/media.hpp"
#include "render/shape_geometry.hpp"

namespace velmora::render {

std::pair<DisplayPath, bool> preset_path_or_rect(std::string_view name, const model::AdjustValueMap& adjust,
                                                 double ratio) {
  if (std::optional<drawingml::PathCommands> path = drawingml::build_preset_path(name, adjust, ratio))
    return {std::move(*path), false};
  return {drawingml::build_preset_path("rect", {}, ratio).value_or(DisplayPath{}), true};
}

ImageItem picture_fill_to_image_item(const ShapeItem& item, const model::PictureFill& fill, std::optional<float> dpi) {
  ImageItem image;
  static_cast<ItemBase&>(image) = item;
  image.stroke = item.stroke;
  image.shadow = item.shadow;
  image.geometry_fallback = item.geometry_fallback;
  image.asset_id = fill.mediaPartPath;
  image.crop = picture_crop(fill);
  if (fill.tile) {
    const float f = tile_factor(dpi);
    image.tile = ImageTile{static_cast<float>(fill.tile->scaleX) * f, static_cast<float>(fill.tile->scaleY) * f};
  }
  if (item.geometry != "rect") image.path = item.path;
  return image;
}

namespace {

std::optional<float> fill_dpi(LayoutContext& context, const model::PictureFill& fill) {
  if (!fill.mediaPartPath) return std::nullopt;
  const model::MediaPart* media = context.find_media_part(*fill.mediaPartPath);
  return media ? image_dpi(media->bytes) : std::nullopt;
}

}  // namespace

std::expected<void, LayoutError> layout_leaf_shape(LayoutContext& context, ShapeItem item,
                                                   std::span<const model::CustomGeometryPath> custom_paths,
                                                   const std::optional<model::PictureFill>& picture_fill) {
  std::optional<float> dpi;
  bool dpi_known = false;
  auto append = [&](ShapeItem&& shape, bool takes_picture) {
    if (picture_fill && takes_picture) {
      if (!dpi_known) {
        dpi = fill_dpi(context, *picture_fill);
        dpi_known = true;
      }
      context.items.push_back(DisplayItem{picture_fill_to_image_item(shape, *picture_fill, dpi)});
    } else {
      context.items.push_back(DisplayItem{std::move(shape)});
    }
  };
  if (!custom_paths.empty() && item.geometry == "custom") {
    for (std::size_t k = 0; k < custom_paths.size(); ++k) {
      if (k >= 1) {
        if (auto counted = context.count_shape(); !counted) return counted;
      }
      const model::CustomGeometryPath& custom = custom_paths[k];
      ShapeItem copy = item;
      copy.path = custom.commands;
      if (custom.noFill) copy.fill.reset();
      if (custom.noStroke) copy.stroke.reset();
      if (!copy.fill && !copy.stroke) copy.shadow.reset();
      append(std::move(copy), !custom.noFill);
    }
    return {};
  }
  std::vector<std::pair<ShapeItem, bool>> parts = build_shape_geometry(std::move(item));
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k >= 1) {
      if (auto counted = context.count_shape(); !counted) return counted;
    }
    append(std::move(parts[k].first), parts[k].second);
  }
  return {};
}

const model::ShapeEffects* first_run_effects(const model::TextBody& body) {
  for (const model::TextParagraph& paragraph : body.paragraphs) {
    for (const model::TextRun& run : paragraph.runs)
      if (run.properties.effects) return &*run.properties.effects;
    if (paragraph.properties.defaultRun && paragraph.properties.defaultRun->effects)
      return &*paragraph.properties.defaultRun->effects;
  }
  for (const model::ParagraphProperties& level : body.listStyle) {
    if (level.defaultRun && level.defaultRun->effects) return &*level.defaultRun->effects;
  }
  if (body.defaultListStyle && body.defaultListStyle->defaultRun && body.defaultListStyle->defaultRun->effects)
    return &*body.defaultListStyle->defaultRun->effects;
  return nullptr;
}

}  // namespace velmora::render

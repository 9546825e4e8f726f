#include "render/slide_layout.hpp"

#include <cmath>
#include <string>

#include "pptx/package/queries.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/style/layout_lookup.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "render/layout_context.hpp"
#include "render/media.hpp"
#include "render/paint.hpp"
#include "render/shape_tree.hpp"

namespace velmora::render {

namespace {

const model::ThemePart* theme_part_for(const model::PptxPackage& package, const model::SlideMaster* master) {
  if (master && master->themePartPath) {
    for (const model::ThemePart& part : package.themes)
      if (part.partPath == *master->themePartPath) return &part;
  }
  return package.themes.empty() ? nullptr : &package.themes.front();
}

// The background members of the first record that sets any of them.
struct BackgroundSource {
  const std::optional<model::ShapeFill>* fill = nullptr;
  const std::optional<model::PictureFill>* picture = nullptr;
  const std::optional<model::StyleReference>* reference = nullptr;
};

template <class Record>
bool take_background(const Record* record, BackgroundSource& source) {
  if (!record || (!record->background && !record->backgroundPicture && !record->backgroundReference)) return false;
  source = {&record->background, &record->backgroundPicture, &record->backgroundReference};
  return true;
}

// A nine-character colour ending in "00" shows nothing.
bool transparent(const std::string& color) { return color.size() == 9 && color.ends_with("00"); }

bool invisible(const Paint& paint) {
  if (const auto* solid = std::get_if<SolidPaint>(&paint)) return transparent(solid->color);
  const auto& stops = std::get<GradientPaint>(paint).stops;
  return !stops.empty() &&
         std::all_of(stops.begin(), stops.end(), [](const PaintStop& s) { return transparent(s.color); });
}

Paint background_paint(const std::optional<model::ShapeFill>& fill, const BackgroundSource& source,
                       const model::Theme& theme) {
  std::optional<Paint> paint = fill_paint(fill, theme);
  if (!paint && source.fill) paint = fill_paint(*source.fill, theme);
  if (!paint || invisible(*paint)) return SolidPaint{"#ffffff"};
  return std::move(*paint);
}

}  // namespace

float slide_extent_px(std::int64_t emu) {
  const double points = std::round(static_cast<double>(emu) / 12700.0);
  return sanitize_px(static_cast<float>(points * 1.3333333333333333));
}

std::expected<DisplayList, text::LayoutError> layout_slide(const text::FontStore& store,
                                                           const model::PptxPackage& package,
                                                           const pptx::view::RenderSlideInput& input) {
  const pptx::style::LayoutAndMaster records =
      pptx::style::resolve_layout_and_master(package, input.slide.sourcePartPath, input.slide.layoutPartPath);
  const model::ThemePart* theme_part = theme_part_for(package, records.master);
  model::Theme theme = theme_part ? theme_part->theme : pptx::style::default_theme();
  model::ColorMap color_map = pptx::package::resolve_effective_color_map(records.slide, records.layout, records.master);
  if (!color_map.empty()) theme.colorMap = std::move(color_map);
  static const model::ThemeFormatScheme empty_scheme;
  const model::ThemeFormatScheme& scheme = theme_part ? theme_part->formatScheme : empty_scheme;

  BackgroundSource source;
  take_background(records.slide, source) || take_background(records.layout, source) ||
      take_background(records.master, source);
  std::optional<model::ShapeFill> fill;
  std::optional<model::PictureFill> picture = source.picture ? *source.picture : std::nullopt;
  if (source.reference && *source.reference) {
    const model::StyleReference& reference = **source.reference;
    fill = pptx::style::resolve_fill_reference(scheme, reference, &theme);
    if (!picture && theme_part && reference.index >= 1001) {
      const std::size_t at = reference.index - 1001;
      if (at < theme_part->backgroundPictures.size()) picture = theme_part->backgroundPictures[at];
    }
  } else if (source.fill) {
    fill = *source.fill;
  }

  DisplayList list;
  list.width = slide_extent_px(input.widthEmu);
  list.height = slide_extent_px(input.heightEmu);
  list.background = background_paint(fill, source, theme);

  LayoutContext context(store, package, theme, scheme);
  if (theme_part) context.theme_part_path = theme_part->partPath;
  context.master = records.master;
  context.layout = records.layout;
  context.slide = records.slide;
  context.slide_number = static_cast<std::int64_t>(input.index) + package.presentation.firstSlideNum;

  if (picture && picture->mediaPartPath) {
    const model::MediaPart* media = context.find_media_part(*picture->mediaPartPath);
    const float factor = tile_factor(media ? image_dpi(media->bytes) : std::nullopt);
    ImageItem image;
    image.name = "Background";
    image.w = list.width;
    image.h = list.height;
    image.asset_id = picture->mediaPartPath;
    image.crop = picture_crop(*picture);
    if (picture->tile)
      image.tile = ImageTile{static_cast<float>(picture->tile->scaleX) * factor,
                             static_cast<float>(picture->tile->scaleY) * factor};
    context.items.push_back(DisplayItem{std::move(image)});
  }

  auto inherited = [&](const std::vector<model::ShapeNode>& shapes, const char* kind,
                       const std::string& part_path) -> std::expected<void, text::LayoutError> {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (shapes[i].common().placeholder) continue;
      const std::string id = std::string(kind) + ":" + part_path + ":" + std::to_string(i);
      if (auto done = layout_inherited_shape_tree(context, shapes[i], id, PixelMapping{}); !done) return done;
    }
    return {};
  };
  if (!records.slide || records.slide->showMasterShapes) {
    if (records.master && (!records.layout || records.layout->showMasterShapes)) {
      if (auto done = inherited(records.master->shapes, "master", records.master->partPath); !done)
        return std::unexpected(std::move(done.error()));
    }
    if (records.layout) {
      if (auto done = inherited(records.layout->shapes, "layout", records.layout->partPath); !done)
        return std::unexpected(std::move(done.error()));
    }
  }
  for (const pptx::view::ShapeSnapshot& shape : input.slide.shapes) {
    if (auto done = layout_slide_shape_tree(context, shape, PixelMapping{}); !done)
      return std::unexpected(std::move(done.error()));
  }
  list.primitives = std::move(context.items);
  return list;
}

}  // namespace velmora::render

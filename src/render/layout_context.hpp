#pragma once
// The state of one slide layout, shared by every producer of display items:
// the items so far, the deck's package and fonts, the theme and colour map in
// force, the slide's records, the counters that bound the work, and the maps
// built on first use. It lives for one call of layout_slide.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pptx/model/package.hpp"
#include "render/display_list.hpp"
#include "render/layout_scratch.hpp"
#include "render/metafile/metafile.hpp"
#include "render/paragraph_lines.hpp"
#include "text/font_store.hpp"
#include "text/keyed_hash.hpp"
#include "text/layout_error.hpp"

namespace velmora::render {

namespace model = pptx::model;
using text::LayoutError;

// Nodes one slide may lay out (tree nodes, extra path items, table cells).
inline constexpr std::uint64_t kMaxShapes = 20'000;
// Primitives the charts of one slide may produce; past it they are dropped.
inline constexpr std::uint64_t kChartPrimitiveBudget = 100'000;
// Metafile elements the pictures of one slide may turn into items.
inline constexpr std::uint64_t kMetafileShapeBudget = 4'000;
// Metafile bytes one slide may play back.
inline constexpr std::uint64_t kMetafileByteBudget = 33'554'432;

// A played-back metafile, shared between the cache and the pictures drawing it.
using PlayedMetafile = std::shared_ptr<const std::vector<MetafileShape>>;

// The f32 nearest to 1/9525: EMU to pixels at 96 per inch.
inline constexpr float kPxPerEmu = 1.0f / 9525.0f;

// A stored pixel value: not finite becomes 0, the rest is clamped to ±1e12.
float sanitize_px(float v);
// The same, then made non-negative: widths and heights.
inline float sanitize_extent(float v) {
  const float s = sanitize_px(v);
  return s < 0 ? -s : s;
}
// EMU divided by 9525 in f32, sanitised: stroke widths, insets, table sizes.
float emu_to_px_divided(double emu);

// EMU to pixels within a shape tree: value × scale + offset.
struct PixelMapping {
  float offset_x = 0;
  float offset_y = 0;
  float scale_x = kPxPerEmu;
  float scale_y = kPxPerEmu;
};

struct LayoutContext {
  LayoutContext(const text::FontStore& store, const model::PptxPackage& package, const model::Theme& theme,
                const model::ThemeFormatScheme& format_scheme)
      : store(store), package(package), theme(theme), format_scheme(format_scheme) {}
  // The context keeps references: a theme or scheme must outlive it.
  template <class Scheme>
  LayoutContext(const text::FontStore&, const model::PptxPackage&, model::Theme&&, Scheme&&) = delete;
  LayoutContext(const text::FontStore&, const model::PptxPackage&, const model::Theme&,
                model::ThemeFormatScheme&&) = delete;

  std::vector<DisplayItem> items;  // painting order
  const text::FontStore& store;
  const model::PptxPackage& package;
  const model::Theme& theme;  // the colour context: theme colours, fonts, colour map in force
  const model::ThemeFormatScheme& format_scheme;
  std::optional<std::string> theme_part_path;  // absent for the built-in theme
  const model::SlideMaster* master = nullptr;
  const model::SlideLayout* layout = nullptr;
  const model::Slide* slide = nullptr;
  std::uint64_t shape_count = 0;
  std::uint64_t text_line_count = 0;
  std::uint64_t chart_primitive_budget = kChartPrimitiveBudget;
  std::int64_t slide_number = 0;
  // Metafiles tried on this slide by media key; a null entry is drawn as an
  // image. Each metafile is played back at most once per slide.
  std::unordered_map<std::string, PlayedMetafile, text::KeyedHash> metafile_cache;
  std::uint64_t metafile_shape_budget = kMetafileShapeBudget;
  std::uint64_t metafile_byte_budget = kMetafileByteBudget;
  // The diagram drawings whose shapes are being laid out, outermost first.
  std::vector<const model::DiagramDrawing*> diagram_path;
  // The room the slide's text layouts reuse, one after another.
  LayoutScratch text_scratch;

  // Counts one node; fails once the slide passes the shape limit.
  std::expected<void, LayoutError> count_shape();
  // Counts laid-out lines; fails once the slide passes the line limit.
  std::expected<void, LayoutError> count_text_lines(std::uint64_t lines);
  // The media part with exactly that part path (the first of equal paths).
  const model::MediaPart* find_media_part(std::string_view part_path);
  // The chart part read for that path under the slide's theme.
  const model::ChartPart* find_chart_part(std::string_view part_path);

 private:
  std::optional<std::unordered_map<std::string_view, const model::MediaPart*, text::KeyedHash>> media_map_;
  std::optional<std::unordered_map<std::string_view, const model::ChartPart*, text::KeyedHash>> chart_map_;
};

}  // namespace velmora::render

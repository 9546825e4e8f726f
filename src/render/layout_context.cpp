#include "render/layout_context.hpp"

#include <cmath>

namespace velmora::render {

float sanitize_px(float v) {
  if (!std::isfinite(v)) return 0;
  if (v > 1e12f) return 1e12f;
  if (v < -1e12f) return -1e12f;
  return v;
}

float emu_to_px_divided(double emu) { return sanitize_px(static_cast<float>(emu) / 9525.0f); }

std::expected<void, LayoutError> LayoutContext::count_shape() {
  if (++shape_count > kMaxShapes) return std::unexpected(LayoutError::limit("more than 20000 shapes"));
  return {};
}

std::expected<void, LayoutError> LayoutContext::count_text_lines(std::uint64_t lines) {
  text_line_count += lines;
  if (text_line_count > kMaxTextLines) return std::unexpected(LayoutError::limit("more than 100000 text lines"));
  return {};
}

const model::MediaPart* LayoutContext::find_media_part(std::string_view part_path) {
  if (!media_map_) {
    media_map_.emplace();
    for (const model::MediaPart& media : package.media) media_map_->emplace(media.partPath, &media);
  }
  const auto it = media_map_->find(part_path);
  return it == media_map_->end() ? nullptr : it->second;
}

const model::ChartPart* LayoutContext::find_chart_part(std::string_view part_path) {
  if (!chart_map_) {
    chart_map_.emplace();
    for (const model::ChartPart& chart : package.charts) {
      if (chart.themePartPath == theme_part_path) chart_map_->emplace(chart.partPath, &chart);
    }
  }
  const auto it = chart_map_->find(part_path);
  return it == chart_map_->end() ? nullptr : it->second;
}

}  // namespace velmora::render

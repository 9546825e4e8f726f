#include "drawingml/chart/text_style.hpp"

#include <algorithm>
#include <cmath>

#include "json/hex.hpp"
#include "pptx/content/chart_part.hpp"

namespace velmora::drawingml::chart {

ChartTextStyle resolve_chart_text_style(const ChartLayoutText& text, std::uint16_t default_weight,
                                        double default_size) {
  ChartTextStyle style;
  style.family = text.font && !text.font->empty() ? std::string(*text.font) : "Calibri, sans-serif";
  if (text.size && *text.size > 0 && std::isfinite(*text.size))
    style.size = std::clamp(*text.size * 4 / 3, 1.0, 400.0);
  else
    style.size = default_size;
  style.spacing = text.spacing && std::isfinite(*text.spacing) ? std::clamp(*text.spacing * 4 / 3, -400.0, 400.0) : 0;
  style.weight = text.bold ? (*text.bold ? 700 : 400) : default_weight;
  style.italic = text.italic == true;
  style.color = text.color && !text.color->empty() ? normalize_chart_color(*text.color) : "#222222";
  return style;
}

ChartTextStyle resolve_chart_axis_text_style(const ChartLayoutText& chart_text, const ChartLayoutAxis* axis) {
  ChartLayoutText t = chart_text;
  if (axis) {
    const ChartLayoutText& a = axis->text;
    if (a.font) t.font = a.font;
    if (a.size) t.size = a.size;
    if (a.spacing) t.spacing = a.spacing;
    if (a.color) t.color = a.color;
    if (a.bold) t.bold = a.bold;
    if (a.italic) t.italic = a.italic;
  }
  return resolve_chart_text_style(t, 400, 10);
}

std::string normalize_chart_color(std::string_view color) {
  if (!color.empty() && color.front() == '#') return std::string(color);
  std::string normalized;
  normalized.reserve(color.size() + 1);
  normalized += '#';
  normalized += color;
  return normalized;
}

std::string series_color_or_palette(std::string_view color, std::size_t palette_index) {
  if (!color.empty()) return normalize_chart_color(color);
  return std::string(pptx::content::chart_palette_color(palette_index));
}

std::string chart_point_color(const ChartSeriesSlot& slot, std::size_t category, std::size_t palette_index) {
  if (auto record = chart_point_record(slot, category)) {
    const std::string_view own = slot.series->points[*record].color;
    if (!own.empty()) return normalize_chart_color(own);
  }
  return series_color_or_palette(slot.series->color, palette_index);
}

std::string chart_point_marker_color(const ChartSeriesSlot& slot, std::size_t category, std::size_t palette_index) {
  const auto record = chart_point_record(slot, category);
  const bool point_colour = record && !slot.series->points[*record].color.empty();
  const auto& marker = slot.series->marker;
  if (!point_colour && marker && marker->color && !marker->color->empty()) return normalize_chart_color(*marker->color);
  return chart_point_color(slot, category, palette_index);
}

std::optional<ChartRgb> parse_chart_hex_rgb(std::string_view text) {
  const auto rgb = json::read_hex_color(text);
  if (!rgb) return std::nullopt;
  return ChartRgb{rgb->red, rgb->green, rgb->blue};
}

std::optional<ChartRgba> next_chart_hex_rgba(std::span<const std::string>& colors, bool& error) {
  if (colors.empty()) return std::nullopt;
  const auto rgba = json::read_hex_color(colors.front(), {.alpha = true});
  colors = colors.subspan(1);
  if (rgba) return ChartRgba{rgba->red, rgba->green, rgba->blue, rgba->alpha};
  error = true;
  return std::nullopt;
}

std::uint8_t average_chart_color_channel(std::span<const ChartRgba> colors, std::size_t channel) {
  std::uint64_t sum = 0;
  for (const ChartRgba& c : colors) sum += c[channel];
  return static_cast<std::uint8_t>(sum / colors.size());
}

}  // namespace velmora::drawingml::chart

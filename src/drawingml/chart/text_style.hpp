#pragma once
// Chart text styles and colours: the layered optional text properties become
// a concrete style with fixed defaults and clamps; colour texts get their
// "#"; series and points without a colour take the eight-colour palette;
// hexadecimal colours parse for averaging. Points become pixels by 4/3.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "drawingml/chart/series_slots.hpp"

namespace velmora::drawingml::chart {

struct ChartTextStyle {
  std::string family;  // a CSS font family list
  double size = 10;    // pixels
  double spacing = 0;  // pixels
  std::uint16_t weight = 400;
  bool italic = false;
  std::string color;  // begins with "#"
};

ChartTextStyle resolve_chart_text_style(const ChartLayoutText& text, std::uint16_t default_weight, double default_size);
ChartTextStyle resolve_chart_axis_text_style(const ChartLayoutText& chart_text, const ChartLayoutAxis* axis);

std::string normalize_chart_color(std::string_view color);
std::string series_color_or_palette(std::string_view color, std::size_t palette_index);
std::string chart_point_color(const ChartSeriesSlot& slot, std::size_t category, std::size_t palette_index);
// The fill of a point's marker: the point's own colour, else the marker's own
// fill, else the series colour or the palette's.
std::string chart_point_marker_color(const ChartSeriesSlot& slot, std::size_t category, std::size_t palette_index);

struct ChartRgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const ChartRgb&) const = default;
};
std::optional<ChartRgb> parse_chart_hex_rgb(std::string_view text);

using ChartRgba = std::array<std::uint8_t, 4>;
// Walks `colors`: the next RGBA colour ("#RRGGBB" or "#RRGGBBAA"), or nothing
// at the end or when a text does not parse (which sets `error`).
std::optional<ChartRgba> next_chart_hex_rgba(std::span<const std::string>& colors, bool& error);
// The integer mean of one channel (0..3) over a non-empty list.
std::uint8_t average_chart_color_channel(std::span<const ChartRgba> colors, std::size_t channel);

}  // namespace velmora::drawingml::chart

#pragma once
// Advance widths and vertical metrics of well-known families, so that text
// asking for one of them measures the same whichever registered face draws
// it. All values are in 1/1000 em.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::text {

struct ExtraWidth {
  std::uint16_t code_point;
  std::uint16_t width;
};

struct FontWidthMetrics {
  // The characters outside printable ASCII (U+00A0 to U+00FF and the other
  // Windows-1252 characters) that the family has, sorted by code point.
  std::span<const ExtraWidth> extra_widths;
  std::int32_t ascent;   // above the baseline
  std::int32_t descent;  // negative below the baseline
  std::int32_t line_gap;
  std::array<std::uint16_t, 95> ascii_widths;  // U+0020 to U+007E

  // The width of one character; nothing when the row has none for it.
  std::optional<std::uint16_t> width_of(char32_t c) const;
};

struct FontWidthRow {
  std::string_view family;  // normalized: trimmed and lower-cased
  std::uint8_t bold;
  std::uint8_t italic;
  const FontWidthMetrics* metrics;
};

// The rows in table order: families in alphabetical order, each in the styles
// regular, bold, italic, bold italic.
std::span<const FontWidthRow> font_width_table();

// The first row for the family and style, or null.
const FontWidthMetrics* find_font_width_row(std::string_view normalized_family, bool bold, bool italic);

}  // namespace velmora::text

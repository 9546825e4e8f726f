// Feeds arbitrary bytes to font registration and, when a face registers,
// measures and shapes text with it: no font may crash or hang the engine.
// The input is a 2-byte big-endian text length, that many bytes of UTF-8
// text, then the font.
#include "text/font_store.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/shaping.hpp"

using namespace velmora::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t text_length = std::min<std::size_t>((std::size_t{data[0]} << 8) | data[1], size - 2);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), text_length);
  const std::span<const std::uint8_t> font(data + 2 + text_length, size - 2 - text_length);

  FontStore store;
  auto id = store.register_font("Fuzz", font, false, false);
  if (!id) {
    (void)id.error().display();
    return 0;
  }
  const FontFace& face = *store.face(*id);
  for (float size_px : {0.0f, 16.0f, 5000.0f}) (void)compute_line_metrics(face, size_px);
  for (std::uint32_t code_point : {0x20u, 0x41u, 0xE9u, 0x627u, 0x3042u, 0xF041u, 0x1F600u}) {
    auto info = store.glyph_metrics(*id, code_point);
    if (!info) __builtin_trap();
  }
  if (const FontWidthMetrics* row = find_font_width_row("helvetica", false, false)) {
    (void)compute_metric_overrides(store, *id, *row);
  }

  const std::string_view samples[] = {text, "Hello, world", "q\u0301\u0633\u0644\u0627\u0645 \u3042\U0001F600"};
  const OpenTypeFeature no_ligatures[] = {{{'l', 'i', 'g', 'a'}, 0}, {{'c', 'l', 'i', 'g'}, 0}};
  for (std::string_view sample : samples) {
    auto plain = shape_text_run(store, *id, sample, {}, 12);
    auto again = shape_text_run(store, *id, sample, {}, 12);
    if (plain.has_value() != again.has_value()) __builtin_trap();
    if (plain && *plain != *again) __builtin_trap();
    (void)shape_text_run(store, *id, sample, no_ligatures, 16);
  }

  ResolvedRunStyle style;
  style.face = *store.find_family("fuzz", false, false);
  style.size = 12;
  style.line_size = 12;
  style.letter_spacing = -2;
  const BreakTable breaks{{text.size(), true}};
  ShapedClusters clusters;
  if (shape_run_glyphs({store, text, style, 0, text, breaks, 0, 0, 0, 1}, clusters)) {
    for (const ShapedCluster& c : clusters.clusters) {
      if (c.end < c.start || !(c.width >= 0 || c.width != c.width)) __builtin_trap();
    }
  }
  return 0;
}

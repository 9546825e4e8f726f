#include "render/chart/text_measurer.hpp"

#include <algorithm>
#include <cmath>

#include "json/utf8.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "text/run_style.hpp"
#include "text/shaping.hpp"

namespace velmora::render {

namespace {

constexpr double kMaxCoordinate = 1e12;

double clamp_coordinate(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxCoordinate, kMaxCoordinate) : 0; }

struct Placed {
  std::vector<text::ShapedGlyph> glyphs;
  std::vector<float> pens;
  std::size_t start = 0, end = 0;
  float pen_start = 0, pen_end = 0;
};

// A label shaped along one line: its face and metrics, its pieces by face
// coverage with each glyph's pen position, and its total advance.
struct ShapedLabel {
  text::RegisteredFace face;
  bool bold = false;
  float size = 0;
  float spacing = 0;
  text::LineMetrics metrics;
  std::vector<Placed> segments;
  float total = 0;
};

std::expected<ShapedLabel, text::LayoutError> shape_label(const ChartTextMeasurer& measurer,
                                                          const ChartTextRequest& request) {
  const bool bold = request.weight >= 600;
  std::string family(request.family);
  if (family.starts_with('+')) family = std::string(pptx::style::resolve_theme_font_ref(&measurer.theme, family));
  const auto face = text::select_run_face(measurer.store, family, bold, request.italic);
  if (!face) return std::unexpected(face.error());

  auto size = static_cast<float>(request.size);
  size = std::isfinite(size) ? std::clamp(size, -1e12f, 1e12f) : 0;
  size = std::clamp(size, 1.0f, 4096.0f);
  auto spacing = static_cast<float>(request.spacing);
  spacing = std::isfinite(spacing) ? std::clamp(spacing, -1e12f, 1e12f) : 0;

  const text::FontFace* font = measurer.store.face(face->font_id);
  if (!font) return std::unexpected(text::LayoutError::font("unknown FontId for this FontStore"));
  const text::LineMetrics metrics = text::compute_line_metrics(*font, size);

  static constexpr std::array<text::OpenTypeFeature, 2> kNoLigatures{
      {{{'l', 'i', 'g', 'a'}, 0}, {{'c', 'l', 'i', 'g'}, 0}}};
  const std::span<const text::OpenTypeFeature> features =
      spacing != 0 ? std::span<const text::OpenTypeFeature>(kNoLigatures) : std::span<const text::OpenTypeFeature>();

  std::vector<Placed> segments;
  const auto pieces = text::split_run_by_coverage(measurer.store, *face, request.text, bold, request.italic);
  float pen = 0, cluster_advance = 0;
  std::optional<std::uint32_t> previous_cluster;
  for (std::size_t s = 0; s < pieces.size(); ++s) {
    Placed placed;
    placed.start = pieces[s].start;
    placed.end = s + 1 < pieces.size() ? pieces[s + 1].start : request.text.size();
    const text::FontId id = pieces[s].substitute ? pieces[s].substitute->font_id : face->font_id;
    auto shaped = text::shape_text_run(measurer.store, id, request.text.substr(placed.start, placed.end - placed.start),
                                       features, size);
    if (!shaped) return std::unexpected(text::LayoutError::font(shaped.error().display()));
    placed.pen_start = pen;
    placed.pens.reserve(shaped->size());
    for (const text::ShapedGlyph& g : *shaped) {
      const std::uint32_t cluster = static_cast<std::uint32_t>(placed.start) + g.cluster;
      if (previous_cluster && cluster != *previous_cluster) {
        pen += std::max(spacing, -cluster_advance);
        cluster_advance = 0;
      }
      previous_cluster = cluster;
      placed.pens.push_back(pen);
      pen += g.x_advance;
      cluster_advance += g.x_advance;
    }
    placed.pen_end = pen;
    placed.glyphs = std::move(*shaped);
    segments.push_back(std::move(placed));
  }
  return ShapedLabel{*face, bold, size, spacing, metrics, std::move(segments), pen};
}

}  // namespace

std::expected<float, text::LayoutError> measure_chart_text_width(const ChartTextMeasurer& measurer,
                                                                 const ChartTextRequest& request) {
  auto shaped = shape_label(measurer, request);
  if (!shaped) return std::unexpected(std::move(shaped.error()));
  return std::max(0.0f, shaped->total);
}

std::expected<TextBoxItem, text::LayoutError> measure_chart_text(const ChartTextMeasurer& measurer,
                                                                 const ChartTextRequest& request) {
  auto shaped = shape_label(measurer, request);
  if (!shaped) return std::unexpected(std::move(shaped.error()));
  const text::RegisteredFace* face = &shaped->face;
  const bool bold = shaped->bold;
  const float size = shaped->size;
  const float spacing = shaped->spacing;
  const text::LineMetrics& metrics = shaped->metrics;
  const std::vector<Placed>& segments = shaped->segments;
  const float total = shaped->total;
  const double left = clamp_coordinate(request.x);
  const double baseline = clamp_coordinate(request.y);
  const double line_x = request.centred ? left + std::max(0.0, (request.width - static_cast<double>(total)) / 2) : left;

  text::TextLine line;
  line.x = static_cast<float>(line_x);
  line.y = static_cast<float>(baseline - metrics.ascent);
  line.width = std::max(0.0f, total);
  line.height = metrics.ascent + metrics.descent + metrics.line_gap;
  line.baseline = static_cast<float>(baseline);
  // UTF-16 offsets of the text's bytes, counted along the glyphs rather than
  // from the start for each.
  json::Utf16Offsets units(request.text);
  line.end = json::utf16_length(request.text);
  for (const Placed& placed : segments) {
    text::GlyphRun run;
    run.text = std::string(request.text.substr(placed.start, placed.end - placed.start));
    run.start = units.at(placed.start);
    run.end = units.at(placed.end);
    run.x = static_cast<float>(line_x + placed.pen_start);
    run.width = std::max(0.0f, placed.pen_end - placed.pen_start);
    run.font_id = face->font_id;
    run.font_family = face->family;
    run.font_size_px = size;
    run.bold = bold;
    run.italic = request.italic;
    run.color = std::string(request.color);
    run.letter_spacing_px = spacing;
    run.glyphs.reserve(placed.glyphs.size());
    for (std::size_t i = 0; i < placed.glyphs.size(); ++i) {
      const text::ShapedGlyph& g = placed.glyphs[i];
      run.glyphs.push_back({g.glyph_id, units.at(placed.start + g.cluster), static_cast<float>(line_x + placed.pens[i]),
                            g.x_advance, g.x_offset, static_cast<float>(baseline + g.y_offset)});
    }
    line.runs.push_back(std::move(run));
  }

  TextBoxItem item;
  item.object_id = request.object_id;
  item.shape_id = measurer.shape_id;
  item.x = static_cast<float>(left);
  item.y = line.y;
  item.w = static_cast<float>(std::max(request.width, line_x - left + total));
  item.h = line.height;
  item.anchor = TextAnchor::top;
  item.transform.rotation_deg = static_cast<float>(clamp_coordinate(request.rotation));
  DisplayParagraph paragraph;
  paragraph.align = request.centred ? TextAlign::center : TextAlign::left;
  paragraph.runs.push_back({std::string(request.text), face->family, std::string(request.color), size * 72 / 96, bold,
                            request.italic, false});
  item.paragraphs.push_back(std::move(paragraph));
  item.lines.push_back(std::move(line));
  return item;
}

}  // namespace velmora::render

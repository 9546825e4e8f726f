#include "render/line_breaking.hpp"

#include <algorithm>
#include <cmath>

#include "text/line_break.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::render {
namespace {

// The most paragraph bytes whose break table a thread keeps between calls.
constexpr std::size_t kKeptBreakBytes = 65'536;

}  // namespace

std::expected<text::ShapedClusters, LayoutError> break_lines(const text::FontStore& store,
                                                             std::span<const LayoutRun> runs, float font_scale) {
  text::ShapedClusters out;
  if (auto broken = break_lines_into(store, runs, font_scale, out); !broken) {
    return std::unexpected(std::move(broken.error()));
  }
  return out;
}

std::expected<void, LayoutError> break_lines_into(const text::FontStore& store, std::span<const LayoutRun> runs,
                                                  float font_scale, text::ShapedClusters& out) {
  out.clusters.clear();
  out.glyphs.clear();
  // The table and the joined texts are kept by the thread from paragraph to
  // paragraph while they are small, and given back after a large one.
  thread_local text::BreakTable breaks;
  thread_local std::string joined;
  struct Release {
    ~Release() {
      if (breaks.capacity() > kKeptBreakBytes) breaks.release();
      if (joined.capacity() > kKeptBreakBytes) std::string().swap(joined);
    }
  } release;
  // The runs' texts as one, copied only when there are several.
  std::string_view paragraph;
  if (runs.size() == 1) {
    paragraph = runs.front().text;
  } else {
    std::size_t bytes = 0;
    for (const LayoutRun& run : runs) bytes += run.text.size();
    joined.clear();
    joined.reserve(bytes);
    for (const LayoutRun& run : runs) joined += run.text;
    paragraph = joined;
  }
  text::find_line_breaks(paragraph, breaks);
  const bool classify_directions = text::may_hold_right_to_left(paragraph);

  std::size_t paragraph_offset = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const LayoutRun& run = runs[r];
    const std::string_view run_text = run.text;
    // Each piece is shaped as a text of its own, its UTF-16 start counted on
    // from the previous piece, so the walk stays linear in the run.
    std::size_t piece_start = 0;
    std::uint32_t piece_units = 0;
    std::uint32_t units = 0;
    const auto shape_piece = [&](std::size_t end) -> std::expected<void, LayoutError> {
      if (end == piece_start) return {};
      const std::string_view piece = run_text.substr(piece_start, end - piece_start);
      const text::ShapingSegment segment{store,
                                         piece,
                                         run.style,
                                         run.start + piece_units,
                                         piece,
                                         breaks,
                                         r,
                                         0,
                                         paragraph_offset + piece_start,
                                         font_scale,
                                         classify_directions};
      return text::shape_run_glyphs(segment, out);
    };
    // Tabs and line feeds are single bytes that no longer character holds;
    // a run without them is one piece.
    const bool has_controls =
        run_text.find('\t') != std::string_view::npos || run_text.find('\n') != std::string_view::npos;
    for (std::size_t i = 0; has_controls && i < run_text.size();) {
      const std::size_t at = i;
      const char32_t c = text::next_code_point(run_text, i);
      if (c == U'\t' || c == U'\n') {
        if (auto shaped = shape_piece(at); !shaped) return std::unexpected(std::move(shaped.error()));
        text::ShapedCluster control;
        control.text = c == U'\t' ? std::string_view("\t") : std::string_view("\n");
        control.style = &run.style;
        control.run_index = static_cast<std::uint32_t>(r);
        control.first_glyph = static_cast<std::uint32_t>(out.glyphs.size());
        control.start = run.start + units;
        control.end = control.start + 1;
        control.break_after = true;
        control.mandatory = c == U'\n';
        control.tab = c == U'\t';
        out.clusters.push_back(control);
        piece_start = i;
        piece_units = units + 1;
      }
      units += c > 0xFFFF ? 2 : 1;
    }
    if (auto shaped = shape_piece(run_text.size()); !shaped) return std::unexpected(std::move(shaped.error()));
    paragraph_offset += run_text.size();
  }
  return {};
}

std::vector<LineRange> fit_lines(std::span<text::ShapedCluster> clusters, const LineFit& fit) {
  std::vector<LineRange> lines;
  const std::size_t count = clusters.size();
  std::size_t s = 0;
  while (s < count && lines.size() <= fit.max_lines) {
    const float offset = lines.empty() ? fit.first_line_offset : 0.0f;
    float line_width = fit.line_limit - offset;
    if (!(line_width > 1)) line_width = 1;
    float x = 0;
    std::size_t remembered = 0;
    bool seen_break = false;
    std::size_t end = count;
    for (std::size_t i = s; i < count;) {
      text::ShapedCluster& c = clusters[i];
      if (c.tab) {
        const float pos = offset + fit.left_margin + x;
        float width = 0;
        if (std::isfinite(pos)) {
          float target = 0;
          const auto next = std::upper_bound(fit.tab_stops.begin(), fit.tab_stops.end(), pos + 0.01f);
          if (next != fit.tab_stops.end()) {
            target = *next;
          } else {
            target = (std::floor(pos / fit.default_tab_size) + 1) * fit.default_tab_size;
            if (!std::isfinite(target)) target = pos + fit.default_tab_size;
          }
          float remaining = line_width - x;
          if (!std::isfinite(remaining)) remaining = 0;
          width = std::min(std::max(0.0f, target - pos), std::max(0.0f, remaining));
        }
        c.width = width;
      } else if (i > s && x + c.width - c.spacing > line_width && c.text != "\n" &&
                 text::has_visible_character(c.text)) {
        end = seen_break && remembered > s ? remembered : i;
        break;
      }
      x += c.width;
      ++i;
      if (c.break_after) {
        seen_break = true;
        remembered = i;
      }
      if (c.mandatory) {
        end = i;
        break;
      }
    }
    end = std::max(end, s + 1);
    lines.push_back({s, end});
    s = end;
  }
  // Text after a closing line feed gets its own empty line.
  if (!lines.empty() && lines.back().end == count && count > 0 && clusters[count - 1].text == "\n" &&
      lines.back().end - lines.back().first >= 2) {
    --lines.back().end;
    lines.push_back({count - 1, count});
  }
  return lines;
}

std::vector<LineRange> word_art_lines(std::span<const text::ShapedCluster> clusters, std::size_t max_lines) {
  std::vector<LineRange> lines;
  for (std::size_t i = 0; i < clusters.size() && lines.size() <= max_lines; ++i) {
    if (clusters[i].glyph_count > 0) lines.push_back({i, i + 1});
  }
  return lines;
}

}  // namespace velmora::render

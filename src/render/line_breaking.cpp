#include "render/line_breaking.hpp"

#include <algorithm>
#include <cmath>

#include "text/line_break.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::render {
namespace {

// Hands the pieces of run `r`, in text order, to `visit`, up to its first
// error. Each text piece's UTF-16 start is counted on from the one before,
// so the walk stays linear in the run.
template <typename Visit>
std::expected<void, LayoutError> visit_pieces(std::string_view run_text, std::size_t r, std::size_t run_offset,
                                              Visit&& visit) {
  std::size_t piece_start = 0;
  std::uint32_t piece_units = 0;
  std::uint32_t units = 0;
  const auto text_piece = [&](std::size_t end) -> std::expected<void, LayoutError> {
    if (end == piece_start) return {};
    return visit(RunPiece{r, piece_start, end, run_offset + piece_start, piece_units, 0});
  };
  // Tabs and line feeds are single bytes that no longer character holds;
  // a run without them is one piece.
  const bool has_controls =
      run_text.find('\t') != std::string_view::npos || run_text.find('\n') != std::string_view::npos;
  for (std::size_t i = 0; has_controls && i < run_text.size();) {
    const std::size_t at = i;
    const char32_t c = text::next_code_point(run_text, i);
    if (c == U'\t' || c == U'\n') {
      if (auto visited = text_piece(at); !visited) return visited;
      if (auto visited = visit(RunPiece{r, at, i, run_offset + at, units, c}); !visited) return visited;
      piece_start = i;
      piece_units = units + 1;
    }
    units += c > 0xFFFF ? 2 : 1;
  }
  return text_piece(run_text.size());
}

// The cluster of a tab or line feed: no glyphs, a break after it.
text::ShapedCluster control_cluster(const RunPiece& piece, const LayoutRun& run, const text::ResolvedRunStyle& style,
                                    std::size_t first_glyph) {
  text::ShapedCluster control;
  control.text = piece.control == U'\t' ? std::string_view("\t") : std::string_view("\n");
  control.style = &style;
  control.run_index = static_cast<std::uint32_t>(piece.run);
  control.first_glyph = static_cast<std::uint32_t>(first_glyph);
  control.start = run.start + piece.units;
  control.end = control.start + 1;
  control.break_after = true;
  control.mandatory = piece.control == U'\n';
  control.tab = piece.control == U'\t';
  return control;
}

}  // namespace

std::expected<text::ShapedClusters, LayoutError> break_lines(const text::FontStore& store,
                                                             std::span<const text::ResolvedRunStyle> styles,
                                                             std::span<const LayoutRun> runs, float font_scale) {
  text::ShapedClusters out;
  BreakScratch scratch;
  if (auto broken = break_lines_into(store, styles, runs, font_scale, scratch, out); !broken) {
    return std::unexpected(std::move(broken.error()));
  }
  return out;
}

std::expected<void, LayoutError> break_lines_into(const text::FontStore& store,
                                                  std::span<const text::ResolvedRunStyle> styles,
                                                  std::span<const LayoutRun> runs, float font_scale,
                                                  BreakScratch& scratch, text::ShapedClusters& out,
                                                  text::ClusterSink* sink) {
  out.clusters.clear();
  out.glyphs.clear();
  out.stretches.clear();
  text::BreakTable& breaks = scratch.breaks;
  std::string& joined = scratch.joined;
  std::vector<RunPiece>& pieces = scratch.pieces;
  text::GlyphList& piece_glyphs = scratch.piece_glyphs;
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

  const auto segment_of = [&](const RunPiece& piece) {
    const LayoutRun& run = runs[piece.run];
    const std::string_view text = std::string_view(run.text).substr(piece.start, piece.end - piece.start);
    return text::ShapingSegment{store,
                                text,
                                styles[run.style],
                                run.start + piece.units,
                                text,
                                breaks,
                                piece.run,
                                0,
                                piece.paragraph_offset,
                                font_scale,
                                classify_directions,
                                sink,
                                &scratch.shaping};
  };
  const auto for_each_piece = [&](auto&& visit) -> std::expected<void, LayoutError> {
    std::size_t run_offset = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (auto visited = visit_pieces(runs[r].text, r, run_offset, visit); !visited) return visited;
      run_offset += runs[r].text.size();
    }
    return {};
  };

  if (sink != nullptr) {
    // Each piece is cut as it is shaped, and its clusters offered.
    return for_each_piece([&](const RunPiece& piece) -> std::expected<void, LayoutError> {
      if (piece.control == 0) return text::shape_run_glyphs(segment_of(piece), out);
      const LayoutRun& run = runs[piece.run];
      out.clusters.push_back(control_cluster(piece, run, styles[run.style], out.glyphs.size()));
      return sink->take(out);
    });
  }

  // Every piece is shaped first, then all are cut: the shaper's calls for
  // the paragraph follow one another.
  pieces.clear();
  piece_glyphs.clear();
  if (auto shaped = for_each_piece([&](const RunPiece& piece) -> std::expected<void, LayoutError> {
        RunPiece& kept = pieces.emplace_back(piece);
        if (piece.control != 0) return {};
        auto count = text::shape_segment_glyphs(segment_of(piece), piece_glyphs);
        if (!count) return std::unexpected(std::move(count.error()));
        kept.glyphs = *count;
        return {};
      });
      !shaped) {
    return shaped;
  }
  const std::span<const text::ShapedGlyph> glyphs(piece_glyphs);
  std::size_t first_glyph = 0;
  for (const RunPiece& piece : pieces) {
    if (piece.control == 0) {
      text::cut_segment_glyphs(segment_of(piece), glyphs.subspan(first_glyph, piece.glyphs), out);
      first_glyph += piece.glyphs;
    } else {
      const LayoutRun& run = runs[piece.run];
      out.clusters.push_back(control_cluster(piece, run, styles[run.style], out.glyphs.size()));
    }
  }
  return {};
}

std::optional<std::size_t> LineFitter::next_line(std::span<text::ShapedCluster> clusters, bool more) {
  const std::size_t count = clusters.size();
  if (!open_) {
    open_ = true;
    next_ = start_;
    offset_ = lines_ == 0 ? fit_.first_line_offset : 0.0f;
    width_ = fit_.line_limit - offset_;
    if (!(width_ > 1)) width_ = 1;
    x_ = 0;
    remembered_ = 0;
    seen_break_ = false;
  }
  // The scan in locals, which the tab widths written below cannot alias;
  // stored back when the clusters run out.
  const std::size_t start = start_;
  const float line_width = width_;
  std::size_t i = next_;
  float x = x_;
  std::size_t remembered = remembered_;
  bool seen_break = seen_break_;
  while (i < count) {
    text::ShapedCluster& c = clusters[i];
    if (c.tab) {
      c.width = tab_width(x);
    } else if (i > start && x + c.width - c.spacing > line_width && c.text != "\n" &&
               text::has_visible_character(c.text)) {
      return finish(seen_break && remembered > start ? remembered : i);
    }
    x += c.width;
    ++i;
    if (c.break_after) {
      seen_break = true;
      remembered = i;
    }
    if (c.mandatory) return finish(i);
  }
  if (more) {
    next_ = i;
    x_ = x;
    remembered_ = remembered;
    seen_break_ = seen_break;
    return std::nullopt;
  }
  return finish(count);
}

float LineFitter::tab_width(float x) const {
  const float pos = offset_ + fit_.left_margin + x;
  if (!std::isfinite(pos)) return 0;
  float target = 0;
  const auto stop = std::upper_bound(fit_.tab_stops.begin(), fit_.tab_stops.end(), pos + 0.01f);
  if (stop != fit_.tab_stops.end()) {
    target = *stop;
  } else {
    target = (std::floor(pos / fit_.default_tab_size) + 1) * fit_.default_tab_size;
    if (!std::isfinite(target)) target = pos + fit_.default_tab_size;
  }
  float remaining = width_ - x;
  if (!std::isfinite(remaining)) remaining = 0;
  return std::min(std::max(0.0f, target - pos), std::max(0.0f, remaining));
}

std::size_t LineFitter::finish(std::size_t end) {
  end = std::max(end, start_ + 1);
  start_ = end;
  open_ = false;
  ++lines_;
  return end;
}

void LineFitter::drop_front(std::size_t n) {
  start_ -= n;
  if (!open_) return;
  next_ -= n;
  // An opportunity counts only once seen, and then lies after the line's
  // start.
  if (seen_break_) remembered_ -= n;
}

bool splits_closing_line_feed(std::span<const text::ShapedCluster> clusters, const LineRange& last) {
  const std::size_t count = clusters.size();
  return last.end == count && count > 0 && clusters[count - 1].text == "\n" && last.end - last.first >= 2;
}

std::vector<LineRange> fit_lines(std::span<text::ShapedCluster> clusters, const LineFit& fit) {
  std::vector<LineRange> lines;
  LineFitter fitter(fit);
  while (fitter.line_start() < clusters.size() && lines.size() <= fit.max_lines) {
    const std::size_t first = fitter.line_start();
    lines.push_back({first, *fitter.next_line(clusters, false)});
  }
  // Text after a closing line feed gets its own empty line.
  if (!lines.empty() && splits_closing_line_feed(clusters, lines.back())) {
    --lines.back().end;
    lines.push_back({clusters.size() - 1, clusters.size()});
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

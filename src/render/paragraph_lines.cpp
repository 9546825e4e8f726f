#include "render/paragraph_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <variant>

#include "render/bidi_mirroring.hpp"
#include "render/glyph_runs.hpp"
#include "render/layout_scratch.hpp"
#include "render/line_breaking.hpp"
#include "render/line_heights.hpp"
#include "render/paragraph_cache_key.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::render {
namespace {

using text::GlyphRun;
using text::LineMetrics;
using text::ResolvedRunStyle;
using text::ShapedCluster;
using text::ShapedClusters;
using text::TextLine;

LayoutError line_limit_error() {
  return LayoutError::limit("more than " + std::to_string(kMaxTextLines) + " text lines");
}

// What build_line keeps from line to line of one layout: room for the
// clusters' effective widths and for the caret stops of a line, and the
// height of the last line set in a single style, which every later line of
// the paragraph in that style shares (it depends on nothing else in the
// layout); and the caller's room for run spans and mirroring.
struct LineScratch {
  explicit LineScratch(LayoutScratch& kept) : kept(kept) {}

  LayoutScratch& kept;
  std::vector<float> widths;
  std::vector<text::CaretStop, text::UnfilledAllocator<text::CaretStop>> stops;
  const LayoutParagraph* paragraph = nullptr;
  const ResolvedRunStyle* style = nullptr;
  LineHeight height;
};

struct LineWidths {
  float sum = 0;
  bool one_style = true;
};

// Writes the widths of a line's clusters, those after the first `visible`
// as 0, and returns their sum (the zeros change no sum that starts at +0)
// and whether one style sets them all. Out of line, so that the sum stays
// in a register while it is taken.
[[gnu::noinline]] LineWidths write_widths(std::span<const ShapedCluster> clusters, std::size_t visible, float* widths) {
  const ResolvedRunStyle* const style = clusters.front().style;
  bool one_style = true;
  float sum = 0;
  for (std::size_t i = 0; i < visible; ++i) {
    one_style &= clusters[i].style == style;
    widths[i] = clusters[i].width;
    sum += clusters[i].width;
  }
  for (std::size_t i = visible; i < clusters.size(); ++i) {
    one_style &= clusters[i].style == style;
    widths[i] = 0.0f;
  }
  return {sum, one_style};
}

// Lays out the clusters [first, end) of a paragraph as one line at y, into
// `line`, which is empty.
std::expected<void, LayoutError> build_line(const text::FontStore& store, const LayoutParagraph& p,
                                            const ParagraphFrame& frame, const ShapedClusters& shaped,
                                            std::size_t first, std::size_t end, bool first_line, bool stretchable,
                                            float y, LineScratch& scratch, TextLine& line) {
  const std::span<const ShapedCluster> clusters(shaped.clusters.data() + first, end - first);

  // Trailing white space counts with width 0.
  std::size_t visible = 0;
  for (std::size_t i = clusters.size(); i > 0; --i) {
    if (text::has_visible_character(clusters[i - 1].text)) {
      visible = i;
      break;
    }
  }
  const float trailing_spacing = visible > 0 ? clusters[visible - 1].spacing : 0.0f;
  std::vector<float>& widths = scratch.widths;
  widths.resize(clusters.size());
  const ResolvedRunStyle* const style = clusters.front().style;
  const LineWidths written = write_widths(clusters, visible, widths.data());
  const bool one_style = written.one_style;
  float width = written.sum;

  if (!one_style || scratch.style != style || scratch.paragraph != &p) {
    auto height = line_height(store, p, frame, clusters);
    if (!height) return std::unexpected(std::move(height.error()));
    scratch.height = *height;
    scratch.paragraph = one_style ? &p : nullptr;
    scratch.style = one_style ? style : nullptr;
  }
  const LineMetrics& m = scratch.height.metrics;
  const float extra_above = scratch.height.extra_above;
  const float extra_below = scratch.height.extra_below;

  line.y = y;
  line.baseline = y + m.ascent + extra_above;
  line.height = m.ascent + extra_above + m.descent + extra_below + m.line_gap;
  line.start = clusters.front().start;
  line.end = clusters.back().end;

  const float offset = first_line ? frame.first_line_offset : 0.0f;
  const float line_space = frame.available - offset;
  if (stretchable && p.justify && !clusters.back().mandatory && visible >= 2) {
    float sum = 0;
    std::size_t openings = 0;
    for (std::size_t i = 0; i < visible; ++i) {
      sum += i + 1 == visible ? clusters[i].width - trailing_spacing : clusters[i].width;
      if (i + 1 < visible && clusters[i].break_after) ++openings;
    }
    const float extra = line_space - sum;
    if (std::isfinite(extra) && extra > 0 && openings > 0) {
      const float share = extra / static_cast<float>(openings);
      for (std::size_t i = 0; i + 1 < visible; ++i) {
        if (clusters[i].break_after) widths[i] += share;
      }
      width = 0;
      for (float w : widths) width += w;
    }
  }
  width -= trailing_spacing;
  line.width = width;

  line.x = frame.start_x + (first_line && !p.rtl ? offset : 0.0f);
  if (p.alignment == ParagraphAlignment::Center) {
    line.x += std::max(0.0f, (line_space - width) * 0.5f);
  } else if (p.alignment == ParagraphAlignment::Right) {
    line.x += std::max(0.0f, line_space - width);
  }

  // At most one stop per cluster and the first: written through a pointer
  // into the scratch's room, then copied to the line at their count.
  scratch.stops.resize(clusters.size() + 1);
  text::CaretStop* const stops = scratch.stops.data();
  text::CaretStop* stop_out = stops;
  *stop_out++ = {clusters.front().start, line.x};
  line.runs = glyph_runs_and_stops<true>(shaped, clusters, widths.data(), line.x, line.baseline, frame.font_scale,
                                         &stop_out, scratch.kept.spans);
  line.caret_stops.assign(stops, stop_out);
  if (p.rtl) mirror_line(line, scratch.kept.mirror);
  return {};
}

// Lays out a paragraph's lines while its clusters are cut. A line is built
// as soon as clusters after it exist, since it is then not the paragraph's
// last; the clusters before the first line not yet built are dropped once
// the list has grown to twice what it kept the last time (and to a window),
// so that each cluster is moved a bounded number of times. Only for
// paragraphs whose shaping and line metrics cannot fail: the line limit is
// then the one error, and it is met as the whole-paragraph pass meets it.
class LineStream final : public text::ClusterSink {
 public:
  LineStream(const text::FontStore& store, const LayoutParagraph& p, const ParagraphFrame& frame, const LineFit& fit,
             std::size_t window, float& cursor, std::vector<TextLine>& lines, LineScratch& scratch)
      : store_(store),
        p_(p),
        frame_(frame),
        fitter_(fit),
        lines_left_(fit.max_lines),
        window_(std::max<std::size_t>(1, window)),
        threshold_(window_),
        cursor_(cursor),
        lines_(lines),
        scratch_(scratch) {}

  std::size_t window() const override { return window_; }

  std::expected<void, LayoutError> take(text::ShapedClusters& shaped) override {
    if (shaped.clusters.size() < threshold_) return {};
    if (auto fitted = fit(shaped, true); !fitted) return fitted;
    drop_built(shaped);
    threshold_ = std::max(window_, 2 * shaped.clusters.size());
    return {};
  }

  // Fits and builds the rest once every cluster has been cut.
  std::expected<void, LayoutError> finish(text::ShapedClusters& shaped) {
    if (auto fitted = fit(shaped, false); !fitted) return fitted;
    if (!pending_) return {};
    const std::size_t count = shaped.clusters.size();
    if (splits_closing_line_feed(shaped.clusters, *pending_)) {
      if (++ranges_ > lines_left_) return std::unexpected(line_limit_error());
      if (auto built = build(shaped, {pending_->first, count - 1}, false); !built) return built;
      pending_ = LineRange{count - 1, count};
    }
    return build(shaped, *pending_, true);
  }

 private:
  std::expected<void, LayoutError> fit(text::ShapedClusters& shaped, bool more) {
    const std::size_t count = shaped.clusters.size();
    if (pending_ && pending_->end < count) {
      if (auto built = build(shaped, *pending_, false); !built) return built;
      pending_.reset();
    }
    while (fitter_.line_start() < count) {
      const std::size_t first = fitter_.line_start();
      const std::optional<std::size_t> end = fitter_.next_line(shaped.clusters, more);
      if (!end) break;
      if (++ranges_ > lines_left_) return std::unexpected(line_limit_error());
      if (*end < count) {
        if (auto built = build(shaped, {first, *end}, false); !built) return built;
      } else {
        pending_ = LineRange{first, *end};
      }
    }
    return {};
  }

  // The paragraph's last line is the one line that is not stretched.
  std::expected<void, LayoutError> build(const text::ShapedClusters& shaped, const LineRange& range, bool last) {
    TextLine& line = lines_.emplace_back();
    if (auto built =
            build_line(store_, p_, frame_, shaped, range.first, range.end, built_ == 0, !last, cursor_, scratch_, line);
        !built) {
      return built;
    }
    ++built_;
    cursor_ = line.y + line.height;
    return {};
  }

  // Removes the clusters before the first line not yet built, and their
  // glyphs, which are the first of the glyph list.
  void drop_built(text::ShapedClusters& shaped) {
    const std::size_t keep = pending_ ? pending_->first : fitter_.line_start();
    if (keep == 0) return;
    auto& clusters = shaped.clusters;
    auto& glyphs = shaped.glyphs;
    const std::uint32_t glyph_base =
        keep < clusters.size() ? clusters[keep].first_glyph : static_cast<std::uint32_t>(glyphs.size());
    clusters.erase(clusters.begin(), clusters.begin() + static_cast<std::ptrdiff_t>(keep));
    for (ShapedCluster& c : clusters) c.first_glyph -= glyph_base;
    glyphs.erase(glyphs.begin(), glyphs.begin() + glyph_base);
    // A stretch that reaches past the dropped clusters keeps its remainder.
    std::erase_if(shaped.stretches, [&](const text::UniformStretch& s) { return s.end <= keep; });
    for (text::UniformStretch& s : shaped.stretches) {
      s.first = s.first > keep ? s.first - keep : 0;
      s.end -= keep;
    }
    fitter_.drop_front(keep);
    if (pending_) pending_ = LineRange{pending_->first - keep, pending_->end - keep};
  }

  const text::FontStore& store_;
  const LayoutParagraph& p_;
  const ParagraphFrame& frame_;
  LineFitter fitter_;
  std::size_t lines_left_;
  std::size_t window_;
  std::size_t threshold_;
  float& cursor_;
  std::vector<TextLine>& lines_;
  LineScratch& scratch_;
  // A fitted line that ends with the clusters cut so far: the last line, if
  // no more come.
  std::optional<LineRange> pending_;
  std::size_t ranges_ = 0;
  std::size_t built_ = 0;
};

// Whether neither shaping nor line metrics can fail for the paragraph's runs:
// every face is registered and the shaper took it.
bool faces_ready(const text::FontStore& store, const LayoutParagraph& p) {
  return std::ranges::all_of(p.runs, [&](const LayoutRun& run) {
    const text::FontFace* face = store.face(p.style_of(run).face.font_id);
    return face != nullptr && face->shaper_font() != nullptr;
  });
}

// Whether the paragraph has a bullet with something to draw (it is drawn
// when the first line has runs as well).
bool has_bullet_label(const LayoutParagraph& p) {
  return p.bullet_text && p.bullet_style && text::has_visible_character(*p.bullet_text);
}

// The bullet's clusters; their texts point into `bullet`, which holds the
// bullet text at the paragraph's first run start.
std::expected<text::ShapedClusters, LayoutError> shape_bullet(const text::FontStore& store, const LayoutParagraph& p,
                                                              const ParagraphFrame& frame, const LayoutRun& bullet,
                                                              BreakScratch& scratch) {
  text::ShapedClusters shaped;
  if (auto broken = break_lines_into(store, std::span<const ResolvedRunStyle>(&*p.bullet_style, 1),
                                     std::span<const LayoutRun>(&bullet, 1), frame.font_scale, scratch, shaped);
      !broken) {
    return std::unexpected(std::move(broken.error()));
  }
  return shaped;
}

// The advance of the bullet's clusters.
float bullet_width(const text::ShapedClusters& shaped) {
  float width = 0;
  for (const ShapedCluster& c : shaped.clusters) width += c.width;
  return width;
}

// The left edge of a left-to-right paragraph's bullet.
float bullet_left(const LayoutParagraph& p, const ParagraphFrame& frame) {
  return std::max(frame.start_x + p.indent, frame.start_x - std::max(0.0f, p.margin_left));
}

// The first-line offset of a left-to-right, left-aligned or justified
// paragraph whose bullet is wider than the room before its text: the text
// then starts at the first default tab stop past the bullet's end (counted
// from the box's left edge, as for a tab), where a tab after the bullet would
// put it. 0 when the bullet fits, when it is not drawn, and when it cannot be
// shaped (the error is reported where the bullet is placed). Centred and
// right-aligned first lines start where their width puts them, away from the
// bullet unless they fill the line.
float bullet_clearance(const text::FontStore& store, const LayoutParagraph& p, const ParagraphFrame& frame, float box_x,
                       BreakScratch& scratch) {
  if (p.rtl || !has_bullet_label(p)) return 0;
  if (p.alignment != ParagraphAlignment::Left && p.alignment != ParagraphAlignment::Justify) return 0;
  // The first line has runs unless the paragraph's text is empty or starts
  // with a line break.
  const auto first_text = std::ranges::find_if(p.runs, [](const LayoutRun& run) { return !run.text.empty(); });
  if (first_text == p.runs.end() || first_text->text.front() == '\n') return 0;
  const LayoutRun bullet{*p.bullet_text, 0, p.runs.front().start};
  auto shaped = shape_bullet(store, p, frame, bullet, scratch);
  if (!shaped) return 0;
  const float end = bullet_left(p, frame) + bullet_width(*shaped);
  if (!std::isfinite(end) || end <= frame.start_x || !(p.default_tab_size > 0)) return 0;
  const float stop = (std::floor((end - box_x) / p.default_tab_size) + 1) * p.default_tab_size;
  const float offset = box_x + stop - frame.start_x;
  return std::isfinite(offset) ? offset : 0.0f;
}

// The bullet's glyph runs, placed before the first line's runs.
std::expected<void, LayoutError> place_bullet(const text::FontStore& store, const LayoutParagraph& p,
                                              const ParagraphFrame& frame, TextLine& first, LayoutScratch& scratch) {
  const std::uint32_t start = p.runs.front().start;
  const LayoutRun bullet{*p.bullet_text, 0, start};
  auto shaped = shape_bullet(store, p, frame, bullet, scratch.breaking);
  if (!shaped) return std::unexpected(std::move(shaped.error()));
  const float margin = std::max(0.0f, p.margin_left);
  float x = 0;
  if (!p.rtl) {
    x = bullet_left(p, frame);
  } else {
    x = std::min(frame.start_x + frame.available - p.indent, frame.start_x + frame.available + margin) -
        bullet_width(*shaped);
  }
  std::vector<GlyphRun> runs =
      build_glyph_runs(*shaped, shaped->clusters, {}, x, first.baseline, frame.font_scale, scratch.spans);
  for (GlyphRun& run : runs) {
    run.start = start;
    run.end = start;
    for (text::PositionedGlyph& g : run.glyphs) g.cluster = start;
  }
  first.runs.insert(first.runs.begin(), std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
  return {};
}

// The paragraph's bullet, when it has one to draw and its first line has
// runs.
std::expected<void, LayoutError> place_bullet_if_any(const text::FontStore& store, const LayoutParagraph& p,
                                                     const ParagraphFrame& frame, std::vector<TextLine>& lines,
                                                     std::size_t first_line, LayoutScratch& scratch) {
  if (!has_bullet_label(p) || first_line >= lines.size() || lines[first_line].runs.empty()) {
    return {};
  }
  return place_bullet(store, p, frame, lines[first_line], scratch);
}

std::expected<text::ParagraphLayoutResult, LayoutError> layout_uncached(const text::FontStore& store,
                                                                        const TextBodyLayout& body, const TextBox& box,
                                                                        const LineLayoutOptions& options,
                                                                        LayoutScratch& scratch) {
  text::ParagraphLayoutResult result;
  float cursor = box.y;
  float previous_after = 0;
  const std::uint64_t budget = options.line_budget;
  LineScratch line_scratch(scratch);
  // The clusters of each paragraph in turn.
  text::ShapedClusters* const shaped = &scratch.clusters;
  for (std::size_t i = 0; i < body.paragraphs.size(); ++i) {
    const LayoutParagraph& p = body.paragraphs[i];
    float largest_px = 0;
    for (const LayoutRun& run : p.runs) {
      largest_px = std::max(largest_px, font_scaled_size(p.style_of(run).size, options.font_scale) * kPixelsPerPoint);
    }
    const float before = spacing_pixels(p.space_before, largest_px);
    cursor += i == 0 ? (body.space_first_last ? before : 0.0f) : previous_after + before;
    previous_after = spacing_pixels(p.space_after, largest_px);

    ParagraphFrame frame;
    const float margin_left = std::max(0.0f, p.margin_left);
    const float margin_right = std::max(0.0f, p.margin_right);
    frame.start_x = box.x + (p.rtl ? margin_right : margin_left);
    frame.available = std::max(1.0f, box.width - margin_left - margin_right);
    frame.font_scale = options.font_scale;
    if (!p.bullet_text && std::isfinite(p.indent)) frame.first_line_offset = std::max(p.indent, -margin_left);
    if (p.bullet_text) frame.first_line_offset = bullet_clearance(store, p, frame, box.x, scratch.breaking);

    LineFit fit;
    fit.line_limit = options.wrap ? frame.available : 1'000'000.0f;
    fit.first_line_offset = frame.first_line_offset;
    fit.left_margin = margin_left;
    fit.tab_stops = p.tab_stops;
    fit.default_tab_size = p.default_tab_size;

    // A paragraph of more bytes than a window may have more clusters: its
    // lines are laid out while it is cut.
    std::size_t bytes = 0;
    for (const LayoutRun& run : p.runs) bytes += run.text.size();
    if (!options.word_art_vertical && bytes > options.cluster_window && faces_ready(store, p)) {
      if (result.lines.size() >= budget) return std::unexpected(line_limit_error());
      fit.max_lines = static_cast<std::size_t>(budget - result.lines.size());
      const std::size_t first_line = result.lines.size();
      LineStream stream(store, p, frame, fit, options.cluster_window, cursor, result.lines, line_scratch);
      if (auto broken =
              break_lines_into(store, p.styles, p.runs, options.font_scale, scratch.breaking, *shaped, &stream);
          !broken) {
        return std::unexpected(std::move(broken.error()));
      }
      if (auto finished = stream.finish(*shaped); !finished) return std::unexpected(std::move(finished.error()));
      if (auto placed = place_bullet_if_any(store, p, frame, result.lines, first_line, scratch); !placed) {
        return std::unexpected(std::move(placed.error()));
      }
      continue;
    }

    if (auto broken = break_lines_into(store, p.styles, p.runs, options.font_scale, scratch.breaking, *shaped);
        !broken) {
      return std::unexpected(std::move(broken.error()));
    }
    if (result.lines.size() >= budget) return std::unexpected(line_limit_error());
    const std::size_t lines_left = static_cast<std::size_t>(budget - result.lines.size());

    if (shaped->clusters.empty()) {
      const ResolvedRunStyle& style = p.style_of(p.runs.front());
      auto metrics = run_line_metrics(store, style, options.font_scale);
      if (!metrics) return std::unexpected(std::move(metrics.error()));
      apply_line_height(*metrics, font_scaled_size(style.size, options.font_scale) * kPixelsPerPoint, p);
      TextLine line;
      line.caret_stops.push_back({p.runs.front().start, frame.start_x});
      line.x = frame.start_x;
      line.y = cursor;
      line.height = metrics->ascent + metrics->descent + metrics->line_gap;
      line.baseline = cursor + metrics->ascent;
      line.start = line.end = p.runs.front().start;
      cursor = line.y + line.height;
      result.lines.push_back(std::move(line));
      continue;
    }

    std::vector<LineRange> ranges;
    if (options.word_art_vertical) {
      ranges = word_art_lines(shaped->clusters, lines_left);
    } else {
      fit.max_lines = lines_left;
      ranges = fit_lines(shaped->clusters, fit);
    }
    if (ranges.size() > lines_left) return std::unexpected(line_limit_error());

    const std::size_t first_line = result.lines.size();
    // Room for the paragraph's lines at once, still growing geometrically
    // over many paragraphs.
    if (result.lines.capacity() - first_line < ranges.size()) {
      result.lines.reserve(std::max(first_line + ranges.size(), 2 * result.lines.capacity()));
    }
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const bool stretchable = ranges.size() >= 2 && r + 1 < ranges.size();
      TextLine& line = result.lines.emplace_back();
      if (auto built = build_line(store, p, frame, *shaped, ranges[r].first, ranges[r].end, r == 0, stretchable, cursor,
                                  line_scratch, line);
          !built) {
        return std::unexpected(std::move(built.error()));
      }
      cursor = line.y + line.height;
    }
    if (auto placed = place_bullet_if_any(store, p, frame, result.lines, first_line, scratch); !placed) {
      return std::unexpected(std::move(placed.error()));
    }
  }
  if (body.space_first_last && !body.paragraphs.empty()) cursor += previous_after;
  result.content_height = std::max(0.0f, cursor - box.y);
  return result;
}

// The lines from the cache, or laid out and offered to it.
std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> cached_or_laid_out(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options,
    LayoutScratch& scratch) {
  // The key is written into the scratch's room; a miss takes a copy for the
  // cache before anything else runs.
  text::ParagraphCache& cache = store.paragraph_cache();
  std::string key;
  {
    const std::string_view written = cache_key(scratch.key, body, box, options);
    auto hit = cache.lookup(written);
    if (!hit) key.assign(written);
    if (hit && hit->lines.size() > options.line_budget) return std::unexpected(line_limit_error());
    if (hit) return hit;
  }
  auto result = layout_uncached(store, body, box, options, scratch);
  if (!result) return std::unexpected(std::move(result.error()));
  // The cache holds the list itself from here on: no spare room is kept.
  result->lines.shrink_to_fit();
  auto shared = std::make_shared<const text::ParagraphLayoutResult>(std::move(*result));
  // The key is read no more: the cache takes it over.
  cache.offer(std::move(key), shared);
  return shared;
}

}  // namespace

std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options,
    LayoutScratch& scratch) {
  auto lines = cached_or_laid_out(store, body, box, options, scratch);
  scratch.release_if_large();
  return lines;
}

std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options) {
  LayoutScratch scratch;
  return layout_paragraph_lines(store, body, box, options, scratch);
}

}  // namespace velmora::render

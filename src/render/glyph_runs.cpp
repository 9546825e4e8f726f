#include "render/glyph_runs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "render/line_heights.hpp"

namespace velmora::render {
namespace {

using text::GlyphRun;
using text::ResolvedRunStyle;
using text::ShapedCluster;
using text::ShapedClusters;

// Whether a cluster of another style may continue a glyph run: the run's
// drawing attributes agree.
bool same_drawn_style(const ResolvedRunStyle& a, const ResolvedRunStyle& b, float font_scale) {
  return a.face.font_id == b.face.font_id && a.baseline_offset * font_scale == b.baseline_offset * font_scale &&
         a.family == b.family && font_scaled_size(a.size, font_scale) == font_scaled_size(b.size, font_scale) &&
         a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.color == b.color;
}

// A line feed places no glyph: the count, at hand, spares reading the text
// of every other cluster.
bool is_line_feed(const ShapedCluster& c) { return c.glyph_count == 0 && c.text.size() == 1 && c.text.front() == '\n'; }

// Cuts a line's clusters into the spans of its glyph runs: a cluster joins
// the open run while the direction classes agree (neutral joins anything),
// its start follows on the run's end, its spacing is the run's and its style
// draws alike. Line feeds join nothing and open nothing.
//
// The line's clusters are those from `base` on of a list whose uniform
// stretches are given. Once a cluster of a stretch is in a run whose class
// is the stretch's strong class (or the stretch has none), the rest of the
// stretch joins too: they share its style and spacing, follow on one
// another and bring no other class. They are taken at once.
void run_spans(std::span<const ShapedCluster> clusters, std::span<const text::UniformStretch> stretches,
               std::size_t base, float font_scale, std::vector<RunSpan>& spans) {
  spans.clear();
  const std::size_t n = clusters.size();
  // The first stretch that does not end before the line.
  const text::UniformStretch* stretch =
      std::partition_point(stretches.data(), stretches.data() + stretches.size(),
                           [&](const text::UniformStretch& s) { return s.end <= base; });
  const text::UniformStretch* const stretches_end = stretches.data() + stretches.size();
  // The index past the stretch's clusters on the line that the run of
  // class `run_class` takes after the line's cluster i, which it holds; i
  // + 1 when no stretch lets it take them unseen.
  const auto stretch_end_after = [&](std::size_t i, text::DirectionClass run_class) {
    const std::size_t at = base + i;
    while (stretch != stretches_end && stretch->end <= at) ++stretch;
    if (stretch == stretches_end || stretch->first > at ||
        (stretch->strong != text::DirectionClass::Neutral && stretch->strong != run_class)) {
      return i + 1;
    }
    return std::min(stretch->end - base, n);
  };
  std::size_t i = 0;
  while (i < n && is_line_feed(clusters[i])) ++i;
  while (i < n) {
    // The run's terms in locals, so that the walk over its clusters reads
    // each cluster once.
    const ShapedCluster& first = clusters[i];
    const ResolvedRunStyle* const style = first.style;
    const float spacing = first.spacing;
    text::DirectionClass run_class = first.direction;
    std::uint32_t run_end = first.end;
    const char* text_end = first.text.data() + first.text.size();
    RunSpan span{i, i + 1, first.text.size(), first.glyph_count == 1};
    // The clusters after cluster `from`, which the run holds, that its
    // stretch lets the run take at once; returns the last one taken.
    const auto take_stretch = [&](std::size_t from) {
      const std::size_t to = stretch_end_after(from, run_class);
      if (to == from + 1) return from;
      const ShapedCluster& c = clusters[to - 1];
      span.end = to;
      span.bytes += static_cast<std::size_t>(c.text.data() + c.text.size() - text_end);
      text_end = c.text.data() + c.text.size();
      run_end = c.end;
      return to - 1;
    };
    i = take_stretch(i);
    for (++i; i < n; ++i) {
      const ShapedCluster& c = clusters[i];
      if (c.glyph_count == 0 && is_line_feed(c)) {
        span.simple = false;
        continue;
      }
      const text::DirectionClass cls = c.direction;
      const bool joins =
          run_end == c.start && c.spacing == spacing &&
          (cls == text::DirectionClass::Neutral || cls == run_class || run_class == text::DirectionClass::Neutral) &&
          (c.style == style || same_drawn_style(*style, *c.style, font_scale));
      if (!joins) break;
      if (run_class == text::DirectionClass::Neutral) run_class = cls;
      span.end = i + 1;
      span.bytes += c.text.size();
      span.simple &= c.glyph_count == 1 && c.text.data() == text_end;
      text_end = c.text.data() + c.text.size();
      run_end = c.end;
      i = take_stretch(i);
    }
    spans.push_back(span);
    while (i < n && is_line_feed(clusters[i])) ++i;
  }
}

// Writes a line's glyph runs and caret stops (when kStops) with one pen that
// walks its clusters. Each stop, after the first, is the pen after a
// cluster; a stop equal to the one before is left out.
template <bool kStops>
class RunWriter {
 public:
  RunWriter(std::span<const ShapedCluster> clusters, const float* widths, float x, text::CaretStop* stops)
      : clusters_(clusters), widths_(widths), walk_{x, clusters.empty() ? 0u : clusters.front().start, x, stops} {}

  float pen() const { return walk_.pen; }
  text::CaretStop* stop_end() const { return walk_.stop_out; }

  // The stops of clusters that no run takes (line feeds), [from, to).
  void pass_over(std::size_t from, std::size_t to) {
    Walk walk = walk_;
    for (std::size_t i = from; i < to; ++i) walk.advance(clusters_[i], widths_[i]);
    walk_ = walk;
  }

  // Places the span's glyphs, which the run's glyph list holds as the
  // clusters hold them, appends its text and sets its end and width.
  void place(const RunSpan& span, GlyphRun& run, float glyph_y) {
    if (span.simple) {
      place_simple(span, run, glyph_y);
    } else {
      place_any(span, run, glyph_y);
    }
  }

 private:
  // The pen and the stops so far. A loop over clusters works on a copy in
  // locals and stores it back after: kept in the writer, they would be
  // stored and read again for every cluster, since the glyphs and stops
  // written might alias them.
  // The last stop is held as its two fields, compared one by one as the
  // stops' equality compares them, so that nothing takes its address.
  struct Walk {
    float pen;
    std::uint32_t last_position;
    float last_x;
    text::CaretStop* stop_out;

    void advance(const ShapedCluster& c, float width) {
      pen += width;
      if constexpr (kStops) {
        if (c.end != last_position || !(pen == last_x)) {
          *stop_out++ = {c.end, pen};
          last_position = c.end;
          last_x = pen;
        }
      }
    }
  };

  // A glyph copied from the cluster, its x within the cluster and its y
  // offset, placed at the pen on the line.
  static void place_glyph(text::PositionedGlyph& g, float pen, float glyph_y) {
    g.x = pen + g.x;
    g.y_offset = glyph_y + g.y_offset;
  }

  // One glyph per cluster and one stretch of text: nothing but the glyph
  // and the pen is looked at per cluster.
  void place_simple(const RunSpan& span, GlyphRun& run, float glyph_y) {
    const ShapedCluster& first = clusters_[span.first];
    const ShapedCluster& last = clusters_[span.end - 1];
    run.text.assign(first.text.data(), span.bytes);
    const float run_width = place_one_glyph_clusters(clusters_.data() + span.first, widths_ + span.first,
                                                     span.end - span.first, run.glyphs.data(), glyph_y, walk_);
    run.end = last.end;
    run.width = run_width - last.spacing;
  }

  // Places the glyphs of `count` clusters of one glyph each, walking the
  // pen on, and returns the sum of their widths. Out of line, with the walk
  // in scalars, so that the pen and the sum stay in registers: in the
  // caller, whose calls clobber every float register, they would live on
  // the stack, and each cluster would wait on a store and a load.
  [[gnu::noinline]] static float place_one_glyph_clusters(const ShapedCluster* clusters, const float* widths,
                                                          std::size_t count, text::PositionedGlyph* out, float glyph_y,
                                                          Walk& walk) {
    float pen = walk.pen;
    std::uint32_t last_position = walk.last_position;
    float last_x = walk.last_x;
    text::CaretStop* stop_out = walk.stop_out;
    float run_width = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const float width = widths[i];
      place_glyph(out[i], pen, glyph_y);
      run_width += width;
      pen += width;
      if constexpr (kStops) {
        const std::uint32_t end = clusters[i].end;
        if (end != last_position || !(pen == last_x)) {
          *stop_out++ = {end, pen};
          last_position = end;
          last_x = pen;
        }
      }
    }
    walk = {pen, last_position, last_x, stop_out};
    return run_width;
  }

  void place_any(const RunSpan& span, GlyphRun& run, float glyph_y) {
    run.text.reserve(span.bytes);
    text::PositionedGlyph* out = run.glyphs.data();
    Walk walk = walk_;
    float last_spacing = 0;
    float run_width = 0;
    std::uint32_t end = run.start;
    // Neighbouring clusters of one run share one stretch of text: it is
    // appended a stretch at a time.
    const char* stretch = clusters_[span.first].text.data();
    std::size_t stretch_size = 0;
    for (std::size_t i = span.first; i < span.end; ++i) {
      const ShapedCluster& c = clusters_[i];
      const float width = widths_[i];
      if (c.glyph_count != 0 || !is_line_feed(c)) {
        if (stretch + stretch_size == c.text.data()) {
          stretch_size += c.text.size();
        } else {
          run.text.append(stretch, stretch_size);
          stretch = c.text.data();
          stretch_size = c.text.size();
        }
        end = c.end;
        for (const text::PositionedGlyph* g_end = out + c.glyph_count; out != g_end;) {
          place_glyph(*out++, walk.pen, glyph_y);
        }
        run_width += width;
        last_spacing = c.spacing;
      }
      walk.advance(c, width);
    }
    walk_ = walk;
    run.text.append(stretch, stretch_size);
    run.end = end;
    run.width = run_width - last_spacing;
  }

  std::span<const ShapedCluster> clusters_;
  const float* widths_;
  Walk walk_;
};

}  // namespace

template <bool kStops>
std::vector<GlyphRun> glyph_runs_and_stops(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                           const float* widths, float x, float baseline, float font_scale,
                                           text::CaretStop** stops, std::vector<RunSpan>& spans) {
  // First the clusters each run takes, so that its text and glyphs are
  // allocated once.
  // The uniform stretches of the shaped list apply to clusters taken from
  // it; other clusters are walked one by one.
  const ShapedCluster* const list = shaped.clusters.data();
  const bool of_list = !clusters.empty() && std::less_equal<>()(list, clusters.data()) &&
                       std::less_equal<>()(clusters.data() + clusters.size(), list + shaped.clusters.size());
  if (of_list) {
    run_spans(clusters, shaped.stretches, static_cast<std::size_t>(clusters.data() - list), font_scale, spans);
  } else {
    run_spans(clusters, {}, 0, font_scale, spans);
  }

  std::vector<GlyphRun> runs;
  runs.reserve(spans.size());
  RunWriter<kStops> writer(clusters, widths, x, kStops ? *stops : nullptr);
  std::size_t done = 0;  // clusters whose pen has been walked
  for (const RunSpan& span : spans) {
    // Only line feeds lie between spans; without stops they are not walked.
    if constexpr (kStops) writer.pass_over(done, span.first);
    done = span.end;
    const ShapedCluster& first = clusters[span.first];
    const ShapedCluster& last = clusters[span.end - 1];
    const ResolvedRunStyle& style = *first.style;
    const float shift = style.baseline_offset * font_scale;
    GlyphRun& run = runs.emplace_back();
    run.start = first.start;
    run.x = writer.pen();
    run.font_id = style.face.font_id;
    run.font_family = style.family;
    run.font_size_px = font_scaled_size(style.size, font_scale) * kPixelsPerPoint;
    run.bold = style.bold;
    run.italic = style.italic;
    run.underline = style.underline;
    run.color = style.color;
    run.letter_spacing_px = first.spacing;
    run.baseline_offset_px = shift;
    // The clusters' glyphs follow one another in the list, so the span's
    // are one range of it, copied as one block for the writer to place.
    const text::PositionedGlyph* const span_glyphs = shaped.glyphs.data() + first.first_glyph;
    run.glyphs.assign(span_glyphs, span_glyphs + (last.first_glyph + last.glyph_count - first.first_glyph));
    writer.place(span, run, baseline - shift);
  }
  if constexpr (kStops) {
    writer.pass_over(done, clusters.size());
    *stops = writer.stop_end();
  }
  return runs;
}

template std::vector<GlyphRun> glyph_runs_and_stops<true>(const ShapedClusters&, std::span<const ShapedCluster>,
                                                          const float*, float, float, float, text::CaretStop**,
                                                          std::vector<RunSpan>&);
template std::vector<GlyphRun> glyph_runs_and_stops<false>(const ShapedClusters&, std::span<const ShapedCluster>,
                                                           const float*, float, float, float, text::CaretStop**,
                                                           std::vector<RunSpan>&);

std::vector<GlyphRun> build_glyph_runs(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                       std::span<const float> widths, float x, float baseline, float font_scale,
                                       std::vector<RunSpan>& spans) {
  // Clusters past the given widths take their own.
  std::vector<float> all(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) all[i] = i < widths.size() ? widths[i] : clusters[i].width;
  return glyph_runs_and_stops<false>(shaped, clusters, all.data(), x, baseline, font_scale, nullptr, spans);
}

std::vector<GlyphRun> build_glyph_runs(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                       std::span<const float> widths, float x, float baseline, float font_scale) {
  std::vector<RunSpan> spans;
  return build_glyph_runs(shaped, clusters, widths, x, baseline, font_scale, spans);
}

}  // namespace velmora::render

#pragma once
// A paragraph's runs as shaped clusters that say where a line may or must end
// (break_lines), and the greedy choice of line ends for a width (fit_lines).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/text_body.hpp"
#include "text/line_break.hpp"
#include "text/shaping.hpp"

namespace velmora::render {

// A stretch of a run's text between tabs and line feeds, shaped as a text
// of its own, or one tab or line feed (`control`).
struct RunPiece {
  std::size_t run = 0;
  std::size_t start = 0;  // bytes in the run's text
  std::size_t end = 0;
  std::size_t paragraph_offset = 0;  // the start's byte offset in the paragraph
  std::uint32_t units = 0;           // UTF-16 units of the run before the start
  char32_t control = 0;              // U'\t' or U'\n'; 0 for text
  std::size_t glyphs = 0;            // how many glyphs shaping gave a text piece
};

// Room that breaking a paragraph fills and a caller laying out many
// paragraphs keeps: the break table, the runs' texts joined, the pieces with
// their glyphs, and the shaper's room.
struct BreakScratch {
  text::BreakTable breaks;
  std::string joined;
  std::vector<RunPiece> pieces;
  text::GlyphList piece_glyphs;
  text::ShapingScratch shaping;
};

// Clusters of the runs in text order; tabs and line feeds are clusters of
// their own without glyphs. A run's style is the one of `styles` its index
// names. The clusters borrow the runs' texts and the styles.
std::expected<text::ShapedClusters, LayoutError> break_lines(const text::FontStore& store,
                                                             std::span<const text::ResolvedRunStyle> styles,
                                                             std::span<const LayoutRun> runs, float font_scale);
// The same into `out`, which is emptied first and keeps its capacity, in the
// room of `scratch`, so that a caller laying out many paragraphs reuses one
// set of buffers. With a sink, the clusters are offered to it as they are cut
// (every window of a run's clusters and after every tab or line feed); what
// it takes is not in `out` at the end.
std::expected<void, LayoutError> break_lines_into(const text::FontStore& store,
                                                  std::span<const text::ResolvedRunStyle> styles,
                                                  std::span<const LayoutRun> runs, float font_scale,
                                                  BreakScratch& scratch, text::ShapedClusters& out,
                                                  text::ClusterSink* sink = nullptr);

// Half-open cluster index range of one line.
struct LineRange {
  std::size_t first = 0;
  std::size_t end = 0;

  bool operator==(const LineRange&) const = default;
};

struct LineFit {
  float line_limit = 1'000'000;  // the available width, or 1,000,000 without wrapping
  float first_line_offset = 0;
  float left_margin = 0;
  std::span<const float> tab_stops;  // ascending
  float default_tab_size = 96;
  // Fitting stops once more lines than this are made.
  std::size_t max_lines = SIZE_MAX;
};

// Greedy line ends: a line ends at a mandatory break, or where the next
// visible cluster would pass the width (back at the last opportunity when
// there is one). Writes the width of every tab cluster it passes.
std::vector<LineRange> fit_lines(std::span<text::ShapedCluster> clusters, const LineFit& fit);

// The greedy fit of fit_lines a line at a time, over a list of clusters that
// may grow at its end and lose clusters before the next line at its front.
class LineFitter {
 public:
  explicit LineFitter(const LineFit& fit) : fit_(fit) {}

  // The index at which the next line starts, and the lines fitted.
  std::size_t line_start() const { return start_; }
  std::size_t lines() const { return lines_; }

  // Fits on the line that starts at line_start() and returns its end; or
  // nothing when the clusters run out before its end is known while `more`
  // are still to come (the fit resumes where it stopped).
  std::optional<std::size_t> next_line(std::span<text::ShapedCluster> clusters, bool more);

  // The first n clusters, none after line_start(), were removed.
  void drop_front(std::size_t n);

 private:
  std::size_t finish(std::size_t end);
  // The width of a tab at pen x on the open line: to the next stop, never
  // past the line's end.
  float tab_width(float x) const;

  LineFit fit_;
  std::size_t start_ = 0;
  std::size_t lines_ = 0;
  // The open line's scan: the next cluster, the pen, the last opportunity.
  bool open_ = false;
  std::size_t next_ = 0;
  float offset_ = 0;
  float width_ = 1;
  float x_ = 0;
  std::size_t remembered_ = 0;
  bool seen_break_ = false;
};

// Whether the last line, which ends with the clusters, is to be cut before a
// closing line feed, so that the text after it gets an empty line.
bool splits_closing_line_feed(std::span<const text::ShapedCluster> clusters, const LineRange& last);

// Vertical word-art text: every cluster with a glyph on a line of its own.
std::vector<LineRange> word_art_lines(std::span<const text::ShapedCluster> clusters, std::size_t max_lines);

}  // namespace velmora::render

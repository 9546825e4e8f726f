#pragma once
// The room that text layout fills paragraph after paragraph and line after
// line: the cache key's bytes, a paragraph's break table, pieces and
// clusters, a line's run spans and mirroring lists. Whoever lays out a run of
// text bodies (a slide's layout, or one call) owns one and hands it down, so
// that each step reuses the room instead of allocating it again.
#include <vector>

#include "render/bidi_mirroring.hpp"
#include "render/glyph_runs.hpp"
#include "render/line_breaking.hpp"
#include "render/paragraph_cache_key.hpp"
#include "text/shaping.hpp"

namespace velmora::render {

struct LayoutScratch {
  KeyScratch key;
  BreakScratch breaking;
  text::ShapedClusters clusters;  // the paragraph being laid out
  std::vector<RunSpan> spans;     // the glyph runs of the line being written
  MirrorScratch mirror;

  // Gives back every buffer that grew past what is kept between layouts, so
  // that the room a large paragraph took does not outlive it.
  void release_if_large();
};

}  // namespace velmora::render

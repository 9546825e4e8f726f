#pragma once
// Shaping: a run of text in one registered face and size becomes positioned
// glyphs (shape_text_run, through the store's shaping cache), and a segment
// of a styled run becomes the clusters that line breaking places on lines
// (shape_run_glyphs).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "text/font_store.hpp"
#include "text/layout_error.hpp"
#include "text/line_break.hpp"
#include "text/run_style.hpp"
#include "text/shaping_cache.hpp"
#include "text/text_line.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::text {

// Shapes UTF-8 text in a face at a size in pixels. HarfBuzz derives
// direction and script from the text; no language is imposed. Glyphs come in
// the shaper's order with positions in pixels.
std::expected<std::vector<ShapedGlyph>, FontStoreError> shape_text_run(const FontStore& store, FontId id,
                                                                       std::string_view text,
                                                                       std::span<const OpenTypeFeature> features,
                                                                       float size);

// Keeps a shaped run in the store's cache, unless the run is too large for an
// entry.
void store_shaped_run(const FontStore& store, const ShapingKey& key, std::span<const ShapedGlyph> glyphs);

// A piece of a run that a line may not split. It borrows its text and style
// from the run it was cut from, which must outlive it; its glyphs are a range
// of the list it was appended to.
struct ShapedCluster {
  std::string_view text;  // a slice of the run's text, or "\t" or "\n"
  const ResolvedRunStyle* style = nullptr;
  std::uint32_t run_index = 0;
  std::uint32_t first_glyph = 0;
  std::uint32_t glyph_count = 0;
  std::uint32_t start = 0;  // UTF-16 story offsets
  std::uint32_t end = 0;
  float width = 0;    // advance plus the applied letter spacing, pixels
  float spacing = 0;  // the applied letter spacing, pixels
  bool break_after = false;
  bool mandatory = false;
  bool tab = false;
  // The class of the cluster's text; Neutral throughout a paragraph without
  // right-to-left characters, where no class sets runs apart.
  DirectionClass direction = DirectionClass::Neutral;
};

// An allocator for lists of plain records that are written whole right
// after they are added: growing the list leaves the new records unwritten
// instead of filling each with its defaults first. Records given a value
// (push_back, emplace_back with arguments) are constructed as usual.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};

// Glyphs gathered from several shaped texts one after another.
using GlyphList = std::vector<ShapedGlyph, UnfilledAllocator<ShapedGlyph>>;

// Clusters [first, end) of a list that were cut from one segment a glyph per
// cluster: one style, one spacing, texts and UTF-16 offsets that follow one
// another, and no direction class but Neutral and `strong`. Whatever joins
// one of them to a glyph run joins the rest, so a line's runs need not look
// at each of them.
struct UniformStretch {
  std::size_t first = 0;
  std::size_t end = 0;
  DirectionClass strong = DirectionClass::Neutral;
};

// Clusters in text order and the glyphs they place, x relative to each
// cluster's start. Each cluster's glyphs follow those of the cluster before
// it in the list, so the glyphs of neighbouring clusters are one range.
// Records added by resize are unwritten until the adder writes them.
// `stretches` lists, in ascending order, uniform stretches of the clusters;
// clusters outside them are merely not known to be uniform.
struct ShapedClusters {
  std::vector<ShapedCluster, UnfilledAllocator<ShapedCluster>> clusters;
  std::vector<PositionedGlyph, UnfilledAllocator<PositionedGlyph>> glyphs;
  std::vector<UniformStretch> stretches;

  std::span<const PositionedGlyph> glyphs_of(const ShapedCluster& cluster) const {
    return std::span<const PositionedGlyph>(glyphs).subspan(cluster.first_glyph, cluster.glyph_count);
  }
};

// Takes the clusters cut so far while a long paragraph is being cut, so that
// a caller laying out its lines as they come need not hold all of them at
// once. It may remove leading clusters with their glyphs from the lists,
// renumbering the glyphs and the stretches of the rest.
class ClusterSink {
 public:
  // The clusters a cut appends between two offers.
  virtual std::size_t window() const = 0;
  virtual std::expected<void, LayoutError> take(ShapedClusters& clusters) = 0;

 protected:
  ~ClusterSink() = default;
};

// One segment of a styled run, to be shaped whole in the style's face.
// Room the shaper fills segment after segment, which a caller shaping many
// keeps: a segment's glyphs put in cluster order, and the glyphs of one
// window of a long segment.
struct ShapingScratch {
  std::vector<ShapedGlyph> reordered;
  GlyphList window_glyphs;
};

struct ShapingSegment {
  const FontStore& store;
  std::string_view run_text;
  const ResolvedRunStyle& style;
  std::uint32_t run_start = 0;  // UTF-16 offset of the run in the story
  std::string_view text;        // a slice of run_text
  const BreakTable& breaks;
  std::size_t run_index = 0;
  std::size_t segment_start = 0;      // byte offset of text within run_text
  std::size_t base_offset = 0;        // added to cluster ends before the break lookup
  float font_scale = 1;               // the text body's autofit scale
  bool classify_directions = true;    // false when the paragraph has no right-to-left character
  ClusterSink* sink = nullptr;        // offered the clusters every window while they are cut
  ShapingScratch* scratch = nullptr;  // the caller's room; without it a call that needs room takes its own
};

// Appends the segment's clusters, in text order, with the run's letter
// spacing and its face's width override applied; with a sink, offers them to
// it after every window of clusters. A sink's error ends the call.
std::expected<void, LayoutError> shape_run_glyphs(const ShapingSegment& segment, ShapedClusters& output);

// The first half of shape_run_glyphs for a segment without a sink: appends
// the segment's glyphs, from the store's cache or shaped and then kept
// there, to `glyphs` and returns how many. A caller with several segments
// shapes them all before cutting any, so that the shaper's calls follow one
// another; the cache sees the same look-ups and entries in the same order.
std::expected<std::size_t, LayoutError> shape_segment_glyphs(const ShapingSegment& segment, GlyphList& glyphs);

// The second half: appends the clusters of the segment's glyphs, as
// shape_segment_glyphs gave them, as shape_run_glyphs does.
void cut_segment_glyphs(const ShapingSegment& segment, std::span<const ShapedGlyph> glyphs, ShapedClusters& output);

}  // namespace velmora::text

#include "text/shaping.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace velmora::text {
namespace {

struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// The buffer every shaping call of the thread fills, emptied.
std::unique_ptr<hb_buffer_t, BufferDeleter>& shaping_buffer() {
  thread_local std::unique_ptr<hb_buffer_t, BufferDeleter> buffer;
  if (!buffer) buffer.reset(hb_buffer_create());
  hb_buffer_clear_contents(buffer.get());
  return buffer;
}

// HarfBuzz guesses direction and script from the text. Its guess would also
// take a language from the process locale; a placeholder language keeps it
// from doing so, and is then cleared so that none is imposed.
void guess_segment_properties(hb_buffer_t* buffer) {
  static const hb_language_t placeholder = hb_language_from_string("und", -1);
  hb_buffer_set_language(buffer, placeholder);
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
}

// Features switched for the whole text, in HarfBuzz's form; a few, the usual
// case, are kept on the stack.
class ShaperFeatures {
 public:
  explicit ShaperFeatures(std::span<const OpenTypeFeature> features) : count_(features.size()) {
    if (count_ > kFew) {
      many_.resize(count_);
      data_ = many_.data();
    }
    for (std::size_t i = 0; i < count_; ++i) {
      const OpenTypeFeature& f = features[i];
      data_[i] = {HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, HB_FEATURE_GLOBAL_START,
                  HB_FEATURE_GLOBAL_END};
    }
  }
  ShaperFeatures(const ShaperFeatures&) = delete;
  ShaperFeatures& operator=(const ShaperFeatures&) = delete;

  const hb_feature_t* data() const { return data_; }
  unsigned count() const { return static_cast<unsigned>(count_); }

 private:
  static constexpr std::size_t kFew = 8;
  hb_feature_t few_[kFew];
  std::vector<hb_feature_t> many_;
  hb_feature_t* data_ = few_;
  std::size_t count_;
};

// The pixels per font unit of a face at a size; a face without units per em
// scales every position to zero rather than to infinity.
float pixels_per_unit(const FontFace& face, float size) {
  return face.units_per_em() == 0 ? 0.0f : size / static_cast<float>(face.units_per_em());
}

// Appends the shaped glyphs [0, count) of the buffer with positions in
// pixels, their clusters counted from byte `first_byte`. The list is sized at
// once and the glyphs written through a pointer, so that the loop neither
// tests the list's room nor stores its end.
template <typename List>
void read_glyphs(hb_buffer_t* buffer, std::size_t count, float scale, std::uint32_t first_byte, List& out) {
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, nullptr);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  const std::size_t at = out.size();
  out.resize(at + count);
  ShapedGlyph* const glyphs = out.data() + at;
  for (std::size_t i = 0; i < count; ++i) {
    glyphs[i] = {infos[i].codepoint, infos[i].cluster - first_byte, static_cast<float>(positions[i].x_advance) * scale,
                 static_cast<float>(positions[i].x_offset) * scale, static_cast<float>(positions[i].y_offset) * scale};
  }
}

// Shapes the text and appends its glyphs to `out`; on failure nothing is
// appended.
template <typename List>
std::expected<void, FontStoreError> shape_into(const FontStore& store, FontId id, std::string_view text,
                                               std::span<const OpenTypeFeature> features, float size, List& out) {
  const FontFace* face = store.face(id);
  if (face == nullptr) return std::unexpected(FontStoreError::unknown_font_id());
  if (face->shaper_font() == nullptr) {
    return std::unexpected(FontStoreError::parse("the shaper rejected the font bytes"));
  }

  // One buffer serves every shaping call of the thread; it is given back
  // after a large text so that its memory does not outlive that text.
  std::unique_ptr<hb_buffer_t, BufferDeleter>& buffer = shaping_buffer();
  struct Release {
    std::unique_ptr<hb_buffer_t, BufferDeleter>& buffer;
    bool large;
    ~Release() {
      if (large) buffer.reset();
    }
  } release{buffer, text.size() > ShapingCache::max_text_bytes};
  // Clusters are the byte offsets of the characters in the text.
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  guess_segment_properties(buffer.get());
  const ShaperFeatures hb_features(features);
  hb_shape(face->shaping_font(), buffer.get(), hb_features.data(), hb_features.count());

  read_glyphs(buffer.get(), hb_buffer_get_length(buffer.get()), pixels_per_unit(*face, size), 0, out);
  return {};
}

// The length of the well-formed two- or three-byte sequence at byte i, or 0
// when another sequence (or a malformed one) starts there.
inline std::size_t well_formed_bmp_sequence(const std::uint8_t* s, std::size_t i, std::size_t size) {
  const std::uint8_t lead = s[i];
  const auto continuation = [&](std::size_t k) { return i + k < size && (s[i + k] & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead < 0xE0 || lead > 0xEF || !continuation(1) || !continuation(2)) return 0;
  // No overlong forms below U+0800 and no surrogates.
  if ((lead == 0xE0 && s[i + 1] < 0xA0) || (lead == 0xED && s[i + 1] > 0x9F)) return 0;
  return 3;
}

// Counts UTF-16 code units over a text, moving forward only.
class Utf16Counter {
 public:
  explicit Utf16Counter(std::string_view text) : text_(text) {}

  // The UTF-16 units before byte `target`.
  std::uint32_t units_before(std::size_t target) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text_.data());
    const auto length = static_cast<std::int32_t>(text_.size());
    while (position_ < target) {
      if (static_cast<std::uint8_t>(text_[position_]) < 0x80) {
        ++position_;
        ++units_;
        continue;
      }
      const std::size_t step = well_formed_bmp_sequence(s, position_, text_.size());
      if (step != 0) {
        // A two- or three-byte sequence: one unit.
        position_ = std::min(position_ + step, target);
        ++units_;
        continue;
      }
      std::int32_t next = static_cast<std::int32_t>(position_);
      UChar32 c;
      U8_NEXT(s, next, length, c);
      units_ += c > 0xFFFF ? 2 : 1;
      position_ = std::min(static_cast<std::size_t>(next), target);
    }
    return units_;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::uint32_t units_ = 0;
};

// The cluster's advance by the width row: nothing when a character is beyond
// the row's reach, missing from it or of width 0.
std::optional<float> override_advance(const FontWidthMetrics& row, std::string_view cluster, float size_px) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(cluster.data());
  const auto length = static_cast<std::int32_t>(cluster.size());
  std::uint64_t sum = 0;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return std::nullopt;
    const std::optional<std::uint16_t> width = row.width_of(static_cast<char32_t>(c));
    if (!width || *width == 0) return std::nullopt;
    sum += *width;
  }
  return static_cast<float>(sum) / 1000.0f * size_px;
}

// Whether every byte of a text is ASCII; read without a branch per byte.
bool is_ascii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

// Counting from a boundary gives what counting on from the text's start
// gives there. Kept out of line, so that the loops that count clusters keep
// their values in registers.
[[gnu::noinline]] std::uint32_t units_counted(std::string_view text, std::size_t from, std::size_t to) {
  return Utf16Counter(text.substr(from)).units_before(to - from);
}

// The UTF-16 units of a cluster of `length` bytes at `s` when it is one
// well-formed character of up to three bytes (1), read without bounds
// checks: the bytes lie inside the text. 0 for any other cluster, whose units
// are to be counted.
inline std::uint32_t single_character_units(const std::uint8_t* s, std::size_t length) {
  const std::uint8_t lead = s[0];
  if (length == 1) return lead < 0x80 ? 1 : 0;
  if (length == 2) return lead >= 0xC2 && lead <= 0xDF && (s[1] & 0xC0) == 0x80 ? 1 : 0;
  if (length != 3) return 0;
  // The three bytes as one number, tested at once for a lead 1110xxxx and
  // two continuations; the first two rule out the overlong forms (E0 80 to
  // E0 9F) and the surrogates (ED A0 to ED BF).
  const std::uint32_t bytes = (std::uint32_t{lead} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
  const std::uint32_t head = bytes >> 8;
  return static_cast<std::uint32_t>(((bytes & 0xF0C0C0u) == 0xE08080u) & (head - 0xE080u >= 0x20u) &
                                    (head - 0xEDA0u >= 0x20u));
}

// The character of a cluster for which single_character_units gives 1.
inline char32_t single_character(const std::uint8_t* s, std::size_t length) {
  if (length == 1) return s[0];
  if (length == 2) return (char32_t{s[0] & 0x1Fu} << 6) | (s[1] & 0x3Fu);
  return (char32_t{s[0] & 0x0Fu} << 12) | (char32_t{s[1] & 0x3Fu} << 6) | (s[2] & 0x3Fu);
}

// The direction class of an ASCII character: a letter or digit is
// left-to-right, the rest neutral.
inline DirectionClass ascii_direction_class(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const bool alphanumeric = static_cast<unsigned>(byte - '0') < 10u || static_cast<unsigned>((byte | 0x20) - 'a') < 26u;
  return alphanumeric ? DirectionClass::Ltr : DirectionClass::Neutral;
}

// A segment whose glyphs each start a cluster of their own, in order; the
// cut takes the glyphs [begin, end) of them, whose first cluster starts at
// UTF-16 offset `start`.
struct OneToOneCut {
  const ShapedGlyph* glyphs;
  std::size_t glyph_total;
  std::size_t begin;
  std::size_t end;
  std::uint32_t start;
  std::string_view text;
  const ResolvedRunStyle* style;
  std::uint32_t run_index;
  std::uint32_t first_unit;   // the UTF-16 story offset of the segment's start
  std::string_view run_text;  // the run's text, which the segment is a slice of
  std::size_t segment_start;  // the segment's byte offset in the run's text
  float spacing_px;
  const BreakTable* breaks;
  std::size_t break_base;  // added to cluster ends before the break lookup
  bool classify_directions;
};

// A cluster per glyph, each glyph's cluster its start and the next one's its
// end; in ASCII text a UTF-16 unit per byte. Kept apart from the general cut,
// with the direction classing chosen once, so that the loop's few values
// stay in registers: it walks the glyphs by pointer, and the last glyph of
// the segment, which ends at the text's end, is cut after the loop. Returns
// the UTF-16 end of the last cluster.
template <bool kAscii, bool kClassify>
[[gnu::noinline]] std::uint32_t cut_one_to_one(const OneToOneCut& cut, ShapedClusters& output) {
  const std::size_t n = cut.end - cut.begin;
  // Exactly a cluster and a glyph per glyph: both lists are sized at once and
  // written through pointers, so that the loop neither tests their room nor
  // stores their ends.
  auto& clusters = output.clusters;
  auto& glyph_list = output.glyphs;
  auto first_glyph = static_cast<std::uint32_t>(glyph_list.size());
  clusters.resize(clusters.size() + n);
  glyph_list.resize(glyph_list.size() + n);
  ShapedCluster* cluster_out = clusters.data() + (clusters.size() - n);
  PositionedGlyph* glyph_out = glyph_list.data() + first_glyph;
  // The cut's terms and the table's flags in locals: the records written
  // below could otherwise alias them.
  const ResolvedRunStyle* const style = cut.style;
  const std::uint32_t run_index = cut.run_index;
  const char* const text = cut.text.data();
  const std::uint32_t first_unit = cut.first_unit;
  const float spacing_px = cut.spacing_px;
  // The flags from the segment's start on, and how many of them the table
  // holds; ends past them have none.
  const std::size_t break_base = cut.break_base;
  const std::size_t break_size = cut.breaks->size();
  const std::uint8_t* const break_flags = cut.breaks->data() + std::min(break_base, break_size);
  const std::size_t break_count = break_size > break_base ? break_size - break_base : 0;
  std::uint32_t start = cut.start;
  // The least advance (a NaN passed over) and the direction classes met, as
  // bits: what tells whether the clusters make a uniform stretch.
  float least_advance = INFINITY;
  unsigned classes = 0;
  // The thread's property table, found once for the segment rather than for
  // every character classed.
  const PropertyReader properties;
  const auto emit = [&](const ShapedGlyph& g, std::size_t t) [[gnu::always_inline]] {
    const std::size_t o = g.cluster;
    float advance = 0;
    advance += g.x_advance;
    // As in the general cut: the larger of the spacing and -advance, the
    // spacing when that is NaN.
    const float floor = -advance;
    const float spacing = spacing_px > floor || std::isnan(floor) ? spacing_px : floor;
    least_advance = advance < least_advance ? advance : least_advance;
    const std::uint8_t break_flag = t < break_count ? break_flags[t] : BreakTable::kNone;
    const std::string_view cluster_text(text + o, t - o);
    std::uint32_t end = 0;
    DirectionClass direction = DirectionClass::Neutral;
    if constexpr (kAscii) {
      end = first_unit + static_cast<std::uint32_t>(t);
      // A cluster of one byte, the usual one, is classed by that byte.
      if constexpr (kClassify) {
        direction = t - o == 1 ? ascii_direction_class(text[o]) : text_direction_class(cluster_text);
      }
    } else {
      const auto* s = reinterpret_cast<const std::uint8_t*>(text) + o;
      const std::uint32_t units = single_character_units(s, t - o);
      if (units == 1) {
        end = start + 1;
        // One character, known well-formed: decoded here and classed
        // without another pass over the text.
        if constexpr (kClassify) direction = character_direction_class(single_character(s, t - o), properties);
      } else {
        end = start + units_counted(cut.run_text, cut.segment_start + o, cut.segment_start + t);
        if constexpr (kClassify) direction = text_direction_class(cluster_text);
      }
    }
    *glyph_out++ = {g.glyph_id, start, 0.0f, g.x_advance, g.x_offset, g.y_offset};
    *cluster_out++ = {cluster_text,
                      style,
                      run_index,
                      first_glyph++,
                      1u,
                      start,
                      end,
                      advance + spacing,
                      spacing,
                      break_flag != BreakTable::kNone,
                      break_flag == BreakTable::kMandatory,
                      false,
                      direction};
    if constexpr (kClassify) classes |= 1u << static_cast<unsigned>(direction);
    start = end;
  };
  const ShapedGlyph* g = cut.glyphs + cut.begin;
  const ShapedGlyph* const last = cut.glyphs + cut.end;
  // Every glyph before the segment's last ends where the next one starts.
  const bool ends_text = cut.end == cut.glyph_total;
  for (const ShapedGlyph* const stop = ends_text ? last - 1 : last; g < stop; ++g) emit(g[0], g[1].cluster);
  if (ends_text && g < last) emit(*g, cut.text.size());
  constexpr unsigned kLtr = 1u << static_cast<unsigned>(DirectionClass::Ltr);
  constexpr unsigned kRtl = 1u << static_cast<unsigned>(DirectionClass::Rtl);
  // A cluster takes a spacing other than the segment's when the spacing is
  // NaN or less than its advance negated.
  const bool same_spacing = !std::isnan(spacing_px) && !(least_advance < -spacing_px);
  if (n > 0 && same_spacing && (classes & (kLtr | kRtl)) != (kLtr | kRtl)) {
    const DirectionClass strong = (classes & kLtr) != 0   ? DirectionClass::Ltr
                                  : (classes & kRtl) != 0 ? DirectionClass::Rtl
                                                          : DirectionClass::Neutral;
    output.stretches.push_back({clusters.size() - n, clusters.size(), strong});
  }
  return start;
}

// Room for n more elements, growing geometrically so that many small appends
// stay linear.
template <typename T, typename A>
void grow_for(std::vector<T, A>& list, std::size_t n) {
  if (list.capacity() - list.size() < n) list.reserve(std::max(list.size() + n, 2 * list.capacity()));
}

}  // namespace

namespace {

bool fits_cache_entry(const ShapingKeyView& key, std::size_t glyphs) {
  return key.text.size() <= ShapingCache::max_text_bytes && key.features.size() <= ShapingCache::max_features &&
         glyphs <= ShapingCache::max_entry_glyphs;
}

// A run's key, with its hash when its text fits an entry: only then is the
// cache looked at.
struct RunKey {
  ShapingKeyView view;
  std::size_t hash = 0;
  bool cacheable = false;
};

RunKey run_key(FontId id, std::string_view text, std::span<const OpenTypeFeature> features, float size) {
  RunKey key{{text, features, id, std::bit_cast<std::uint32_t>(size)}};
  key.cacheable = text.size() <= ShapingCache::max_text_bytes;
  if (key.cacheable) key.hash = shaping_key_hash(key.view);
  return key;
}

void store_run(const FontStore& store, const RunKey& key, std::span<const ShapedGlyph> glyphs) {
  ShapingCache& cache = store.shaping_cache();
  auto use = cache.use.take();
  take_shaping_record(cache.previous, key.view, key.hash);
  insert_shaping_record(cache, key.view, key.hash, glyphs);
}

// The run's glyphs when the cache holds them, a run found in the previous
// generation moved to the current one; they stay as they are until the
// cache next changes. Otherwise nothing.
std::optional<std::span<const ShapedGlyph>> cached_run(const FontStore& store, const RunKey& key) {
  if (!key.cacheable) return std::nullopt;
  ShapingCache& cache = store.shaping_cache();
  auto use = cache.use.take();
  if (const ShapingRecord* found = cache.current.entries.find(key.view, key.hash)) return found->glyphs();
  if (const ShapingRecord* promoted = take_shaping_record(cache.previous, key.view, key.hash)) {
    return insert_shaping_record(cache, key.view, key.hash, promoted->glyphs());
  }
  return std::nullopt;
}

// A run's glyphs from the cache, or shaped; `to_store` is set when they were
// shaped and belong in the cache once the caller is done with them.
std::expected<std::vector<ShapedGlyph>, FontStoreError> cached_or_shaped(const FontStore& store, const RunKey& key,
                                                                         float size, bool& to_store) {
  to_store = false;
  if (auto found = cached_run(store, key)) return std::vector<ShapedGlyph>(found->begin(), found->end());
  std::vector<ShapedGlyph> glyphs;
  if (auto shaped = shape_into(store, key.view.font_id, key.view.text, key.view.features, size, glyphs); !shaped) {
    return std::unexpected(std::move(shaped.error()));
  }
  to_store = key.cacheable && fits_cache_entry(key.view, glyphs.size());
  return glyphs;
}

}  // namespace

void store_shaped_run(const FontStore& store, const ShapingKey& key, std::span<const ShapedGlyph> glyphs) {
  const ShapingKeyView view = key.view();
  if (!fits_cache_entry(view, glyphs.size())) return;
  store_run(store, {view, shaping_key_hash(view), true}, glyphs);
}

std::expected<std::vector<ShapedGlyph>, FontStoreError> shape_text_run(const FontStore& store, FontId id,
                                                                       std::string_view text,
                                                                       std::span<const OpenTypeFeature> features,
                                                                       float size) {
  const RunKey key = run_key(id, text, features, size);
  bool to_store = false;
  auto glyphs = cached_or_shaped(store, key, size, to_store);
  if (to_store) store_run(store, key, *glyphs);
  return glyphs;
}

namespace {

// Cuts a segment's shaped glyphs, in the shaper's order, into clusters
// appended to the output; with a sink, offers them to it every window.
std::expected<void, LayoutError> cut_clusters(const ShapingSegment& segment, const ShapedGlyph* glyphs,
                                              std::size_t glyph_total, float size_px, float spacing_px,
                                              ShapedClusters& output) {
  // The glyphs in cluster order, the shaper's order kept within a cluster.
  // Left-to-right text arrives in that order already and right-to-left text
  // in the reverse order, whose clusters are turned round as blocks; anything
  // else is sorted.
  const std::string_view text = segment.text;
  const ResolvedRunStyle& style = segment.style;
  // The reordered glyphs go to the caller's room, so that right-to-left runs
  // do not each allocate them.
  ShapingScratch own;
  std::vector<ShapedGlyph>& reordered = (segment.scratch != nullptr ? *segment.scratch : own).reordered;
  // Most text gives one glyph per cluster, every glyph cluster starting a
  // character: then each glyph makes one cluster that ends where the next
  // glyph's begins, and no search for boundaries is needed. Such glyphs are
  // in cluster order already, so the test comes before any reordering.
  const std::size_t text_size = text.size();
  // In ASCII text every byte starts a character.
  const bool ascii = is_ascii(text);
  const auto starts_character = [&](std::size_t c) {
    return ascii || (static_cast<std::uint8_t>(text[c]) & 0xC0) != 0x80;
  };
  // Clusters that strictly ascend from 0, the last inside the text, all lie
  // inside it: they are tested in one pass without a branch per glyph, and
  // then, unless every byte starts a character, whether each starts one.
  const auto is_one_to_one = [&](const ShapedGlyph* list) {
    if (glyph_total == 0 || list[0].cluster != 0 || !starts_character(0)) return false;
    bool ascending = true;
    for (std::size_t k = 1; k < glyph_total; ++k) ascending &= list[k].cluster > list[k - 1].cluster;
    if (!ascending || list[glyph_total - 1].cluster >= text_size) return false;
    for (std::size_t k = 1; !ascii && k < glyph_total; ++k) {
      if (!starts_character(list[k].cluster)) return false;
    }
    return true;
  };
  bool one_to_one = is_one_to_one(glyphs);
  // Whether the clusters strictly descend, as in right-to-left text of a
  // glyph per cluster.
  const auto descends_strictly = [&] {
    for (std::size_t k = 1; k < glyph_total; ++k) {
      if (glyphs[k].cluster >= glyphs[k - 1].cluster) return false;
    }
    return true;
  };
  const auto cluster_less = [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.cluster < b.cluster; };
  if (!one_to_one && !std::is_sorted(glyphs, glyphs + glyph_total, cluster_less)) {
    if (descends_strictly()) {
      // Every cluster's block is one glyph: turned round glyph by glyph, in
      // one copy.
      reordered.assign(std::make_reverse_iterator(glyphs + glyph_total), std::make_reverse_iterator(glyphs));
    } else if (std::is_sorted(std::make_reverse_iterator(glyphs + glyph_total), std::make_reverse_iterator(glyphs),
                              cluster_less)) {
      reordered.resize(glyph_total);
      ShapedGlyph* out = reordered.data();
      for (std::size_t end = glyph_total; end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && glyphs[begin - 1].cluster == glyphs[end - 1].cluster) --begin;
        for (std::size_t k = begin; k < end; ++k) *out++ = glyphs[k];
        end = begin;
      }
    } else {
      reordered.assign(glyphs, glyphs + glyph_total);
      std::stable_sort(reordered.begin(), reordered.end(), cluster_less);
    }
    glyphs = reordered.data();
    one_to_one = is_one_to_one(glyphs);
  }

  // Cluster ends within the segment are looked up at this offset on.
  const std::size_t break_base = segment.base_offset + segment.segment_start;

  // Clusters run from one boundary to the next: 0, every glyph cluster
  // inside the text that starts a character, and the end of the text. The
  // glyphs in cluster order meet the boundaries in ascending order.
  Utf16Counter counter(segment.run_text);
  // Room for the most the segment can add: a cluster per glyph and one more.
  // Records are appended whole, so nothing is written twice.
  auto& glyph_list = output.glyphs;
  auto& cluster_list = output.clusters;
  // With a sink the lists hold about a window at a time.
  ClusterSink* const sink = segment.sink;
  const std::size_t window = sink != nullptr ? std::max<std::size_t>(1, sink->window()) : glyph_total + 1;
  grow_for(glyph_list, std::min(glyph_total, window));
  grow_for(cluster_list, std::min(glyph_total + 1, window));
  const FontWidthMetrics* width_override = style.face.width_override;
  const auto run_index = static_cast<std::uint32_t>(segment.run_index);
  // The cluster's advance with the width override and letter spacing
  // applied, and its break flags.
  const auto finish_cluster = [&](ShapedCluster& cluster, float pen, std::size_t t) {
    float advance = pen;
    if (width_override != nullptr) {
      if (auto table_advance = override_advance(*width_override, cluster.text, size_px)) advance = *table_advance;
    }
    // Negative spacing never makes a cluster narrower than nothing: the
    // larger of the two as fmax gives it (a NaN loses to a number, and of two
    // equal values the second is kept, so 0 against -0 is -0).
    const float floor = -advance;
    cluster.spacing = spacing_px > floor || std::isnan(floor) ? spacing_px : floor;
    cluster.width = advance + cluster.spacing;
    const std::uint8_t break_flag = segment.breaks.at(t + break_base);
    cluster.break_after = break_flag != BreakTable::kNone;
    cluster.mandatory = break_flag == BreakTable::kMandatory;
  };

  std::uint32_t start = segment.run_start + counter.units_before(segment.segment_start);
  if (one_to_one && width_override == nullptr) {
    OneToOneCut cut{glyphs,
                    glyph_total,
                    0,
                    0,
                    start,
                    text,
                    &style,
                    run_index,
                    start,
                    segment.run_text,
                    segment.segment_start,
                    spacing_px,
                    &segment.breaks,
                    break_base,
                    segment.classify_directions};
    while (cut.begin < glyph_total) {
      cut.end = cut.begin + std::min(window, glyph_total - cut.begin);
      if (ascii) {
        cut.start = cut.classify_directions ? cut_one_to_one<true, true>(cut, output)
                                            : cut_one_to_one<true, false>(cut, output);
      } else {
        cut.start = cut.classify_directions ? cut_one_to_one<false, true>(cut, output)
                                            : cut_one_to_one<false, false>(cut, output);
      }
      cut.begin = cut.end;
      if (sink != nullptr) {
        if (auto taken = sink->take(output); !taken) return taken;
      }
    }
  } else {
    std::size_t next_glyph = 0;
    std::size_t o = 0;
    std::size_t since_offer = 0;
    while (o < text_size) {
      std::size_t first = next_glyph;
      std::size_t t = text_size;
      if (one_to_one) {
        ++next_glyph;
        if (next_glyph < glyph_total) t = glyphs[next_glyph].cluster;
      } else {
        // The cluster's glyphs are those whose cluster is o; glyphs inside a
        // character before them are passed over.
        while (next_glyph < glyph_total && glyphs[next_glyph].cluster < o) ++next_glyph;
        first = next_glyph;
        while (next_glyph < glyph_total && glyphs[next_glyph].cluster == o) ++next_glyph;
        // The next boundary: the first later glyph cluster that starts a
        // character, or the end of the text.
        for (std::size_t k = next_glyph; k < glyph_total; ++k) {
          const std::size_t c = glyphs[k].cluster;
          if (c < text_size && (static_cast<std::uint8_t>(text[c]) & 0xC0) != 0x80) {
            t = c;
            break;
          }
        }
      }
      ShapedCluster& cluster = cluster_list.emplace_back(ShapedCluster{});
      cluster.text = std::string_view(text.data() + o, t - o);
      if (segment.classify_directions) cluster.direction = text_direction_class(cluster.text);
      cluster.style = &style;
      cluster.run_index = run_index;
      cluster.start = start;
      cluster.end = segment.run_start + counter.units_before(segment.segment_start + t);
      start = cluster.end;
      cluster.first_glyph = static_cast<std::uint32_t>(glyph_list.size());
      cluster.glyph_count = static_cast<std::uint32_t>(next_glyph - first);

      float pen = 0;
      for (std::size_t k = first; k < next_glyph; ++k) {
        const ShapedGlyph& g = glyphs[k];
        glyph_list.push_back({g.glyph_id, cluster.start, pen, g.x_advance, g.x_offset, g.y_offset});
        pen += g.x_advance;
      }
      finish_cluster(cluster, pen, t);
      o = t;
      if (sink != nullptr && ++since_offer == window) {
        since_offer = 0;
        if (auto taken = sink->take(output); !taken) return taken;
      }
    }
  }
  return {};
}

// The glyph at which a window's glyphs may be cut: the last that starts a
// cluster at or before byte `limit` of the text, after its first, where the
// shaper says that shaping the two sides apart gives what shaping them
// together gives. 0 when there is none, or when the clusters do not ascend.
std::size_t safe_cut(hb_buffer_t* buffer, std::string_view text, std::size_t limit) {
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  for (unsigned k = 1; k < count; ++k) {
    if (infos[k].cluster < infos[k - 1].cluster) return 0;
  }
  for (unsigned k = count; k-- > 1;) {
    const std::uint32_t c = infos[k].cluster;
    if (c > limit || c == infos[k - 1].cluster || (static_cast<std::uint8_t>(text[c]) & 0xC0) == 0x80) continue;
    if ((hb_glyph_info_get_glyph_flags(&infos[k]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) == 0) return k;
  }
  return 0;
}

// Shapes a long left-to-right segment a window of text at a time, each with
// the text around it as context, and cuts each window's glyphs up to the last
// place where the shaper allows a break well before the window's end; the
// next window starts there. The glyphs are those of shaping the text whole:
// HarfBuzz marks every glyph whose shaping reaches across its cluster's
// start, and the place lies further from the window's end than any lookup
// reaches. The direction and script guessed for the first window hold for
// all (they are the whole text's when that window has a character of a
// script). False, with nothing appended, when the segment is not of that
// kind and is to be shaped whole.
std::expected<bool, LayoutError> shape_in_windows(const ShapingSegment& segment,
                                                  std::span<const OpenTypeFeature> features, float size_px,
                                                  float spacing_px, ShapedClusters& output) {
  const FontFace* face = segment.store.face(segment.style.face.font_id);
  if (face == nullptr || face->shaper_font() == nullptr) return false;
  const std::string_view text = segment.text;
  const std::size_t window = std::max<std::size_t>(64, 8 * segment.sink->window());
  const std::size_t margin = window / 32;
  const ShaperFeatures hb_features(features);
  const float scale = pixels_per_unit(*face, size_px);
  // The glyphs of a window, in the caller's room.
  ShapingScratch own;
  GlyphList& kept_glyphs = (segment.scratch != nullptr ? *segment.scratch : own).window_glyphs;
  // The thread's buffer, given back after a window of a large text.
  std::size_t span = window;
  std::unique_ptr<hb_buffer_t, BufferDeleter>& buffer = shaping_buffer();
  struct ReleaseBuffer {
    std::unique_ptr<hb_buffer_t, BufferDeleter>& buffer;
    const std::size_t& span;
    ~ReleaseBuffer() {
      if (span > ShapingCache::max_text_bytes) buffer.reset();
    }
  } release_buffer{buffer, span};
  const std::uint32_t first_unit =
      segment.run_start + Utf16Counter(segment.run_text).units_before(segment.segment_start);
  Utf16Counter counter(text);
  hb_segment_properties_t properties{};
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = std::min(text.size(), from + span);
    while (to < text.size() && to > from && (static_cast<std::uint8_t>(text[to]) & 0xC0) == 0x80) --to;
    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), static_cast<unsigned>(from),
                       static_cast<int>(to - from));
    if (from == 0) {
      guess_segment_properties(buffer.get());
      hb_buffer_get_segment_properties(buffer.get(), &properties);
      const hb_script_t script = properties.script;
      if (properties.direction != HB_DIRECTION_LTR || script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
          script == HB_SCRIPT_UNKNOWN || script == HB_SCRIPT_INVALID) {
        return false;
      }
    } else {
      hb_buffer_set_segment_properties(buffer.get(), &properties);
    }
    hb_shape(face->shaping_font(), buffer.get(), hb_features.data(), hb_features.count());
    std::size_t taken = hb_buffer_get_length(buffer.get());
    std::size_t cut = to;
    if (to < text.size()) {
      taken = to - from > margin ? safe_cut(buffer.get(), text, to - margin) : 0;
      if (taken == 0) {
        // Nowhere to cut: a longer window.
        span *= 2;
        continue;
      }
      cut = hb_buffer_get_glyph_infos(buffer.get(), nullptr)[taken].cluster;
    }
    kept_glyphs.clear();
    read_glyphs(buffer.get(), taken, scale, static_cast<std::uint32_t>(from), kept_glyphs);
    const std::string_view piece = text.substr(from, cut - from);
    const ShapingSegment window_segment{segment.store,
                                        piece,
                                        segment.style,
                                        first_unit + counter.units_before(from),
                                        piece,
                                        segment.breaks,
                                        segment.run_index,
                                        0,
                                        segment.base_offset + segment.segment_start + from,
                                        segment.font_scale,
                                        segment.classify_directions,
                                        segment.sink,
                                        segment.scratch};
    if (auto cut_done = cut_clusters(window_segment, kept_glyphs.data(), taken, size_px, spacing_px, output);
        !cut_done) {
      return std::unexpected(std::move(cut_done.error()));
    }
    from = cut;
    span = window;
  }
  return true;
}

// The size and letter spacing in pixels that a segment is set at, and the
// features it is shaped with.
struct SegmentSetting {
  float size_px = 0;
  float spacing_px = 0;
  std::span<const OpenTypeFeature> features;
};

SegmentSetting segment_setting(const ShapingSegment& segment) {
  const ResolvedRunStyle& style = segment.style;
  float size = style.size;
  // Autofit sets shrunk text in whole points, halves rounded away from zero.
  if (!(segment.font_scale >= 1.0f)) size = std::max(1.0f, std::round(size * segment.font_scale));
  SegmentSetting setting;
  setting.size_px = size * 96.0f / 72.0f;
  setting.spacing_px = segment.font_scale * style.letter_spacing * 96.0f / 72.0f;
  // Ligatures would merge characters whose spacing or table widths apply one
  // by one.
  static constexpr OpenTypeFeature kNoLigatures[] = {{{'l', 'i', 'g', 'a'}, 0}, {{'c', 'l', 'i', 'g'}, 0}};
  if (setting.spacing_px != 0.0f || style.face.width_override != nullptr) setting.features = kNoLigatures;
  return setting;
}

}  // namespace

std::expected<void, LayoutError> shape_run_glyphs(const ShapingSegment& segment, ShapedClusters& output) {
  const std::string_view text = segment.text;
  if (text.empty()) return {};
  const SegmentSetting setting = segment_setting(segment);

  // A long text, which no cache entry holds, is shaped a window at a time
  // while its clusters go to the sink.
  if (segment.sink != nullptr && text.size() > ShapingCache::max_text_bytes) {
    auto windowed = shape_in_windows(segment, setting.features, setting.size_px, setting.spacing_px, output);
    if (!windowed) return std::unexpected(std::move(windowed.error()));
    if (*windowed) return {};
  }

  const RunKey key = run_key(segment.style.face.font_id, text, setting.features, setting.size_px);
  bool to_store = false;
  auto shaped = cached_or_shaped(segment.store, key, setting.size_px, to_store);
  if (!shaped) return std::unexpected(LayoutError::font(shaped.error().display()));
  if (auto cut = cut_clusters(segment, shaped->data(), shaped->size(), setting.size_px, setting.spacing_px, output);
      !cut) {
    return cut;
  }

  if (to_store) store_run(segment.store, key, *shaped);
  return {};
}

std::expected<std::size_t, LayoutError> shape_segment_glyphs(const ShapingSegment& segment, GlyphList& glyphs) {
  if (segment.text.empty()) return 0;
  const SegmentSetting setting = segment_setting(segment);
  const FontStore& store = segment.store;
  const FontId id = segment.style.face.font_id;
  const RunKey key = run_key(id, segment.text, setting.features, setting.size_px);
  if (auto found = cached_run(store, key)) {
    glyphs.insert(glyphs.end(), found->begin(), found->end());
    return found->size();
  }
  const std::size_t first = glyphs.size();
  if (auto shaped = shape_into(store, id, segment.text, setting.features, setting.size_px, glyphs); !shaped) {
    return std::unexpected(LayoutError::font(shaped.error().display()));
  }
  const std::size_t count = glyphs.size() - first;
  if (key.cacheable && fits_cache_entry(key.view, count)) {
    store_run(store, key, std::span<const ShapedGlyph>(glyphs).subspan(first));
  }
  return count;
}

void cut_segment_glyphs(const ShapingSegment& segment, std::span<const ShapedGlyph> glyphs, ShapedClusters& output) {
  if (segment.text.empty()) return;
  const SegmentSetting setting = segment_setting(segment);
  // Without a sink the cut cannot fail.
  (void)cut_clusters(segment, glyphs.data(), glyphs.size(), setting.size_px, setting.spacing_px, output);
}

}  // namespace velmora::text

#pragma once
// The faces a presentation's host registered, with the metrics layout needs
// and the caches that make repeated layout cheap. No font is built in and no
// system font is read: text is measured only against registered faces.
//
// FreeType checks a face when it is registered and keeps it for glyph
// outlines; HarfBuzz, over the same bytes, maps code points, gives advances and
// shapes. Each store has its own FreeType library and caches; stores share
// only HarfBuzz's faces over equal bytes, which nothing changes after
// creation and HarfBuzz lets several threads use at once.
#include <ft2build.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include FT_FREETYPE_H
#include <hb.h>

#include "text/cached_shaper_font.hpp"
#include "text/exclusive_use.hpp"
#include "text/font_width_table.hpp"
#include "text/layout_error.hpp"
#include "text/paragraph_cache.hpp"
#include "text/shaping_cache.hpp"

namespace velmora::text {

struct FontStoreError {
  enum class Kind : std::uint8_t { Parse, MissingTable, UnknownFontId, GlyphOutOfRange, GlyphOutline };
  Kind kind = Kind::Parse;
  std::string text;            // Parse, GlyphOutline: the complaint; MissingTable: the table tag
  std::uint16_t glyph_id = 0;  // GlyphOutOfRange

  bool operator==(const FontStoreError&) const = default;

  static FontStoreError parse(std::string message);
  static FontStoreError missing_table(std::string tag);
  static FontStoreError unknown_font_id();
  static FontStoreError glyph_out_of_range(std::uint16_t glyph_id);
  static FontStoreError glyph_outline(std::string message);

  // "font parse error: {}", "font is missing required table {}", "unknown
  // FontId for this FontStore", "glyph id {} out of range for this font",
  // "glyph outline error: {}".
  std::string display() const;
};

// A code point's glyph and advance in font units; both absent when the face
// does not map it (glyph 0 counts as unmapped).
struct GlyphInfo {
  std::optional<float> advance;
  std::optional<std::uint16_t> glyph_id;

  bool operator==(const GlyphInfo&) const = default;
};

// Pixels; descent is positive downwards.
struct LineMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
};

// A face filed under a family and style, or chosen to stand in for one. The
// overrides name the width-table row that layout measures with instead of the
// face's own advances or vertical metrics.
struct RegisteredFace {
  std::string family;  // as registered, untrimmed
  std::string normalized_family;
  const FontWidthMetrics* width_override = nullptr;
  const FontWidthMetrics* metrics_override = nullptr;
  FontId font_id = 0;

  bool operator==(const RegisteredFace&) const = default;
};

// A font's bytes and HarfBuzz's face and font over them. HarfBuzz prepares
// a face's tables and shaping plans on first use and keeps them with the
// face; stores that register equal bytes share one, so a new store shapes
// with what earlier stores of the process prepared while any of them lives.
// Nothing changes them after creation, and HarfBuzz allows shaping with them
// from several threads at once. The font text is shaped with keeps the
// glyphs and advances the shaper's font has given, for every store.
struct SharedShaperFace {
  std::vector<std::uint8_t> bytes;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // null when HarfBuzz rejected the bytes
  // Over `font`, while there is one; declared after the bytes, so that it
  // goes before them.
  std::unique_ptr<CachedShaperFont> cached;

  SharedShaperFace() = default;
  SharedShaperFace(const SharedShaperFace&) = delete;
  SharedShaperFace& operator=(const SharedShaperFace&) = delete;
  ~SharedShaperFace();
};

class FontFace {
 public:
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  std::span<const std::uint8_t> bytes() const { return shaper_->bytes; }
  // The FreeType face over the bytes, for glyph outlines.
  FT_Face outline_face() const { return outline_face_; }
  // The shaper's font over the bytes; null when HarfBuzz rejected bytes that
  // FreeType accepted (such a face maps nothing and cannot be shaped).
  hb_font_t* shaper_font() const { return shaper_font_; }
  // The font text is shaped with: the shaper's font, with the glyphs and
  // advances it has given kept beside it. Null with shaper_font().
  hb_font_t* shaping_font() const { return shaper_->cached ? shaper_->cached->font() : nullptr; }
  std::uint16_t units_per_em() const { return units_per_em_; }
  std::int16_t ascender() const { return ascender_; }
  std::int16_t descender() const { return descender_; }
  std::int16_t line_gap() const { return line_gap_; }
  // The OS/2 code pages include Japanese, simplified or traditional Chinese
  // or Korean.
  bool cjk_code_pages() const { return cjk_code_pages_; }

 private:
  friend class FontStore;
  FontFace() = default;

  // The bytes and the shaper's objects over them, shared by every face of
  // the process registered from equal bytes; declared first so that they
  // outlive the FreeType face that reads the bytes.
  std::shared_ptr<const SharedShaperFace> shaper_;
  FT_Face outline_face_ = nullptr;
  hb_font_t* shaper_font_ = nullptr;
  std::uint16_t units_per_em_ = 0;
  std::int16_t ascender_ = 0;
  std::int16_t descender_ = 0;
  std::int16_t line_gap_ = 0;
  bool cjk_code_pages_ = false;

  mutable std::unordered_map<std::uint32_t, GlyphInfo> glyph_cache_;
  mutable ExclusiveUse glyph_cache_use_;
};

struct FamilyKey {
  std::string normalized_family;
  bool bold = false;
  bool italic = false;

  bool operator==(const FamilyKey&) const = default;
};

struct FamilyKeyHash {
  std::size_t operator()(const FamilyKey& key) const;
};

using FamilyMap = std::unordered_map<FamilyKey, RegisteredFace, FamilyKeyHash>;

class FontStore {
 public:
  static constexpr std::size_t max_font_bytes = 33'554'432;
  static constexpr std::size_t max_faces = 256;
  static constexpr std::size_t max_glyph_cache_entries = 8'192;

  FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;
  ~FontStore();

  // Checks and keeps a face, files it under (family, bold, italic), replacing
  // an earlier face of that key, and returns its id. A failure leaves the
  // store as it was.
  std::expected<FontId, LayoutError> register_font(std::string_view family, std::span<const std::uint8_t> data,
                                                   bool bold, bool italic);

  // The glyph and advance of a code point, through the face's glyph cache.
  std::expected<GlyphInfo, FontStoreError> glyph_metrics(FontId id, std::uint32_t code_point) const;

  std::size_t face_count() const { return faces_.size(); }
  // Null for an id outside the face list.
  const FontFace* face(FontId id) const { return id < faces_.size() ? faces_[id].get() : nullptr; }

  const FamilyMap& families() const { return families_; }
  const RegisteredFace* find_family(std::string_view normalized_family, bool bold, bool italic) const;
  // The normalized family of the first face registered; it stands in for
  // every family that has no face.
  const std::optional<std::string>& default_family() const { return default_family_; }
  // The first face registered, while there is one.
  std::optional<FontId> fallback_face() const { return faces_.empty() ? std::nullopt : std::optional<FontId>(0); }
  // A value no other store in the process has.
  std::uint64_t identity() const { return identity_; }

  // The shaping cache, filled through read-only access to the store.
  ShapingCache& shaping_cache() const { return shaping_cache_; }
  // The paragraph layout cache, emptied by every registration.
  ParagraphCache& paragraph_cache() const { return paragraph_cache_; }

 private:
  FT_Library library_ = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces_;
  FamilyMap families_;
  std::optional<std::string> default_family_;
  std::uint64_t identity_ = 0;
  mutable ShapingCache shaping_cache_;
  mutable ParagraphCache paragraph_cache_;
};

// The text without the Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

// Trims White_Space from both ends and applies full Unicode lower-casing.
std::string normalize_family_key(std::string_view family);

// Line metrics of a face at a pixel size. CJK faces get extra room above and
// below in place of the line gap; otherwise the line gap is folded into the
// ascent.
LineMetrics compute_line_metrics(const FontFace& face, float size);

// Whether the face's advances of a sample text match the row's widths within
// 0.002 em.
bool matches_metric_widths(const FontStore& store, FontId id, const FontWidthMetrics& row);

// The row as width override unless the face's advances match it, and as
// metrics override unless the face's vertical metrics match it.
std::pair<const FontWidthMetrics*, const FontWidthMetrics*> compute_metric_overrides(const FontStore& store, FontId id,
                                                                                     const FontWidthMetrics& row);

}  // namespace velmora::text

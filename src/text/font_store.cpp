#include "text/font_store.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "text/unicode_properties.hpp"

namespace velmora::text {
namespace {

// FreeType's own message for each error code (its library is built without
// FT_Error_String).
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
  {                       \
    0, nullptr            \
  }                       \
  }                       \
  ;
struct FreeTypeMessage {
  int code;
  const char* text;
};
const FreeTypeMessage kFreeTypeMessages[] =
#include FT_ERRORS_H

    std::string freetype_message(FT_Error error) {
  for (const FreeTypeMessage& m : kFreeTypeMessages) {
    if (m.text != nullptr && m.code == error) return m.text;
  }
  return "FreeType error " + std::to_string(error);
}

std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::int16_t read_i16(const std::uint8_t* p) { return static_cast<std::int16_t>(read_u16(p)); }
std::uint32_t read_u32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The first `wanted` bytes of a table, or nothing when the table is missing or
// shorter than `needed`.
std::optional<std::vector<std::uint8_t>> load_table(FT_Face face, FT_ULong tag, FT_ULong needed, FT_ULong wanted) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length < needed) return std::nullopt;
  std::vector<std::uint8_t> bytes(std::min(length, wanted));
  FT_ULong read = bytes.size();
  if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &read) != 0) return std::nullopt;
  return bytes;
}

std::atomic<std::uint64_t> next_store_identity{1};

constexpr std::string_view kWidthSample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,";

}  // namespace

std::string FontStoreError::display() const {
  switch (kind) {
    case Kind::Parse:
      return "font parse error: " + text;
    case Kind::MissingTable:
      return "font is missing required table " + text;
    case Kind::UnknownFontId:
      return "unknown FontId for this FontStore";
    case Kind::GlyphOutOfRange:
      return "glyph id " + std::to_string(glyph_id) + " out of range for this font";
    case Kind::GlyphOutline:
      return "glyph outline error: " + text;
  }
  return {};
}

FontStoreError FontStoreError::parse(std::string message) { return {Kind::Parse, std::move(message), 0}; }
FontStoreError FontStoreError::missing_table(std::string tag) { return {Kind::MissingTable, std::move(tag), 0}; }
FontStoreError FontStoreError::unknown_font_id() { return {Kind::UnknownFontId, {}, 0}; }
FontStoreError FontStoreError::glyph_out_of_range(std::uint16_t glyph_id) {
  return {Kind::GlyphOutOfRange, {}, glyph_id};
}
FontStoreError FontStoreError::glyph_outline(std::string message) {
  return {Kind::GlyphOutline, std::move(message), 0};
}

SharedShaperFace::~SharedShaperFace() {
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

FontFace::~FontFace() {
  if (outline_face_ != nullptr) FT_Done_Face(outline_face_);
}

namespace {

// The shared face over bytes equal to `data`: one that a living store holds,
// or a new one.
std::shared_ptr<const SharedShaperFace> shared_shaper_face(std::span<const std::uint8_t> data) {
  static std::mutex mutex;
  static std::vector<std::weak_ptr<const SharedShaperFace>> held;
  std::lock_guard lock(mutex);
  std::shared_ptr<const SharedShaperFace> found;
  // Faces no store holds any more leave the list as it is searched.
  std::erase_if(held, [&](const std::weak_ptr<const SharedShaperFace>& weak) {
    std::shared_ptr<const SharedShaperFace> face = weak.lock();
    if (!face) return true;
    if (!found && face->bytes.size() == data.size() && std::ranges::equal(face->bytes, data)) found = std::move(face);
    return false;
  });
  if (found) return found;

  auto face = std::make_shared<SharedShaperFace>();
  face->bytes.assign(data.begin(), data.end());
  // A blob HarfBuzz cannot read as a font gives a face without tables.
  face->blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes.data()),
                              static_cast<unsigned>(face->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face->face = hb_face_create(face->blob, 0);
  hb_face_make_immutable(face->face);
  if (hb_face_get_table_tags(face->face, 0, nullptr, nullptr) != 0) {
    // The font's scale is its own units per em, so positions come in font units.
    face->font = hb_font_create(face->face);
    hb_font_make_immutable(face->font);
    face->cached = std::make_unique<CachedShaperFont>(face->font);
  }
  held.push_back(face);
  return face;
}

}  // namespace

std::size_t FamilyKeyHash::operator()(const FamilyKey& key) const {
  const std::size_t h = std::hash<std::string>{}(key.normalized_family);
  return h ^ (std::size_t{key.bold} << 1) ^ (std::size_t{key.italic} << 2);
}

FontStore::FontStore() : identity_(next_store_identity.fetch_add(1, std::memory_order_relaxed)) {
  // Without its library the store could hold no face at all.
  if (FT_Init_FreeType(&library_) != 0) std::abort();
}

FontStore::~FontStore() {
  faces_.clear();
  FT_Done_FreeType(library_);
}

std::expected<FontId, LayoutError> FontStore::register_font(std::string_view family, std::span<const std::uint8_t> data,
                                                            bool bold, bool italic) {
  if (data.size() > max_font_bytes) {
    return std::unexpected(LayoutError::limit("font exceeds " + std::to_string(max_font_bytes) + " bytes"));
  }
  if (faces_.size() >= max_faces) {
    return std::unexpected(LayoutError::limit("more than " + std::to_string(max_faces) + " font faces"));
  }
  if (trim_white_space(family).empty()) return std::unexpected(LayoutError::font("font family is empty"));

  std::unique_ptr<FontFace> face(new FontFace());
  face->shaper_ = shared_shaper_face(data);
  face->shaper_font_ = face->shaper_->font;
  const std::vector<std::uint8_t>& bytes = face->shaper_->bytes;
  const auto fail = [](const FontStoreError& error) { return std::unexpected(LayoutError::font(error.display())); };

  if (FT_Error error =
          FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face->outline_face_)) {
    face->outline_face_ = nullptr;
    return fail(FontStoreError::parse(freetype_message(error)));
  }
  const auto head = load_table(face->outline_face_, TTAG_head, 54, 54);
  if (!head) return fail(FontStoreError::missing_table("head"));
  const auto hhea = load_table(face->outline_face_, TTAG_hhea, 36, 36);
  if (!hhea) return fail(FontStoreError::missing_table("hhea"));
  const auto os2 = load_table(face->outline_face_, TTAG_OS2, 78, 82);
  if (!os2) return fail(FontStoreError::missing_table("OS/2"));

  face->units_per_em_ = read_u16(head->data() + 18);
  face->ascender_ = read_i16(hhea->data() + 4);
  face->descender_ = read_i16(hhea->data() + 6);
  face->line_gap_ = read_i16(hhea->data() + 8);
  const std::uint16_t os2_version = read_u16(os2->data());
  const std::uint32_t code_pages = os2_version != 0 && os2->size() >= 82 ? read_u32(os2->data() + 78) : 0;
  // Japanese, simplified Chinese, Korean Wansung, traditional Chinese.
  face->cjk_code_pages_ = (code_pages & 0x001E0000u) != 0;

  const auto id = static_cast<FontId>(faces_.size());
  faces_.push_back(std::move(face));

  std::string normalized = normalize_family_key(family);
  RegisteredFace record{std::string(family), normalized, nullptr, nullptr, id};
  if (const FontWidthMetrics* row = find_font_width_row(normalized, bold, italic)) {
    std::tie(record.width_override, record.metrics_override) = compute_metric_overrides(*this, id, *row);
  }
  families_.insert_or_assign(FamilyKey{normalized, bold, italic}, std::move(record));
  if (!default_family_) default_family_ = std::move(normalized);
  // A new face can change the face a family resolves to.
  paragraph_cache_.clear();
  return id;
}

const RegisteredFace* FontStore::find_family(std::string_view normalized_family, bool bold, bool italic) const {
  auto it = families_.find(FamilyKey{std::string(normalized_family), bold, italic});
  return it == families_.end() ? nullptr : &it->second;
}

std::expected<GlyphInfo, FontStoreError> FontStore::glyph_metrics(FontId id, std::uint32_t code_point) const {
  const FontFace* face = this->face(id);
  if (face == nullptr) return std::unexpected(FontStoreError::unknown_font_id());
  auto use = face->glyph_cache_use_.take();
  auto& cache = face->glyph_cache_;
  if (auto it = cache.find(code_point); it != cache.end()) return it->second;

  GlyphInfo info;
  hb_codepoint_t glyph = 0;
  // HarfBuzz's character map choice, with its rule for symbol fonts: a code
  // point up to U+00FF missing from a symbol map is looked up at U+F000 plus
  // the code point.
  if (face->shaper_font_ != nullptr && hb_font_get_nominal_glyph(face->shaper_font_, code_point, &glyph) &&
      glyph != 0 && glyph <= 0xFFFF) {
    info.glyph_id = static_cast<std::uint16_t>(glyph);
    info.advance = static_cast<float>(hb_font_get_glyph_h_advance(face->shaper_font_, glyph));
  }
  if (cache.size() >= max_glyph_cache_entries) cache.clear();
  cache.emplace(code_point, info);
  return info;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(s, start, previous, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string normalize_family_key(std::string_view family) {
  const std::string_view trimmed = trim_white_space(family);
  std::string lowered;
  icu::StringByteSink<std::string> sink(&lowered);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())), sink,
                            nullptr, status);
  return U_SUCCESS(status) ? lowered : std::string(trimmed);
}

LineMetrics compute_line_metrics(const FontFace& face, float size) {
  if (!(size > 0) || std::isinf(size) || face.units_per_em() == 0) return {};
  size = std::min(size, 2184.0f);
  const float scale = size / static_cast<float>(face.units_per_em());
  const std::int32_t ascender = face.ascender();
  const std::int32_t descender = face.descender();
  float ascent = 0;
  float descent = 0;
  if (face.cjk_code_pages() && ascender - descender > 0) {
    // 0.29999995 is the float two steps below 0.3.
    const float extra = static_cast<float>(ascender - descender) * 0.29999995f * 0.5f;
    ascent = static_cast<float>(ascender) + extra;
    descent = extra - static_cast<float>(descender);
  } else {
    ascent = static_cast<float>(std::max(0, ascender + std::int32_t{face.line_gap()}));
    descent = static_cast<float>(std::max(0, -descender));
  }
  return {ascent * scale, descent * scale, 0};
}

bool matches_metric_widths(const FontStore& store, FontId id, const FontWidthMetrics& row) {
  const FontFace* face = store.face(id);
  if (face == nullptr || face->units_per_em() == 0) return true;
  const auto units_per_em = static_cast<float>(face->units_per_em());
  for (char c : kWidthSample) {
    const std::uint16_t width = row.ascii_widths[static_cast<unsigned char>(c) - 0x20];
    if (width == 0) continue;
    auto info = store.glyph_metrics(id, static_cast<unsigned char>(c));
    if (!info || !info->glyph_id || !info->advance) return false;
    if (std::fabs(static_cast<float>(width) / 1000.0f - *info->advance / units_per_em) > 0.002f) return false;
  }
  return true;
}

std::pair<const FontWidthMetrics*, const FontWidthMetrics*> compute_metric_overrides(const FontStore& store, FontId id,
                                                                                     const FontWidthMetrics& row) {
  const FontWidthMetrics* width_override = matches_metric_widths(store, id, row) ? nullptr : &row;
  const FontFace* face = store.face(id);
  if (face == nullptr) return {width_override, nullptr};
  if (face->units_per_em() == 0) return {width_override, nullptr};
  const auto units_per_em = static_cast<float>(face->units_per_em());
  const auto close = [&](std::int32_t row_value, std::int16_t face_value) {
    const float difference =
        std::fabs(static_cast<float>(row_value) / 1000.0f - static_cast<float>(face_value) / units_per_em);
    return difference <= 0.002f;  // false for NaN
  };
  const bool matches = close(row.ascent, face->ascender()) && close(row.descent, face->descender()) &&
                       close(row.line_gap, face->line_gap());
  return {width_override, matches ? nullptr : &row};
}

}  // namespace velmora::text

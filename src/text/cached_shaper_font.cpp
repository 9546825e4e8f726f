#include "text/cached_shaper_font.hpp"

namespace velmora::text {
namespace {

constexpr unsigned kSlotBits = 11;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// An answer as one word: bit 63 marks it written, bits 33 to 53 hold the
// code point, bit 32 whether the font maps it and bits 0 to 31 the glyph.
constexpr std::uint64_t kWritten = std::uint64_t{1} << 63;
constexpr std::uint64_t kMapped = std::uint64_t{1} << 32;

std::uint64_t answer(hb_codepoint_t code_point, bool mapped, hb_codepoint_t glyph) {
  return kWritten | (std::uint64_t{code_point} << 33) | (mapped ? kMapped : 0) | glyph;
}

// The slot of a code point or glyph.
std::size_t slot_of(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kSlotBits); }

}  // namespace

hb_font_funcs_t* CachedShaperFont::funcs() {
  static hb_font_funcs_t* const made = [] {
    hb_font_funcs_t* funcs = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(funcs, &CachedShaperFont::nominal_glyph, nullptr, nullptr);
    hb_font_funcs_set_nominal_glyphs_func(funcs, &CachedShaperFont::nominal_glyphs, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advances_func(funcs, &CachedShaperFont::h_advances, nullptr, nullptr);
    hb_font_funcs_make_immutable(funcs);
    return funcs;
  }();
  return made;
}

CachedShaperFont::CachedShaperFont(hb_font_t* parent) : parent_(parent), font_(hb_font_create_sub_font(parent)) {
  hb_font_set_funcs(font_, funcs(), this, nullptr);
  hb_font_make_immutable(font_);
}

CachedShaperFont::~CachedShaperFont() {
  hb_font_destroy(font_);
  delete[] answers_.load(std::memory_order_relaxed);
  delete[] advances_.load(std::memory_order_relaxed);
}

std::atomic<std::uint64_t>* CachedShaperFont::slots(std::atomic<std::atomic<std::uint64_t>*>& table) {
  std::atomic<std::uint64_t>* made = table.load(std::memory_order_acquire);
  if (made != nullptr) return made;
  auto* fresh = new std::atomic<std::uint64_t>[kSlots]();
  if (table.compare_exchange_strong(made, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) return fresh;
  delete[] fresh;
  return made;
}

// Kept apart from the answers already held, so that the shaper's questions
// that the tables answer, nearly all of them, take a few instructions each
// where the callbacks ask them.
[[gnu::noinline]] bool CachedShaperFont::glyph_from_parent(hb_codepoint_t code_point, hb_codepoint_t& glyph) {
  // Code points beyond Unicode's range have no slot: the parent answers.
  if (code_point > 0x10FFFF) return hb_font_get_nominal_glyph(parent_, code_point, &glyph) != 0;
  std::atomic<std::uint64_t>& slot = slots(answers_)[slot_of(code_point)];
  hb_codepoint_t found = 0;
  const bool mapped = hb_font_get_nominal_glyph(parent_, code_point, &found) != 0;
  slot.store(answer(code_point, mapped, found), std::memory_order_relaxed);
  // As the parent does, the glyph is written only when the font maps the
  // code point.
  if (mapped) glyph = found;
  return mapped;
}

inline bool CachedShaperFont::glyph_of(hb_codepoint_t code_point, hb_codepoint_t& glyph) {
  const std::atomic<std::uint64_t>* const answers = answers_.load(std::memory_order_acquire);
  if (code_point > 0x10FFFF || answers == nullptr) return glyph_from_parent(code_point, glyph);
  const std::uint64_t slot = answers[slot_of(code_point)].load(std::memory_order_relaxed);
  if ((slot & ~(kMapped | 0xFFFFFFFFu)) != answer(code_point, false, 0)) return glyph_from_parent(code_point, glyph);
  if ((slot & kMapped) == 0) return false;
  glyph = static_cast<hb_codepoint_t>(slot & 0xFFFFFFFFu);
  return true;
}

hb_bool_t CachedShaperFont::nominal_glyph(hb_font_t*, void* data, hb_codepoint_t code_point, hb_codepoint_t* glyph,
                                          void*) {
  return static_cast<CachedShaperFont*>(data)->glyph_of(code_point, *glyph);
}

unsigned CachedShaperFont::nominal_glyphs(hb_font_t*, void* data, unsigned count,
                                          const hb_codepoint_t* first_code_point, unsigned code_point_stride,
                                          hb_codepoint_t* first_glyph, unsigned glyph_stride, void*) {
  auto* self = static_cast<CachedShaperFont*>(data);
  for (unsigned i = 0; i < count; ++i) {
    if (!self->glyph_of(*first_code_point, *first_glyph)) {
      // HarfBuzz answers a row through single questions the same way: the
      // glyph it starts each answer from is 0.
      *first_glyph = 0;
      return i;
    }
    first_code_point =
        reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(first_code_point) + code_point_stride);
    first_glyph = reinterpret_cast<hb_codepoint_t*>(reinterpret_cast<char*>(first_glyph) + glyph_stride);
  }
  return count;
}

void CachedShaperFont::h_advances(hb_font_t*, void* data, unsigned count, const hb_codepoint_t* first_glyph,
                                  unsigned glyph_stride, hb_position_t* first_advance, unsigned advance_stride, void*) {
  auto* self = static_cast<CachedShaperFont*>(data);
  std::atomic<std::uint64_t>* const advances = slots(self->advances_);
  for (unsigned i = 0; i < count; ++i) {
    const hb_codepoint_t glyph = *first_glyph;
    if (glyph == 0xFFFFFFFFu) {
      // A glyph whose id plus one does not fit: the parent answers.
      *first_advance = hb_font_get_glyph_h_advance(self->parent_, glyph);
    } else {
      std::atomic<std::uint64_t>& slot = advances[slot_of(glyph)];
      std::uint64_t held = slot.load(std::memory_order_relaxed);
      if (held >> 32 != std::uint64_t{glyph} + 1) {
        const hb_position_t advance = hb_font_get_glyph_h_advance(self->parent_, glyph);
        held = (std::uint64_t{glyph} + 1) << 32 | static_cast<std::uint32_t>(advance);
        slot.store(held, std::memory_order_relaxed);
      }
      *first_advance = static_cast<hb_position_t>(static_cast<std::uint32_t>(held));
    }
    first_glyph = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(first_glyph) + glyph_stride);
    first_advance = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(first_advance) + advance_stride);
  }
}

}  // namespace velmora::text

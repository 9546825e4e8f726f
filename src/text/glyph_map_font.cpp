#include "text/glyph_map_font.hpp"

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

std::size_t slot_of(hb_codepoint_t code_point) { return (code_point * 0x9E3779B1u) >> (32 - kSlotBits); }

}  // namespace

hb_font_funcs_t* GlyphMapFont::funcs() {
  static hb_font_funcs_t* const made = [] {
    hb_font_funcs_t* funcs = hb_font_funcs_create();
    hb_font_funcs_set_nominal_glyph_func(funcs, &GlyphMapFont::nominal_glyph, nullptr, nullptr);
    hb_font_funcs_make_immutable(funcs);
    return funcs;
  }();
  return made;
}

GlyphMapFont::GlyphMapFont(hb_font_t* parent) : parent_(parent), font_(hb_font_create_sub_font(parent)) {
  hb_font_set_funcs(font_, funcs(), this, nullptr);
  hb_font_make_immutable(font_);
}

GlyphMapFont::~GlyphMapFont() { hb_font_destroy(font_); }

hb_bool_t GlyphMapFont::nominal_glyph(hb_font_t*, void* data, hb_codepoint_t code_point, hb_codepoint_t* glyph, void*) {
  auto* self = static_cast<GlyphMapFont*>(data);
  // Code points beyond Unicode's range have no slot: the parent answers.
  if (code_point > 0x10FFFF) return hb_font_get_nominal_glyph(self->parent_, code_point, glyph);
  if (!self->answers_) self->answers_ = std::make_unique<std::uint64_t[]>(kSlots);
  std::uint64_t& slot = self->answers_[slot_of(code_point)];
  if ((slot & ~(kMapped | 0xFFFFFFFFu)) != answer(code_point, false, 0)) {
    hb_codepoint_t found = 0;
    const bool mapped = hb_font_get_nominal_glyph(self->parent_, code_point, &found) != 0;
    slot = answer(code_point, mapped, found);
  }
  // As the parent does, the glyph is written only when the font maps the
  // code point.
  if ((slot & kMapped) == 0) return false;
  *glyph = static_cast<hb_codepoint_t>(slot & 0xFFFFFFFFu);
  return true;
}

}  // namespace velmora::text

#pragma once
// A HarfBuzz font that answers the shaper's questions of a code point's
// glyph and a glyph's advance from small tables of the parent font's earlier
// answers. Shaping asks for the glyph of every character at least once, and
// for each again while it normalizes, and for the advance of every glyph;
// the font's own tables are searched only for characters and glyphs not met
// before. Everything else (extents, origins) is the parent font's, at the
// parent's scale, so shaping with it gives exactly what shaping with the
// parent gives. One serves every store that shares the parent, on any
// thread: each answer is one word, written and read whole, that names what
// it answers, and the tables are made once by whichever call needs them
// first.
#include <hb.h>

#include <atomic>
#include <cstdint>

namespace velmora::text {

class CachedShaperFont {
 public:
  // A font over `parent`, which it keeps a reference to.
  explicit CachedShaperFont(hb_font_t* parent);
  CachedShaperFont(const CachedShaperFont&) = delete;
  CachedShaperFont& operator=(const CachedShaperFont&) = delete;
  ~CachedShaperFont();

  hb_font_t* font() const { return font_; }

 private:
  // The functions every such font is given, made once.
  static hb_font_funcs_t* funcs();
  static hb_bool_t nominal_glyph(hb_font_t* font, void* data, hb_codepoint_t code_point, hb_codepoint_t* glyph,
                                 void* user_data);
  // The glyphs of code points in a row up to the first the font lacks,
  // whose glyph is written as 0; returns how many it mapped.
  static unsigned nominal_glyphs(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* first_code_point,
                                 unsigned code_point_stride, hb_codepoint_t* first_glyph, unsigned glyph_stride,
                                 void* user_data);
  static void h_advances(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* first_glyph,
                         unsigned glyph_stride, hb_position_t* first_advance, unsigned advance_stride, void* user_data);

  // The glyph of a code point, written only when the font maps it.
  bool glyph_of(hb_codepoint_t code_point, hb_codepoint_t& glyph);
  // The same when the tables do not hold the answer yet: asks the parent
  // and keeps its answer.
  bool glyph_from_parent(hb_codepoint_t code_point, hb_codepoint_t& glyph);

  // A table's slots, made zero (unwritten) by the first call that needs
  // them; a call that loses the race to make them uses the winner's.
  static std::atomic<std::uint64_t>* slots(std::atomic<std::atomic<std::uint64_t>*>& table);

  hb_font_t* parent_;
  hb_font_t* font_;
  // The answers, by a hash of the code point, each entry holding its code
  // point: one slot per hash, a later answer replacing an earlier. Made on
  // the first question, so that faces never shaped cost nothing.
  std::atomic<std::atomic<std::uint64_t>*> answers_{nullptr};
  // The advances, likewise by a hash of the glyph: the glyph id plus one
  // (0 for a slot not written) above the advance's 32 bits.
  std::atomic<std::atomic<std::uint64_t>*> advances_{nullptr};
};

}  // namespace velmora::text

#pragma once
// A HarfBuzz font that answers the shaper's code point to glyph questions
// from a small table of earlier answers. Shaping asks for the glyph of every
// character at least once, and for each again while it normalizes; the
// font's own character map is searched only for characters not met before.
// Everything else (advances, extents, origins) is the parent font's, at the
// parent's scale, so shaping with it gives exactly what shaping with the
// parent gives.
#include <hb.h>

#include <cstdint>
#include <memory>

namespace velmora::text {

class GlyphMapFont {
 public:
  // A font over `parent`, which it keeps a reference to.
  explicit GlyphMapFont(hb_font_t* parent);
  GlyphMapFont(const GlyphMapFont&) = delete;
  GlyphMapFont& operator=(const GlyphMapFont&) = delete;
  ~GlyphMapFont();

  hb_font_t* font() const { return font_; }

 private:
  // The functions every such font is given, made once.
  static hb_font_funcs_t* funcs();
  static hb_bool_t nominal_glyph(hb_font_t* font, void* data, hb_codepoint_t code_point, hb_codepoint_t* glyph,
                                 void* user_data);

  hb_font_t* parent_;
  hb_font_t* font_;
  // The answers, by a hash of the code point, each entry holding its code
  // point: one slot per hash, a later answer replacing an earlier. Made on
  // the first question, so that faces never shaped cost nothing.
  std::unique_ptr<std::uint64_t[]> answers_;
};

}  // namespace velmora::text

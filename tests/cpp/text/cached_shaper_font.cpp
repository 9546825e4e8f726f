#include "text/cached_shaper_font.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_fonts.hpp"

namespace velmora::text {
namespace {

using testing::test_font;
using testing::TestFont;

// HarfBuzz's objects over a test font's bytes.
struct ShaperFont {
  explicit ShaperFont(TestFont which) : bytes(test_font(which)) {
    blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                          HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, 0);
    font = hb_font_create(face);
  }
  ~ShaperFont() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  std::vector<std::uint8_t> bytes;
  hb_blob_t* blob;
  hb_face_t* face;
  hb_font_t* font;
};

struct Shaped {
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> positions;
};

Shaped shape(hb_font_t* font, const std::string& text) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  Shaped out{{infos, infos + count}, {positions, positions + count}};
  hb_buffer_destroy(buffer);
  return out;
}

void expect_same(const Shaped& a, const Shaped& b) {
  ASSERT_EQ(a.infos.size(), b.infos.size());
  for (std::size_t i = 0; i < a.infos.size(); ++i) {
    EXPECT_EQ(a.infos[i].codepoint, b.infos[i].codepoint) << i;
    EXPECT_EQ(a.infos[i].cluster, b.infos[i].cluster) << i;
    EXPECT_EQ(hb_glyph_info_get_glyph_flags(&a.infos[i]), hb_glyph_info_get_glyph_flags(&b.infos[i])) << i;
    EXPECT_EQ(std::memcmp(&a.positions[i], &b.positions[i], sizeof(hb_glyph_position_t)), 0) << i;
  }
}

// Each text is shaped twice through the glyph map font, so that the second
// time every code point is answered from its table, and both times as
// through the parent: composed and decomposed accents, marks, characters the
// face lacks, ideographs whose slots collide.
TEST(CachedShaperFont, ShapesAsItsParentDoes) {
  struct Case {
    TestFont font;
    std::string text;
  };
  std::string ideographs;
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; c += 7) {
    ideographs += static_cast<char>(0xE0 | (c >> 12));
    ideographs += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    ideographs += static_cast<char>(0x80 | (c & 0x3F));
  }
  const Case cases[] = {
      {TestFont::DejaVuSans, "AV. Wa office \xEF\xAC\x81 e\xCC\x81t\xC3\xA9 \xE2\x80\x8B\xF0\x9F\x98\x80 \xE6\x97\xA5"},
      {TestFont::NotoSansArabic,
       "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8E\xD9\x8A\xD9\x92\xD9\x83\xD9\x8F\xD9\x85 12"},
      {TestFont::NotoSansHebrew, "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD7\x9D 2024"},
      {TestFont::IpaGothic,
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x80\x8C\xE5\xBC\x95\xE3\x80\x8D" + ideographs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    ShaperFont parent(c.font);
    const CachedShaperFont mapped(parent.font);
    const Shaped expected = shape(parent.font, c.text);
    expect_same(shape(mapped.font(), c.text), expected);
    expect_same(shape(mapped.font(), c.text), expected);
  }
}

// A code point is answered as the parent answers it: its glyph, or no glyph
// (the caller's default left alone) when the face lacks it, also beyond
// Unicode's range, one by one or in a row; and a glyph's advance as the parent gives it, also for
// glyphs the face does not have.
TEST(CachedShaperFont, AnswersAsItsParentDoes) {
  ShaperFont parent(TestFont::DejaVuSans);
  const CachedShaperFont mapped(parent.font);
  for (int pass = 0; pass < 2; ++pass) {
    for (const hb_codepoint_t code_point : {0x41u, 0x0u, 0xE9u, 0x4E00u, 0x1F600u, 0x10FFFFu, 0x110000u, 0xFFFFFFFFu}) {
      hb_codepoint_t want = 0;
      const bool found = hb_font_get_nominal_glyph(parent.font, code_point, &want) != 0;
      hb_codepoint_t got = 0;
      EXPECT_EQ(hb_font_get_nominal_glyph(mapped.font(), code_point, &got) != 0, found) << code_point;
      EXPECT_EQ(got, want) << code_point;
    }
    // A row of code points is mapped up to the first the face lacks.
    const hb_codepoint_t row[] = {0x41, 0xE9, 0x42, 0x4E00, 0x43};
    hb_codepoint_t want_glyphs[5] = {};
    hb_codepoint_t got_glyphs[5] = {};
    const unsigned want_count =
        hb_font_get_nominal_glyphs(parent.font, 5, row, sizeof(hb_codepoint_t), want_glyphs, sizeof(hb_codepoint_t));
    const unsigned got_count =
        hb_font_get_nominal_glyphs(mapped.font(), 5, row, sizeof(hb_codepoint_t), got_glyphs, sizeof(hb_codepoint_t));
    EXPECT_EQ(got_count, 3u);
    ASSERT_EQ(got_count, want_count);
    for (unsigned i = 0; i < got_count; ++i) EXPECT_EQ(got_glyphs[i], want_glyphs[i]) << i;
    for (const hb_codepoint_t glyph : {0u, 1u, 36u, 5000u, 5000u + 2048u, 70000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
      EXPECT_EQ(hb_font_get_glyph_h_advance(mapped.font(), glyph), hb_font_get_glyph_h_advance(parent.font, glyph))
          << glyph;
    }
  }
}

}  // namespace
}  // namespace velmora::text

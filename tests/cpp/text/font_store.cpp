#include "text/font_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "test_fonts.hpp"
#include "text/shaping.hpp"

namespace velmora::text {
namespace {

using testing::patch_u16;
using testing::table_record;
using testing::test_font;
using testing::TestFont;

using testing::must_register;

// head offset 18: unitsPerEm; hhea offsets 4, 6, 8: ascender, descender,
// lineGap.
std::vector<std::uint8_t> with_metrics(std::vector<std::uint8_t> font, int units_per_em, int ascender, int descender,
                                       int line_gap) {
  patch_u16(font, "head", 18, units_per_em);
  patch_u16(font, "hhea", 4, ascender);
  patch_u16(font, "hhea", 6, descender);
  patch_u16(font, "hhea", 8, line_gap);
  return font;
}

TEST(FontRegistration, TestsTheSizeBeforeTheFaceCount) {
  FontStore store;
  const auto small = test_font(TestFont::NotoSansLycian);
  for (FontId expected = 0; expected < 256; ++expected) {
    ASSERT_EQ(store.register_font("Lycian " + std::to_string(expected), small, false, false), expected);
  }
  auto extra = store.register_font("one more", small, false, false);
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().display(), "render resource limit exceeded: more than 256 font faces");

  std::vector<std::uint8_t> oversized(FontStore::max_font_bytes + 1);
  auto refused = store.register_font("big", oversized, false, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LayoutError::Kind::Limit);
  EXPECT_EQ(refused.error().display(), "render resource limit exceeded: font exceeds 33554432 bytes");
  EXPECT_EQ(store.face_count(), 256u);
}

TEST(FontRegistration, AcceptsAFontOfExactlyTheSizeLimit) {
  FontStore store;
  auto font = test_font(TestFont::DejaVuSans);
  font.resize(FontStore::max_font_bytes);  // zero padding after the tables
  EXPECT_EQ(store.register_font("DejaVu Sans", font, false, false), FontId{0});
}

TEST(FontRegistration, RefusalsNameTheirCauseAndLeaveTheStoreUnchanged) {
  const auto dejavu = test_font(TestFont::DejaVuSans);
  auto no_os2 = dejavu;
  no_os2[table_record(no_os2, "OS/2") + 3] = '3';  // the table is renamed away
  auto short_os2 = dejavu;
  testing::write_u32(short_os2, table_record(short_os2, "OS/2") + 12, 70);
  auto short_head = dejavu;
  testing::write_u32(short_head, table_record(short_head, "head") + 12, 40);
  const std::vector<std::uint8_t> garbage(4096, 0x5A);

  struct Case {
    const char* family;
    std::vector<std::uint8_t> data;
    const char* display;
  };
  const Case cases[] = {
      {" \t\n", dejavu, "font error: font family is empty"},
      {"\u3000\u00A0", dejavu, "font error: font family is empty"},
      {"Broken", garbage, "font error: font parse error: unknown file format"},
      {"Broken", {}, "font error: font parse error: invalid argument"},
      {"No OS2", no_os2, "font error: font is missing required table OS/2"},
      {"Short OS2", short_os2, "font error: font is missing required table OS/2"},
      // FreeType itself refuses a short head table, and unitsPerEm outside
      // 16..16384: no face with 0 units per em is ever registered.
      {"Short head", short_head, "font error: font parse error: unknown file format"},
      {"No em", with_metrics(dejavu, 0, 1901, -483, 0), "font error: font parse error: broken table"},
  };

  FontStore store;
  must_register(store, "First", test_font(TestFont::NotoSansLycian));
  for (const Case& c : cases) {
    auto result = store.register_font(c.family, c.data, false, false);
    ASSERT_FALSE(result) << c.display;
    EXPECT_EQ(result.error().kind, LayoutError::Kind::Font);
    EXPECT_EQ(result.error().display(), c.display);
    EXPECT_EQ(store.face_count(), 1u);
    EXPECT_EQ(store.families().size(), 1u);
    EXPECT_EQ(store.default_family(), "first");
  }
}

TEST(FontRegistration, FilesFacesUnderTheirTrimmedLowerCasedFamily) {
  FontStore store;
  const FontId first = must_register(store, " Helvetica ", test_font(TestFont::LiberationSans));
  const FontId second = must_register(store, "Carlito", test_font(TestFont::Carlito), true, false);
  EXPECT_EQ(store.default_family(), "helvetica");

  const RegisteredFace* helvetica = store.find_family("helvetica", false, false);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->family, " Helvetica ");
  EXPECT_EQ(helvetica->normalized_family, "helvetica");
  EXPECT_EQ(helvetica->font_id, first);
  // Liberation Sans has Helvetica's widths but not its vertical metrics.
  EXPECT_EQ(helvetica->width_override, nullptr);
  EXPECT_EQ(helvetica->metrics_override, find_font_width_row("helvetica", false, false));

  const RegisteredFace* carlito = store.find_family("carlito", true, false);
  ASSERT_NE(carlito, nullptr);
  EXPECT_EQ(carlito->font_id, second);
  EXPECT_EQ(carlito->width_override, nullptr);  // no row for the family
  EXPECT_EQ(carlito->metrics_override, nullptr);
  EXPECT_EQ(store.find_family("carlito", false, false), nullptr);
}

TEST(FontRegistration, ALaterFaceOfTheSameKeyWinsAndTheEarlierStillAnswers) {
  FontStore store;
  const FontId first = must_register(store, "Sans", test_font(TestFont::DejaVuSans));
  const FontId second = must_register(store, "SANS", test_font(TestFont::LiberationSans));
  EXPECT_EQ(store.families().size(), 1u);
  EXPECT_EQ(store.find_family("sans", false, false)->font_id, second);
  EXPECT_EQ(store.find_family("sans", false, false)->family, "SANS");
  EXPECT_TRUE(store.glyph_metrics(first, 'A')->glyph_id.has_value());
  EXPECT_EQ(store.fallback_face(), FontId{0});
}

TEST(FontStoreIdentity, EveryStoreHasItsOwn) {
  FontStore a;
  FontStore b;
  EXPECT_NE(a.identity(), b.identity());
  EXPECT_EQ(a.fallback_face(), std::nullopt);
}

TEST(FontStoreSharing, StoresShareTheShaperOfEqualBytesAndOutliveEachOther) {
  auto first = std::make_unique<FontStore>();
  const FontId shared = must_register(*first, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  FontStore second;
  const FontId other = must_register(second, "Liberation Sans", test_font(TestFont::LiberationSans));
  const FontId same = must_register(second, "Sans", test_font(TestFont::DejaVuSans));
  EXPECT_EQ(second.face(same)->shaper_font(), first->face(shared)->shaper_font());
  EXPECT_NE(second.face(other)->shaper_font(), second.face(same)->shaper_font());

  // The store that registered the bytes first goes; the other still measures
  // and shapes with them.
  first.reset();
  EXPECT_EQ(second.glyph_metrics(same, 'A')->advance, 1401.0f);
  auto glyphs = shape_text_run(second, same, "Hello", {}, 16);
  ASSERT_TRUE(glyphs);
  EXPECT_EQ(glyphs->size(), 5u);
  EXPECT_EQ(second.face(same)->bytes().size(), test_font(TestFont::DejaVuSans).size());
}

TEST(FamilyKey, TrimsWhiteSpaceAndLowerCasesFully) {
  const std::pair<const char*, const char*> cases[] = {
      {" Verdana ", "verdana"},
      {"\u00A0\u2003Arial Black\t", "arial black"},
      {"\u00C9COLE", "\u00E9cole"},
      // Full lower-casing: a final capital sigma becomes a final small sigma.
      {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},
      {"Wingdings 2", "wingdings 2"},
  };
  for (const auto& [input, key] : cases) EXPECT_EQ(normalize_family_key(input), key) << input;
}

TEST(GlyphMetrics, GivesTheGlyphAndItsAdvanceInFontUnits) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  auto a = store.glyph_metrics(id, 'A');
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->glyph_id.has_value());
  EXPECT_EQ(a->advance, 1401.0f);
  EXPECT_EQ(store.glyph_metrics(id, 'A'), a);  // answered again from the cache

  // An unassigned code point and one beyond Unicode are not mapped.
  for (std::uint32_t code_point : {0x0378u, 0x110000u}) {
    EXPECT_EQ(store.glyph_metrics(id, code_point), GlyphInfo{}) << code_point;
  }
  auto unknown = store.glyph_metrics(id + 1, 'A');
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "unknown FontId for this FontStore");
}

TEST(GlyphMetrics, AFaceTheShaperRejectsMapsNothing) {
  FontStore store;
  const FontId id = must_register(store, "Wrapped", testing::wrap_as_woff(test_font(TestFont::DejaVuSans)));
  EXPECT_EQ(store.face(id)->shaper_font(), nullptr);
  EXPECT_EQ(store.face(id)->units_per_em(), 2048);
  EXPECT_EQ(store.glyph_metrics(id, 'A'), GlyphInfo{});
}

TEST(MetricOverrides, FollowHowCloseTheFaceIsToTheRow) {
  const FontWidthMetrics* consolas = find_font_width_row("consolas", false, false);
  ASSERT_NE(consolas, nullptr);
  const auto mono = test_font(TestFont::DejaVuSansMono);  // 1233 units wide at 2048 per em
  struct Case {
    const char* name;
    std::vector<std::uint8_t> font;
    bool width_override;
    bool metrics_override;
  };
  const Case cases[] = {
      {"own metrics", mono, true, true},
      // At 2242 units per em every advance is 0.54996 em and the vertical
      // metrics are 0.74309, -0.25691 and 0.17083 em.
      {"consolas metrics", with_metrics(mono, 2242, 1666, -576, 383), false, false},
      {"wider line gap", with_metrics(mono, 2242, 1666, -576, 400), false, true},
      {"other widths", with_metrics(mono, 2048, 1522, -526, 350), true, false},
  };
  for (const Case& c : cases) {
    FontStore store;
    const FontId id = must_register(store, "Consolas", c.font);
    const RegisteredFace* face = store.find_family("consolas", false, false);
    EXPECT_EQ(face->width_override != nullptr, c.width_override) << c.name;
    EXPECT_EQ(face->metrics_override != nullptr, c.metrics_override) << c.name;
    EXPECT_EQ(matches_metric_widths(store, id, *consolas), !c.width_override) << c.name;
  }
  FontStore empty;
  EXPECT_TRUE(matches_metric_widths(empty, 0, *consolas));
  EXPECT_EQ(compute_metric_overrides(empty, 0, *consolas).second, nullptr);
}

TEST(LineMetrics, FoldTheLineGapIntoTheAscentAndClampTheSize) {
  FontStore store;
  // 1854 ascender, -434 descender, 67 line gap at 2048 units per em.
  const FontId id = must_register(store, "Liberation Sans", test_font(TestFont::LiberationSans));
  const FontFace& face = *store.face(id);
  const LineMetrics at_em = compute_line_metrics(face, 2048);
  EXPECT_FLOAT_EQ(at_em.ascent, 1921);
  EXPECT_FLOAT_EQ(at_em.descent, 434);
  EXPECT_EQ(at_em.line_gap, 0);

  const LineMetrics clamped = compute_line_metrics(face, 2184);
  const LineMetrics huge = compute_line_metrics(face, 5000);
  EXPECT_EQ(huge.ascent, clamped.ascent);
  EXPECT_EQ(huge.descent, clamped.descent);
  for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    const LineMetrics none = compute_line_metrics(face, size);
    EXPECT_EQ(none.ascent, 0) << size;
    EXPECT_EQ(none.descent, 0) << size;
  }
}

TEST(LineMetrics, GiveCjkFacesRoomAboveAndBelow) {
  FontStore store;
  // The Japanese code page is set in the face's OS/2 table.
  const FontId id =
      must_register(store, "IPA Gothic", with_metrics(test_font(TestFont::IpaGothic), 1000, 880, -120, 50));
  ASSERT_TRUE(store.face(id)->cjk_code_pages());
  const LineMetrics metrics = compute_line_metrics(*store.face(id), 100);
  EXPECT_FLOAT_EQ(metrics.ascent, 103);
  EXPECT_FLOAT_EQ(metrics.descent, 27);
  EXPECT_EQ(metrics.line_gap, 0);
}

TEST(FontWidthTable, RowsFollowTheFamilyOrderAndHoldSortedWidths) {
  const std::set<std::string_view> families = {"aptos",
                                               "arial black",
                                               "arial rounded mt bold",
                                               "avenir",
                                               "avenir next",
                                               "avenir next lt pro",
                                               "book antiqua",
                                               "bookman old style",
                                               "calisto mt",
                                               "century gothic",
                                               "century schoolbook",
                                               "consolas",
                                               "corbel",
                                               "franklin gothic book",
                                               "futura",
                                               "gill sans",
                                               "gill sans mt",
                                               "helvetica",
                                               "helvetica neue",
                                               "impact",
                                               "lucida grande",
                                               "news gothic mt",
                                               "tahoma",
                                               "trebuchet ms",
                                               "tw cen mt",
                                               "verdana"};
  const auto rows = font_width_table();
  ASSERT_EQ(rows.size() % 4, 0u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FontWidthRow& row = rows[i];
    EXPECT_TRUE(families.contains(row.family)) << row.family;
    // Regular, bold, italic, bold italic, family by family in order.
    EXPECT_EQ(row.bold, i % 2);
    EXPECT_EQ(row.italic, (i / 2) % 2);
    EXPECT_EQ(row.family, rows[i - i % 4].family);
    if (i >= 4 && i % 4 == 0) {
      EXPECT_LT(rows[i - 4].family, row.family);
    }
    const auto extra = row.metrics->extra_widths;
    EXPECT_GE(extra.size(), 118u) << row.family;
    EXPECT_LE(extra.size(), 121u) << row.family;
    for (std::size_t j = 1; j < extra.size(); ++j) EXPECT_LT(extra[j - 1].code_point, extra[j].code_point);
  }
}

TEST(FontWidthTable, KnowsTheFamiliesOwnValues) {
  const FontWidthMetrics* helvetica = find_font_width_row("helvetica", false, false);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(helvetica->ascent, 770);
  EXPECT_EQ(helvetica->descent, -230);
  EXPECT_EQ(helvetica->width_of(' '), 278);
  EXPECT_EQ(helvetica->width_of('a'), 556);
  EXPECT_EQ(helvetica->width_of('A'), 667);
  EXPECT_EQ(helvetica->width_of('0'), 556);
  for (bool bold : {false, true}) {
    for (bool italic : {false, true}) {
      const FontWidthMetrics* consolas = find_font_width_row("consolas", bold, italic);
      ASSERT_NE(consolas, nullptr);
      EXPECT_EQ(consolas->ascent, 743);
      EXPECT_EQ(consolas->descent, -257);
      EXPECT_EQ(consolas->line_gap, 171);
      for (char32_t c : {U'i', U'W', U'\u00E9', U'\u20AC'}) EXPECT_EQ(consolas->width_of(c), 550);
    }
  }
  EXPECT_EQ(find_font_width_row("consolas", false, false)->width_of(U'\u0100'), std::nullopt);
  EXPECT_EQ(find_font_width_row("Consolas", false, false), nullptr);  // keys are normalized
}

TEST(LayoutErrorDisplay, NamesEachKind) {
  EXPECT_EQ(LayoutError::slide_outside_deck(7).display(), "slide index 7 is outside the deck");
  EXPECT_EQ(LayoutError::slide_outside_deck(7).kind, LayoutError::Kind::SlideOutsideDeck);
  EXPECT_EQ(LayoutError::no_font().display(), "no font has been registered for slide text");
  EXPECT_EQ(LayoutError::font("font family is empty").display(), "font error: font family is empty");
  EXPECT_EQ(LayoutError::limit("more than 20000 shapes").display(),
            "render resource limit exceeded: more than 20000 shapes");
  EXPECT_EQ(FontStoreError::glyph_out_of_range(70).display(), "glyph id 70 out of range for this font");
  EXPECT_EQ(FontStoreError::glyph_outline("bad contour").display(), "glyph outline error: bad contour");
}

}  // namespace
}  // namespace velmora::text

#include "raster/svg/value/values.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "raster/svg/value/normalize.hpp"
#include "raster/svg/value/writers.hpp"

namespace {

using namespace velmora::raster::svg;

std::string number_text(double x) {
  std::string out;
  write_svg_number(out, x);
  return out;
}

TEST(SvgValues, NumbersAreWrittenInTheirShortestCanonicalForm) {
  const std::pair<double, std::string_view> cases[] = {
      {2.5, "2.5"},      {3.0, "3"},         {1e21, "1e21"}, {0.000001, "1e-6"},         {-0.0, "-0e0"},
      {1e-5, "0.00001"}, {1.5e20, "1.5e20"}, {-42, "-42"},   {1e15, "1000000000000000"}, {123456.25, "123456.25"},
      {1e-7, "1e-7"}};
  for (auto [x, text] : cases) EXPECT_EQ(number_text(x), text) << x;
}

TEST(SvgValues, NumberReadingStopsWhereTheGrammarEnds) {
  const std::tuple<std::string_view, double, std::size_t> cases[] = {
      {"2.50", 2.5, 4}, {"+.5e1x", 5, 5}, {"1em", 1, 1}, {"-3.", -3, 3}, {"0.5.5", 0.5, 3}, {"1e-400", 0, 6}};
  for (auto [text, value, used] : cases) {
    auto r = read_svg_number(text);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->first, value) << text;
    EXPECT_EQ(r->second, used) << text;
  }
  for (std::string_view bad : {"", ".", "-", "e5", "1e400", "-1e309"}) EXPECT_FALSE(read_svg_number(bad)) << bad;
}

TEST(SvgValues, ShortNumbersReadAlikeWithAndWithoutBytesAfterThem) {
  // Eight bytes after a digit run take the eight-at-once reader; the bare
  // text takes the general one.
  for (std::string_view text : {"0",
                                "7",
                                "-0",
                                "+12",
                                "1234567",
                                "12345678",
                                "0012.50",
                                "5.",
                                ".5",
                                "-.25",
                                "3.1415926",
                                "1234567.1234567",
                                "1234567.12345678",
                                "0.0000001",
                                "12e3",
                                "1.5E-2",
                                "9999999.9999999",
                                "-8388607.5",
                                "1.",
                                "00000000001"}) {
    const std::string padded = std::string(text) + " L 1234567 ";
    auto bare = read_svg_number(text), long_text = read_svg_number(padded);
    ASSERT_TRUE(bare && long_text) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(bare->first), std::bit_cast<std::uint64_t>(long_text->first)) << text;
    EXPECT_EQ(bare->second, text.size()) << text;
    EXPECT_EQ(long_text->second, text.size()) << text;
  }
  for (std::string_view bad : {".", "-", "+.", "-x"}) EXPECT_FALSE(read_svg_number(std::string(bad) + "        "));
}

TEST(SvgValues, PathSegmentsAlreadyCanonicalAreKeptAsWritten) {
  // A segment read in canonical form is copied; the copy must be what
  // writing its values gives. Eight bytes follow each number here, so the
  // short reader sees them all.
  const std::pair<std::string_view, bool> cases[] = {
      {"M10 20", true},
      {"L-5 0.5", true},
      {"l1234567 9999999.9999999", true},
      {"c1.05 -0.25 3 4 5 6", true},
      {"A5 5 0 1 1 10 10", true},
      {"z", true},
      {"Q0.00001 1 2 3", true},
      {"L0.000001 1", false},
      {"L-0 1", false},
      {"L+5 1", false},
      {"L05 1", false},
      {"L5. 1", false},
      {"L.5 1", false},
      {"L2.50 1", false},
      {"L1.0 1", false},
      {"L5,1", false},
      {"L5  1", false},
      {"L 5 1", false},
      {"L5-1", false},
      {"L12345678 1", false},
      {"L1e2 1", false},
      {"A5 5 0 11 10 10", false},
      {"L1\t1", false},
  };
  for (auto [text, kept] : cases) {
    std::string data = "M0 0 " + std::string(text) + "        ";
    PathReader reader(data);
    ASSERT_TRUE(reader.next());
    auto seg = reader.next();
    ASSERT_TRUE(seg) << text;
    EXPECT_EQ(!seg->canonical_text.empty(), kept) << text;
    std::string copied, written;
    write_svg_path_segment(copied, *seg);
    seg->canonical_text = {};
    write_svg_path_segment(written, *seg);
    EXPECT_EQ(copied, written) << text;
    if (kept) {
      EXPECT_EQ(copied, text);
    }
  }
}

TEST(SvgValues, ColoursReadInEveryForm) {
  const std::pair<std::string_view, Rgba> cases[] = {
      {"red", {255, 0, 0, 255}},
      {" RebeccaPurple ", {0x66, 0x33, 0x99, 255}},
      {"#abc", {0xaa, 0xbb, 0xcc, 255}},
      {"#11223344", {0x11, 0x22, 0x33, 0x44}},
      {"rgb(255, 0, 0)", {255, 0, 0, 255}},
      {"rgba(0,0,255,0.5)", {0, 0, 255, 128}},
      {"rgb(100% 0% 0% / 50%)", {255, 0, 0, 128}},
      {"hsl(120, 100%, 50%)", {0, 255, 0, 255}},
      {"transparent", {0, 0, 0, 0}},
  };
  for (auto [text, rgba] : cases) {
    auto c = parse_svg_color(text);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(*c, rgba) << text;
  }
  for (std::string_view bad : {"", "#12", "notacolor", "rgb(1,2)", "rgb(1 2, 3)", "hsl(1, 2, 3)"})
    EXPECT_FALSE(parse_svg_color(bad)) << bad;
}

TEST(SvgValues, TransformListsComposeInOrder) {
  auto m = parse_svg_transform("translate(10 20) scale(2)");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->a, 2);
  EXPECT_EQ(m->d, 2);
  EXPECT_EQ(m->e, 10);
  EXPECT_EQ(m->f, 20);
  auto r = parse_svg_transform("rotate(90, 10, 0)");
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->e, 10, 1e-12);
  EXPECT_NEAR(r->f, -10, 1e-12);
  for (std::string_view bad : {"", "translate(1", "skewX(1 2)", "foo(1)", "matrix(1 2 3)"})
    EXPECT_FALSE(parse_svg_transform(bad)) << bad;
}

struct NormalizeCase {
  SvgValueKind kind;
  std::string_view name;
  std::string_view value;
  std::string_view written;
};

TEST(SvgValues, ValuesAreRewrittenCanonically) {
  SvgReferenceIndex index;
  index.kinds["g"] = 1u << 14;  // linearGradient
  index.kinds["c"] = 1u << 17;  // clipPath
  const NormalizeCase cases[] = {
      {SvgValueKind::paint, "fill", "red", "#ff0000"},
      {SvgValueKind::paint, "fill", "rgba(0,0,0,0.5)", "#00000080"},
      {SvgValueKind::paint, "fill", " inherit ", "none"},
      {SvgValueKind::paint, "fill", "inherit", "inherit"},
      {SvgValueKind::paint, "fill", "url(#g) red", "url(#g) #ff0000"},
      {SvgValueKind::paint, "stroke", "url('#nobody')", "url(#nobody)"},
      {SvgValueKind::paint, "fill", "bogus", "x"},
      {SvgValueKind::length, "stroke-width", "2.50", "2.5"},
      {SvgValueKind::length, "stroke-width", "3.0", "3"},
      {SvgValueKind::length, "stroke-width", "1e21", "1e21"},
      {SvgValueKind::length, "stroke-width", "0.000001", "1e-6"},
      {SvgValueKind::length, "x", " 2mm", "2mm"},
      {SvgValueKind::length, "x", "1e400", "x"},
      {SvgValueKind::length, "x", "2 mm", "x"},
      {SvgValueKind::transform, "transform", "translate(10 20)", "matrix(1 0 0 1 10 20)"},
      {SvgValueKind::dash_list, "stroke-dasharray", "5, 3", "5 3"},
      {SvgValueKind::dash_list, "stroke-dasharray", "5, 3, a", "5 3"},
      {SvgValueKind::dash_list, "stroke-dasharray", " ", "none"},
      {SvgValueKind::path_data, "d", "M 10,20 l 5 5 z", "M10 20l5 5z"},
      {SvgValueKind::path_data, "d", "M0 0 L1 1 L2 # 3", "M0 0L1 1"},
      {SvgValueKind::path_data, "d", "M0 0 1 1 a5 5 0 1010 10", "M0 0L1 1a5 5 0 1 0 10 10"},
      {SvgValueKind::points, "points", "1,2 3 4 5", "1,2 3,4"},
      {SvgValueKind::keyword, "display", "none", "none"},
      {SvgValueKind::keyword, "display", "in line", "x"},
      {SvgValueKind::view_box, "viewBox", "0,0 , 10 20", "0 0 10 20"},
      {SvgValueKind::aspect_ratio, "preserveAspectRatio", "defer xMinYMax slice", "defer xMinYMax slice"},
      {SvgValueKind::paint_order, "paint-order", "stroke", "stroke fill markers"},
      {SvgValueKind::font_size, "font-size", "large", "large"},
      {SvgValueKind::reference, "clip-path", "url(#c)", "url(#c)"},
      {SvgValueKind::stop_color, "stop-color", "#FFF", "#ffffff"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(normalize_svg_value(c.kind, c.name, c.value, out, index), SvgReason::ok) << c.value;
    EXPECT_EQ(out, c.written) << c.value;
  }
}

TEST(SvgValues, ValueRefusalsCarryTheirReason) {
  SvgReferenceIndex index;
  index.kinds["c"] = 1u << 17;  // clipPath
  index.discarded.insert("gone");
  const std::tuple<SvgValueKind, std::string_view, std::string, SvgReason> cases[] = {
      {SvgValueKind::paint, "fill", "url(#c)", SvgReason::unsupported},
      {SvgValueKind::paint, "fill", "URL(#g", SvgReason::bad_reference},
      {SvgValueKind::reference, "clip-path", "url(#gone)", SvgReason::unsupported},
      {SvgValueKind::reference, "mask", "url(#c)", SvgReason::unsupported},
      {SvgValueKind::stop_color, "stop-color", "currentColor", SvgReason::bad_style},
      {SvgValueKind::paint, "fill", "context-fill", SvgReason::bad_style},
      {SvgValueKind::length, "x", std::string(1025, '1'), SvgReason::over_budget},
  };
  for (const auto& [kind, name, value, code] : cases) {
    std::string out;
    EXPECT_EQ(normalize_svg_value(kind, name, value, out, index), code) << value;
  }
  std::string out;
  EXPECT_EQ(normalize_svg_value(SvgValueKind::path_data, "d", "M0 0" + std::string(1025, ' '), out, index),
            SvgReason::ok);
}

TEST(SvgValues, DeclarationBlocksKeepOnlyKnownProperties) {
  SvgReferenceIndex index;
  std::uint64_t cost = 0;
  std::string out;
  EXPECT_EQ(sanitize_svg_declarations("FILL:blue; fill: red !important;stroke-width:2.50;font-family:x;marker:none",
                                      out, index, cost),
            SvgReason::ok);
  EXPECT_EQ(out, "fill:#ff0000 !important;stroke-width:2.5;marker:none");
  EXPECT_EQ(cost, 75u * 75u / 4);
  cost = 0;
  out.clear();
  EXPECT_EQ(sanitize_svg_declarations(std::string(20067, ' '), out, index, cost), SvgReason::over_budget);
}

}  // namespace

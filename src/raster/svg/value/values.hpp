#pragma once
// The SVG attribute-value parser: numbers, lengths with units, colours (hex
// forms, CSS names, rgb/rgba/hsl/hsla), paints, local IRIs and functional
// IRIs, transform lists, path segments, number pairs, view boxes, aspect
// ratios and paint orders; and the CSS declaration reader of style texts.
// Readers never allocate; what they return points into the text they read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::raster::svg {

// Tab, line feed, form feed, carriage return and space.
inline bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
std::string_view trim_css_space(std::string_view text);
bool contains_ascii_nocase(std::string_view text, std::string_view lower_needle);

enum class LengthUnit : std::uint8_t { none, em, ex, px, in, cm, mm, pt, pc, percent };

struct Length {
  double number = 0;
  LengthUnit unit = LengthUnit::none;
};

// A number at the start of `text` (sign, digits, fraction, exponent) and the
// bytes it spans. A number that does not fit a finite double does not read.
std::optional<std::pair<double, std::size_t>> read_svg_number(std::string_view text);
// A number and an optional unit at the start of `text`, and the bytes read.
std::optional<std::pair<Length, std::size_t>> read_svg_length(std::string_view text);
// The whole text as one length: white space before it is skipped, nothing
// may follow.
std::optional<Length> parse_svg_length(std::string_view text);
// One number with only white space around it.
std::optional<double> parse_svg_number(std::string_view text);

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// A colour with white space around it allowed.
std::optional<Rgba> parse_svg_color(std::string_view text);

enum class PaintKind : std::uint8_t { none, current_color, color, url, context_fill, context_stroke };

struct Paint {
  PaintKind kind = PaintKind::none;
  Rgba color;
  std::string_view id;  // url
  // The fallback after a url: none, current_color or color.
  std::optional<PaintKind> fallback;
  Rgba fallback_color;
};

// A paint; "inherit" reads as none.
std::optional<Paint> parse_svg_paint(std::string_view text);
// "#id" with white space around: the id.
std::optional<std::string_view> parse_svg_iri(std::string_view text);
// "url(#id)", the IRI optionally quoted, white space around: the id.
std::optional<std::string_view> parse_svg_func_iri(std::string_view text);

struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transform applied after `inner`.
  Matrix after(const Matrix& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
};

// A transform list composed into one matrix; an empty list does not read.
std::optional<Matrix> parse_svg_transform(std::string_view text);

struct PathSegment {
  char command = 'M';  // upper case: M L H V C S Q T A Z
  bool relative = false;
  std::array<double, 7> v{};
  // The segment as written when that is already its canonical form (its
  // own letter, single spaces, each number as the canonical writer would
  // put it); empty otherwise.
  std::string_view canonical_text;
};

// Number of values a path command carries.
inline int path_command_arity(char c) {
  switch (c) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    default:
      return 0;
  }
}

// Reads path data segment by segment, carrying the previous command so
// that repeated coordinates form segments of their own.
class PathReader {
 public:
  explicit PathReader(std::string_view text) : s_(text) {}
  // Skips white space; true at the end of the text.
  bool at_end();
  // The next segment, or nothing on a read error (which ends the path).
  std::optional<PathSegment> next();
  // The same into `seg`, false for nothing; the values past the command's
  // own are left as they were, so one segment serves a whole loop.
  bool read(PathSegment& seg);

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  char previous_ = 0;  // previous command letter as written, 0 before the first
};

// Reads number pairs separated by commas and white space.
class PointsReader {
 public:
  explicit PointsReader(std::string_view text) : s_(text) {}
  bool at_end();
  std::optional<std::pair<double, double>> next();

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// x, y, width, height; width and height must be positive.
std::optional<std::array<double, 4>> parse_svg_view_box(std::string_view text);

struct AspectRatio {
  bool defer = false;
  std::uint8_t align = 5;  // 0 none, 1..9 xMinYMin..xMaxYMax row by row (5 xMidYMid)
  bool slice = false;
};
std::optional<AspectRatio> parse_svg_aspect_ratio(std::string_view text);
std::string_view aspect_align_name(std::uint8_t align);

enum class PaintOrderItem : std::uint8_t { fill, stroke, markers };
std::optional<std::array<PaintOrderItem, 3>> parse_svg_paint_order(std::string_view text);

struct CssDeclaration {
  std::string_view name;
  std::string_view value;
  bool important = false;
};

// The declarations of a block, in order: each a name, ":", a value that runs
// to the next ";" outside quotes and parentheses, and an optional
// "!important". A piece without a name and ":" is passed over.
class CssDeclarationReader {
 public:
  explicit CssDeclarationReader(std::string_view text) : s_(text) {}
  std::optional<CssDeclaration> next();

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace velmora::raster::svg

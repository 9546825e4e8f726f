#pragma once
// The one-byte reason an SVG picture is refused, and the saturating unsigned
// arithmetic that every SVG count and cost uses.
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora::raster::svg {

enum class SvgReason : std::uint8_t {
  not_svg = 0,           // not UTF-8, wrong root name or namespace
  too_large = 1,         // bytes, markup counts, attributes, namespaces, output size
  declaration = 2,       // a document type or other declaration
  too_deep = 3,          // element nesting
  bad_reference = 4,     // a reference that is not a local "#id"
  malformed = 5,         // markup or parse errors, no usable document size
  bad_size = 6,          // render size or pixmap
  unsupported = 7,       // vocabulary, namespaces, refused reference targets
  bad_style = 8,         // style text the checks refuse
  cycle = 9,             // a reference cycle
  over_budget = 10,      // counts, costs and budgets
  too_many_layers = 11,  // layer nesting, nested clip paths
  too_costly = 12,       // no render size fits the cost limit
  internal = 13,         // a failure raised inside the build, estimates or drawing
  ok = 255,
};

inline constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

inline std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return b > kU64Max - a ? kU64Max : a + b; }
inline std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kU64Max : r;
}
// A float as a count: truncated, 0 for negatives and NaN, saturating above.
inline std::uint64_t to_count(double x) {
  if (!(x > 0)) return 0;
  if (x >= 18446744073709551616.0) return kU64Max;
  return static_cast<std::uint64_t>(x);
}

}  // namespace velmora::raster::svg

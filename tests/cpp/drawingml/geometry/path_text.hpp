#pragma once
// Writes path commands as compact text ("M(0,0) L(1,0) Z") with every number in
// its shortest exact form, so tests compare outlines exactly and failures read
// like the outline itself.
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "drawingml/geometry/path_pen.hpp"

namespace velmora::drawingml::testing {

// The non-finite inputs the path tests feed the geometry.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline std::string number(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Concatenates texts by appending (no temporaries built from the left).
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// "x,y" with both numbers exact.
inline std::string xy(double x, double y) { return cat(number(x), ",", number(y)); }

inline std::string command_text(const GeometryPathCommand& c) {
  using namespace pptx::model;
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PathMove>) {
          return cat("M(", xy(v.x, v.y), ")");
        } else if constexpr (std::is_same_v<T, PathLine>) {
          return cat("L(", xy(v.x, v.y), ")");
        } else if constexpr (std::is_same_v<T, PathQuad>) {
          return cat("Q(", xy(v.cpx, v.cpy), ";", xy(v.x, v.y), ")");
        } else if constexpr (std::is_same_v<T, PathCubic>) {
          return cat("C(", xy(v.cp1x, v.cp1y), ";", xy(v.cp2x, v.cp2y), ";", xy(v.x, v.y), ")");
        } else {
          return "Z";
        }
      },
      c);
}

inline std::string path_text(const PathCommands& commands) {
  std::string out;
  for (const GeometryPathCommand& c : commands) {
    if (!out.empty()) out += ' ';
    out += command_text(c);
  }
  return out;
}

// The command letters only ("MLLLZ"), for checking a path's structure.
inline std::string path_shape(const PathCommands& commands) {
  std::string out;
  for (const GeometryPathCommand& c : commands) out += "MLQCZ"[c.index()];
  return out;
}

// The end point of a command (none for close).
inline bool end_point(const GeometryPathCommand& c, double& x, double& y) {
  using namespace pptx::model;
  if (const auto* m = std::get_if<PathMove>(&c)) {
    x = m->x;
    y = m->y;
    return true;
  }
  if (const auto* l = std::get_if<PathLine>(&c)) {
    x = l->x;
    y = l->y;
    return true;
  }
  if (const auto* q = std::get_if<PathQuad>(&c)) {
    x = q->x;
    y = q->y;
    return true;
  }
  if (const auto* k = std::get_if<PathCubic>(&c)) {
    x = k->x;
    y = k->y;
    return true;
  }
  return false;
}

}  // namespace velmora::drawingml::testing

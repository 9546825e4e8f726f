#pragma once
// Writes path commands as compact text ("M(0,0) L(1,0) Z") with every number in
// its shortest exact form, so tests compare outlines exactly and failures read
// like the outline itself.
#include <charconv>
#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>

#include "drawingml/geometry/path_pen.hpp"

namespace velmora::drawingml::testing {

inline std::string number(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline std::string command_text(const GeometryPathCommand& c) {
  using namespace pptx::model;
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PathMove>) {
          return "M(" + number(v.x) + "," + number(v.y) + ")";
        } else if constexpr (std::is_same_v<T, PathLine>) {
          return "L(" + number(v.x) + "," + number(v.y) + ")";
        } else if constexpr (std::is_same_v<T, PathQuad>) {
          return "Q(" + number(v.cpx) + "," + number(v.cpy) + ";" + number(v.x) + "," +
                 number(v.y) + ")";
        } else if constexpr (std::is_same_v<T, PathCubic>) {
          return "C(" + number(v.cp1x) + "," + number(v.cp1y) + ";" + number(v.cp2x) + "," +
                 number(v.cp2y) + ";" + number(v.x) + "," + number(v.y) + ")";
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
  if (const auto* m = std::get_if<PathMove>(&c)) { x = m->x; y = m->y; return true; }
  if (const auto* l = std::get_if<PathLine>(&c)) { x = l->x; y = l->y; return true; }
  if (const auto* q = std::get_if<PathQuad>(&c)) { x = q->x; y = q->y; return true; }
  if (const auto* k = std::get_if<PathCubic>(&c)) { x = k->x; y = k->y; return true; }
  return false;
}

}  // namespace velmora::drawingml::testing

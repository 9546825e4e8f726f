#pragma once
// One drawing command of a geometry path. Preset outlines use unit-square
// coordinates (x from 0 at the left to 1 at the right, y from 0 at the top to
// 1 at the bottom); custom paths are divided by their own path size when read.
#include <variant>

#include "json/record.hpp"
namespace velmora::pptx::model {

struct PathMove {
  double x = 0, y = 0;
  bool operator==(const PathMove&) const = default;
};
struct PathLine {
  double x = 0, y = 0;
  bool operator==(const PathLine&) const = default;
};
struct PathQuad {
  double cpx = 0, cpy = 0, x = 0, y = 0;
  bool operator==(const PathQuad&) const = default;
};
struct PathCubic {
  double cp1x = 0, cp1y = 0, cp2x = 0, cp2y = 0, x = 0, y = 0;
  bool operator==(const PathCubic&) const = default;
};
struct PathClose {
  bool operator==(const PathClose&) const = default;
};

// Variant index = declaration order: move, line, quad, cubic, close.
using GeometryPathCommand = std::variant<PathMove, PathLine, PathQuad, PathCubic, PathClose>;

}  // namespace velmora::pptx::model

// A command is tagged on "type"; each variant's members are required.
template <>
struct velmora::json::record_traits<velmora::pptx::model::PathMove> {
  using R = velmora::pptx::model::PathMove;
  static constexpr std::string_view name = "variant GeometryPathCommand::Move";
  static constexpr auto members = std::tuple{json::member("x", &R::x), json::member("y", &R::y)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::PathLine> {
  using R = velmora::pptx::model::PathLine;
  static constexpr std::string_view name = "variant GeometryPathCommand::Line";
  static constexpr auto members = std::tuple{json::member("x", &R::x), json::member("y", &R::y)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::PathQuad> {
  using R = velmora::pptx::model::PathQuad;
  static constexpr std::string_view name = "variant GeometryPathCommand::Quad";
  static constexpr auto members = std::tuple{json::member("cpx", &R::cpx), json::member("cpy", &R::cpy),
                                             json::member("x", &R::x), json::member("y", &R::y)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::PathCubic> {
  using R = velmora::pptx::model::PathCubic;
  static constexpr std::string_view name = "variant GeometryPathCommand::Cubic";
  static constexpr auto members =
      std::tuple{json::member("cp1x", &R::cp1x), json::member("cp1y", &R::cp1y), json::member("cp2x", &R::cp2x),
                 json::member("cp2y", &R::cp2y), json::member("x", &R::x),       json::member("y", &R::y)};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::PathClose> {
  static constexpr std::string_view name = "variant GeometryPathCommand::Close";
  static constexpr auto members = std::tuple{};
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::GeometryPathCommand> {
  static constexpr std::string_view name = "GeometryPathCommand";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 5> variants{"move", "line", "quad", "cubic", "close"};
};

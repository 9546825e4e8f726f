#pragma once
// One path of a custom geometry, in the path's own coordinate box (0..1 across
// the source path's width and height; values outside are valid).
#include <vector>

#include "json/record.hpp"
#include "pptx/model/geometry_path_command.hpp"
namespace velmora::pptx::model {

struct CustomGeometryPath {
  std::vector<GeometryPathCommand> commands;
  bool noFill = false;    // the source path says fill none
  bool noStroke = false;  // the source path is not stroked

  bool operator==(const CustomGeometryPath&) const = default;
};

}  // namespace velmora::pptx::model

// CustomGeometryPath: the commands always; each flag only when true.
template <>
struct velmora::json::record_traits<velmora::pptx::model::CustomGeometryPath> {
  using R = velmora::pptx::model::CustomGeometryPath;
  static constexpr std::string_view name = "CustomGeometryPath";
  static constexpr auto members = std::tuple{
      json::member("commands", &R::commands),
      json::member("noFill", &R::noFill).omit_if_equal<false>().defaulted(),
      json::member("noStroke", &R::noStroke).omit_if_equal<false>().defaulted(),
  };
};

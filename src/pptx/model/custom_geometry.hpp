#pragma once
// One path of a custom geometry, in the path's own coordinate box (0..1 across
// the source path's width and height; values outside are valid).
#include <vector>

#include "pptx/model/geometry_path_command.hpp"

namespace velmora::pptx::model {

struct CustomGeometryPath {
    std::vector<GeometryPathCommand> commands;
    bool noFill = false;    // the source path says fill none
    bool noStroke = false;  // the source path is not stroked

    bool operator==(const CustomGeometryPath&) const = default;
};

}  // namespace velmora::pptx::model

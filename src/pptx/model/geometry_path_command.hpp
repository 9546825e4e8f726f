#pragma once
// One drawing command of a geometry path. Preset outlines use unit-square
// coordinates (x from 0 at the left to 1 at the right, y from 0 at the top to
// 1 at the bottom); custom paths are divided by their own path size when read.
#include <variant>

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

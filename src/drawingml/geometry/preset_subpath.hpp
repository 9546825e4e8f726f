#pragma once
// One sub-path of a preset drawn as several: its commands and how it is
// painted.
#include <cstdint>

#include "drawingml/geometry/path_pen.hpp"

namespace velmora::drawingml {

// How the inside of a sub-path is painted: the shape fill, nothing, or the
// shape fill slightly darkened or lightened.
enum class PresetFillMode : std::uint8_t { Norm, None, DarkenLess, LightenLess };

struct PresetSubpath {
  PathCommands commands;
  bool stroked = true;
  PresetFillMode fill = PresetFillMode::Norm;
};

}  // namespace velmora::drawingml

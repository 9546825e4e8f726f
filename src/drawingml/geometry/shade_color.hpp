#pragma once
// The darker and lighter variants of a fill colour that shaded sub-paths of
// multi-path presets ask for.
#include <string>

#include "drawingml/geometry/preset_subpaths.hpp"

namespace velmora::drawingml {

// Moves each channel of a "#RRGGBB" or "#RRGGBBAA" text a fifth of the way
// to black (DarkenLess) or to white (LightenLess), rounding half away from
// zero, and writes it back in lower case, the alpha pair as given. Any other
// text, and any other mode, is left unchanged.
void shade_hex_color(PresetFillMode mode, std::string& color);

}  // namespace velmora::drawingml

#pragma once
// The colours a chart may draw with.
#include <string_view>

namespace velmora::render {

// Whether the text is a colour the rasteriser draws: "#" and 3, 4, 6 or 8
// hexadecimal digits, or "transparent" in any letter case.
bool is_drawable_color(std::string_view color);

}  // namespace velmora::render

#pragma once
// The finishing geometry step of a leaf shape item: round joins for the
// presets that want them, and the split of multi-path presets into one item
// per sub-path, each filled, shaded or unfilled and stroked or not as its
// sub-path says, with the shadow following every sub-path.
#include <utility>
#include <vector>

#include "render/display_list.hpp"

namespace velmora::render {

// The items to append, in order, each with whether it is filled (and so takes
// part in the shape's picture fill). A preset without sub-paths gives the
// item alone.
std::vector<std::pair<ShapeItem, bool>> build_shape_geometry(ShapeItem item);

}  // namespace velmora::render

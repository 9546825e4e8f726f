#pragma once
// One display-list item of any kind under its parent's transform and clip.
#include <expected>
#include <string>

#include "raster/context.hpp"
#include "raster/error.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

// The item's own transform (rotation and flips about its box centre)
// composed after the parent's.
Affine item_transform(const render::ItemBase& item, const Affine& parent);

std::expected<void, RasterError> paint_item(RasterContext& context, const render::DisplayItem& item,
                                            const Affine& parent, const ClipMask* clip);

}  // namespace velmora::raster

#pragma once
// Image items: the picture found in the media table, decoded within the
// render's budgets or taken from the presentation's cache, recoloured by its
// effects, placed with its crop or as a tile, clipped to its outline, with its
// shadow before and its outline stroke after.
#include <expected>
#include <string>
#include <vector>

#include "raster/context.hpp"
#include "raster/error.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

inline constexpr std::uint64_t max_picture_pixels = 33'554'432;
inline constexpr std::uint64_t max_picture_bytes = 268'435'456;
inline constexpr std::uint64_t max_render_picture_pixels = 67'108'864;
inline constexpr std::uint64_t max_render_picture_bytes = 536'870'912;
inline constexpr double max_tile_pixels = 8'388'608;

// Applies the effects in list order to straight RGBA8 pixels.
void apply_picture_effects(std::span<std::uint8_t> pixels, const std::vector<render::PictureEffect>& effects);

std::uint64_t picture_content_hash(std::string_view asset_id, std::span<const std::uint8_t> media);
std::uint64_t picture_effects_hash(const std::vector<render::PictureEffect>& effects);

// The tile canvas of a tiled picture: the source (cropped when a crop is
// set) repeated from the canvas origin at the tile scale, the canvas at most
// about 8,388,608 pixels. Null when the inputs are unusable.
Surface build_picture_tile(const CachedPicture& picture, const render::ImageCrop& crop, float width, float height,
                           float scale, float scale_x, float scale_y);

std::expected<void, RasterError> paint_picture(RasterContext& context, const render::ImageItem& item,
                                               const Affine& transform, const ClipMask* clip);

}  // namespace velmora::raster

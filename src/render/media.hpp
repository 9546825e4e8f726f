#pragma once
// What layout reads of pictures without decoding them: the horizontal
// resolution stored in PNG and JPEG headers (so tiled pictures keep their
// physical size), and the crop fractions of a picture fill.
#include <cstdint>
#include <optional>
#include <span>

#include "pptx/model/picture_fill.hpp"
#include "render/display_list.hpp"

namespace velmora::render {

// Dots per inch from a PNG "pHYs" chunk (pixels per metre) or a JPEG APP0
// segment (dots per inch or per centimetre); none for other bytes. Walks
// chunk and segment headers only.
std::optional<float> image_dpi(std::span<const std::uint8_t> bytes);

// The tile factor a picture's resolution gives: 96 / dpi for a finite dpi
// above 1, else 1.
float tile_factor(std::optional<float> dpi);

// The fractions cut from each edge by a picture fill's source rectangle,
// widened by the negative insets of its fill rectangle.
ImageCrop picture_crop(const pptx::model::PictureFill& fill);

// The crop of a picture: the source rectangle alone, clamped, all zero when
// it leaves nothing.
ImageCrop clamped_crop(const pptx::model::PictureCrop& crop);

}  // namespace velmora::render

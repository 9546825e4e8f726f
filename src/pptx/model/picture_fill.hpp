#pragma once
// An image used as a fill, with its source and fill rectangles and tiling.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::pptx::model {

// Four edge offsets in thousandths of a percent of the full extent (100000 is
// the whole width or height); positive values move an edge inwards.
struct PictureCrop {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool is_zero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const PictureCrop&) const = default;
};

// Scale factors of a tiled picture fill, 1.0 being 100 %.
struct PictureTile {
    double scaleX = 1.0;
    double scaleY = 1.0;

    bool operator==(const PictureTile&) const = default;
};

struct PictureFill {
    std::optional<std::string> relationshipId;
    std::optional<std::string> mediaPartPath;
    PictureCrop crop;      // source rectangle
    PictureCrop fillRect;  // fill rectangle of a stretched fill
    std::optional<PictureTile> tile;  // present when the image is tiled

    bool operator==(const PictureFill&) const = default;
};

}  // namespace velmora::pptx::model

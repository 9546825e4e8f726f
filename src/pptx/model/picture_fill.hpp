#pragma once
// An image used as a fill, with its source and fill rectangles and tiling.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
namespace velmora::pptx::model {

// Four edge offsets in thousandths of a percent of the full extent (100000 is
// the whole width or height); positive values move an edge inwards.
struct PictureCrop {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  constexpr bool is_zero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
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
  PictureCrop crop;                 // source rectangle
  PictureCrop fillRect;             // fill rectangle of a stretched fill
  std::optional<PictureTile> tile;  // present when the image is tiled

  bool operator==(const PictureFill&) const = default;
};

}  // namespace velmora::pptx::model

// PictureCrop: four required edges. PictureTile: two required scales.
template <>
struct velmora::json::record_traits<velmora::pptx::model::PictureCrop> {
  using R = velmora::pptx::model::PictureCrop;
  static constexpr std::string_view name = "PictureCrop";
  static constexpr auto members = std::tuple{
      json::member("left", &R::left),
      json::member("top", &R::top),
      json::member("right", &R::right),
      json::member("bottom", &R::bottom),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::PictureTile> {
  using R = velmora::pptx::model::PictureTile;
  static constexpr std::string_view name = "PictureTile";
  static constexpr auto members = std::tuple{
      json::member("scaleX", &R::scaleX),
      json::member("scaleY", &R::scaleY),
  };
};

// PictureFill: every member is left out when absent or all zero, and takes
// its default when missing ("{}" and [] are a fill with nothing present).
template <>
struct velmora::json::record_traits<velmora::pptx::model::PictureFill> {
  using R = velmora::pptx::model::PictureFill;
  static constexpr bool crop_is_zero(const velmora::pptx::model::PictureCrop& c) { return c.is_zero(); }
  static constexpr std::string_view name = "PictureFill";
  static constexpr auto members = std::tuple{
      json::member("relationshipId", &R::relationshipId).omit_absent().defaulted(),
      json::member("mediaPartPath", &R::mediaPartPath).omit_absent().defaulted(),
      json::member("crop", &R::crop).omit_when(&crop_is_zero).defaulted(),
      json::member("fillRect", &R::fillRect).omit_when(&crop_is_zero).defaulted(),
      json::member("tile", &R::tile).omit_absent().defaulted(),
  };
};

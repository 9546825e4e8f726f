#pragma once
// Windows metafiles (EMF and WMF) played back as vector shapes in the unit
// square of a picture: paths with solid fills and strokes, optionally clipped
// to a box. A metafile that uses anything beyond the records vector clip-art
// needs is not played at all; the caller then draws the picture as an image.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pptx/model/geometry_path_command.hpp"

namespace velmora::render {

struct MetafileStroke {
  std::string color;  // "#rrggbb", lower-case
  double width = 0;   // a fraction of the picture's width; 0 is a hairline
  bool operator==(const MetafileStroke&) const = default;
};

// One drawn element. Coordinates are in the unit square: x from 0 at the
// left edge to 1 at the right, y from 0 at the top to 1 at the bottom.
struct MetafileShape {
  bool has_clip = false;
  double clip_min_x = 0, clip_min_y = 0;  // the clip box's corner with the smaller coordinates
  double clip_max_x = 0, clip_max_y = 0;
  std::vector<pptx::model::GeometryPathCommand> path;
  std::optional<std::string> fill;  // "#rrggbb", lower-case
  std::optional<MetafileStroke> stroke;
  bool even_odd = false;  // false: non-zero winding
  bool operator==(const MetafileShape&) const = default;
};

// Plays an EMF or WMF back. Nothing when the bytes are not a metafile that
// can be played back, or when the playback draws nothing. Never fails
// otherwise: every record length, count and index is checked.
std::optional<std::vector<MetafileShape>> render_metafile(std::span<const std::uint8_t> data);

}  // namespace velmora::render

#pragma once
// The steps between a laid-out slide and its painting: the canvas size under
// the presentation's caps, and the media the painter reads (every media part
// under its path, and the decoded bytes of each picture still pending in the
// deck that the list draws).
#include <cstdint>
#include <list>
#include <vector>

#include "pptx/model/package.hpp"
#include "presentation/error.hpp"
#include "presentation/types.hpp"
#include "raster/render.hpp"

namespace velmora::presentation {

inline constexpr double max_canvas_side = 16384;
inline constexpr double max_canvas_pixels = 16777216;

// The canvas for a slide of `width` x `height` points at `scale`; Engine
// when it passes 16,384 pixels a side or 16,777,216 pixels in all, before
// the painter allocates it.
Result<raster::CanvasSize> checked_canvas_size(float width, float height, float scale);

struct RenderMedia {
  raster::MediaTable table;
  // The decoded pending pictures, which the table's entries point into.
  std::list<std::vector<std::uint8_t>> decoded;
};

// The media of one render: `slide` is the snapshot the list was laid out
// from.
void collect_render_media(const pptx::model::PptxPackage& package, const SlideSnapshot& slide, const DisplayList& list,
                          RenderMedia& media);

}  // namespace velmora::presentation

#pragma once
// The one error type of the rasteriser. Every painting call that can fail
// returns std::expected<T, RasterError>: the kind says what failed, the
// message is the text the host sees (the Python layer raises PptxError with
// it, whatever the kind). The kind numbers are stable.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace velmora::raster {

enum class RasterErrorKind : std::uint8_t {
  // A colour text that is not a colour: "bad color: {text}".
  BadColor = 0,
  // A canvas, slide rectangle or shadow mask whose size cannot be painted.
  InvalidSize = 1,
  // A face or glyph outline that cannot be drawn: an unknown face, a glyph
  // past the font's range, a face without outlines.
  Font = 2,
  // An item value the painter refuses: a run's font size, a glyph position,
  // a gradient without stops or with non-finite geometry.
  InvalidItem = 3,
  // Shadows covering more than the slide's allowance of pixels.
  ShadowLimit = 4,
  // The PNG encoder refused the painted canvas.
  Encode = 5,
};

struct RasterError {
  RasterErrorKind kind = RasterErrorKind::InvalidItem;
  std::string message;

  bool operator==(const RasterError&) const = default;
};

inline std::unexpected<RasterError> raster_failure(RasterErrorKind kind, std::string message) {
  return std::unexpected(RasterError{kind, std::move(message)});
}

}  // namespace velmora::raster

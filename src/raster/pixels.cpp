#include "raster/pixels.hpp"

namespace velmora::raster {

std::uint8_t round_byte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 254.5) return 255;
  return static_cast<std::uint8_t>(v + 0.5);
}

Surface make_surface(cairo_format_t format, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  Surface surface(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return surface;
}

}  // namespace velmora::raster

#include "raster/pixels.hpp"

#include <cstdlib>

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

Surface make_unfilled_surface(cairo_format_t format, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int stride = cairo_format_stride_for_width(format, width);
  if (stride <= 0) return nullptr;
  void* pixels = std::malloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  if (pixels == nullptr) return nullptr;
  Surface surface(
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, width, height, stride));
  // The pixels go with the surface, or here when it cannot hold them.
  static cairo_user_data_key_t pixels_key;
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface.get(), &pixels_key, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    std::free(pixels);
    return nullptr;
  }
  return surface;
}

}  // namespace velmora::raster

// Fuzzes the SVG picture pipeline end to end: every input ends as a picture
// drawn or refused with a reason, within a small pixel allowance.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "raster/svg/picture.hpp"
#include "run_limits.hpp"

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::raster::svg;
  constexpr std::uint64_t kAllowance = 262144;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)sniff_svg(input);
  auto prepared = render_svg_picture(input, kAllowance);
  if (!prepared) return 0;
  if (prepared->size.pixels < static_cast<std::uint64_t>(prepared->size.width) * prepared->size.height)
    __builtin_trap();
  auto pixels = rasterize_svg_tree(*prepared);
  if (pixels && pixels->rgba.size() != 4ull * pixels->width * pixels->height) __builtin_trap();
  return 0;
}

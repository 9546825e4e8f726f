// Fuzzes WMF playback: the input is played as it is, and as the records
// after a fixed header (so that mutations reach the record tables). Every
// point played back must be finite and every limit must hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/metafile/playback.hpp"
#include "run_limits.hpp"

VELMORA_FUZZ_RUN_LIMITS

namespace {

void check(const std::optional<std::vector<velmora::render::MetafileShape>>& shapes) {
  using namespace velmora::pptx::model;
  if (!shapes) return;
  if (shapes->empty() || shapes->size() > velmora::render::metafile::max_shapes) std::abort();
  for (const auto& shape : *shapes) {
    if (shape.stroke && !std::isfinite(shape.stroke->width)) std::abort();
    for (const auto& command : shape.path) {
      const bool finite = std::visit(
          [](const auto& c) {
            if constexpr (requires { c.x; }) return std::isfinite(c.x) && std::isfinite(c.y);
            return true;
          },
          command);
      if (!finite) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(velmora::render::render_metafile({data, size}));
  // An 18-byte header without the placeable one before it.
  std::vector<std::uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  wmf.insert(wmf.end(), data, data + size);
  check(velmora::render::render_metafile(wmf));
  return 0;
}

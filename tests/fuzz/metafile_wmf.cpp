// Fuzzes WMF playback: the input is played as it is, and as the records
// after a fixed header (so that mutations reach the record tables). Every
// point played back must be finite and every limit must hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "metafile_check.hpp"
#include "run_limits.hpp"

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_metafile_shapes(velmora::render::render_metafile({data, size}));
  // An 18-byte header without the placeable one before it.
  std::vector<std::uint8_t> wmf = {1, 0, 9, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  wmf.insert(wmf.end(), data, data + size);
  check_metafile_shapes(velmora::render::render_metafile(wmf));
  return 0;
}

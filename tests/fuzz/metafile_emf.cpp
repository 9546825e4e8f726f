// Fuzzes EMF playback: the input is played as it is, and as the records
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
  // An 88-byte header: frame (0, 0)–(100, 100) in device units.
  std::vector<std::uint8_t> emf(88, 0);
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) emf[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 1);
  put(4, 88);
  put(16, 99);
  put(20, 99);
  put(32, 100);
  put(36, 100);
  put(40, 0x464D4520);
  put(72, 100);
  put(76, 100);
  put(80, 1);
  put(84, 1);
  emf.insert(emf.end(), data, data + size);
  check_metafile_shapes(velmora::render::render_metafile(emf));
  return 0;
}

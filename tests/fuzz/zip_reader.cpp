// Fuzzes reading a package's ZIP archive: central directory, entries, names,
// inflation and the caps.
#include "opc/zip_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "pptx/package/zip_parts.hpp"
#include "run_limits.hpp"

// The entry-name rules are compiled in from their sources (the ZIP reader
// itself is linked), so the harness needs nothing else of the pptx library.
#include "../../src/pptx/package/zip_parts.cpp"

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  auto parts = velmora::pptx::package::read_zip_parts(bytes);
  if (parts) {
    std::uint64_t total = 0;
    for (const auto& p : *parts) {
      total += p.data.size();
      if (!velmora::pptx::package::normalize_zip_entry_path(p.name)) __builtin_trap();
    }
    if (total > velmora::opc::kMaxInflatedBytes) __builtin_trap();
  }
  return 0;
}

#pragma once
// A hint that the bytes at an address will soon be read. The archive reader
// walks the central directory in order, but each entry's local header lies
// elsewhere in the archive; asking for the next one early overlaps its cache
// miss with the work on the current entry (bench/package_load.cpp).

namespace velmora::opc {

inline void prefetch_for_read(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 0, 3);
#else
  (void)address;
#endif
}

}  // namespace velmora::opc

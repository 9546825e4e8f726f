#include "crdt/pool.hpp"

#include <mutex>
#include <vector>

namespace velmora::crdt::pool {

void* cut_chunk(std::size_t size) {
  // About 16 KiB a chunk, and at least 16 blocks.
  constexpr std::size_t kChunkBytes = 16384;
  const std::size_t count = size * 16 > kChunkBytes ? 16 : kChunkBytes / size;
  static std::mutex* m = new std::mutex;
  static std::vector<void*>* chunks = new std::vector<void*>;
  auto* bytes = static_cast<unsigned char*>(::operator new(count * size));
  {
    std::lock_guard lock(*m);
    chunks->push_back(bytes);
  }
  // Linked front to back, so blocks are handed out in address order.
  for (std::size_t i = 0; i + 1 < count; ++i) *reinterpret_cast<void**>(bytes + i * size) = bytes + (i + 1) * size;
  *reinterpret_cast<void**>(bytes + (count - 1) * size) = nullptr;
  return bytes;
}

}  // namespace velmora::crdt::pool

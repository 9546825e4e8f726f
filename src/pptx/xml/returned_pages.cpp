#include "pptx/xml/returned_pages.hpp"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmora::pptx::xml {

#if defined(__linux__)
// A mapping of its own: unmapping it returns its pages at once.
void* take_returned_pages(std::size_t bytes) {
  void* const map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  return map;
}
void give_back_returned_pages(void* block, std::size_t bytes) { ::munmap(block, bytes); }
#else
void* take_returned_pages(std::size_t bytes) { return ::operator new(bytes); }
void give_back_returned_pages(void* block, std::size_t) { ::operator delete(block); }
#endif

}  // namespace velmora::pptx::xml

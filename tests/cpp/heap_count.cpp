// Counting replacements of the global allocation functions. Each block
// carries its requested size in a header, so the counts are the bytes asked
// for, the same under every allocator and sanitizer. Every variant the
// program may pair is replaced (plain, array, sized, nothrow), so no block is
// ever allocated by one allocator and released by another.
#include "heap_count.hpp"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t g_live = 0, g_peak = 0, g_allocations = 0;

void* allocate(std::size_t n) noexcept {
  auto* block = static_cast<std::size_t*>(std::malloc(n + kHeader));
  if (!block) return nullptr;
  *block = n;
  ++g_allocations;
  g_live += n;
  if (g_live > g_peak) g_peak = g_live;
  return reinterpret_cast<char*>(block) + kHeader;
}

void release(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
  g_live -= *block;
  std::free(block);
}

void* allocate_or_throw(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace velmora::testing {

std::size_t heap_live_bytes() { return g_live; }
std::size_t heap_allocations() { return g_allocations; }

namespace detail {
std::size_t restart_heap_peak() { return g_peak = g_live; }
std::size_t heap_peak_bytes() { return g_peak; }
}  // namespace detail

}  // namespace velmora::testing

void* operator new(std::size_t n) { return allocate_or_throw(n); }
void* operator new[](std::size_t n) { return allocate_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

#pragma once
// The heap use of a test program, counted by its allocation functions (every
// test program links heap_count.cpp), so that a test can bound the bytes a
// step holds or the work it does without timing it.
#include <cstddef>

namespace velmora::testing {

struct HeapUse {
  std::size_t peak = 0;         // the most held above the start, at any moment
  std::size_t held = 0;         // held above the start at the end (0 if less)
  std::size_t allocations = 0;  // allocations made
};

std::size_t heap_live_bytes();
std::size_t heap_allocations();

// Runs `step` and counts what it allocates, requested bytes only.
template <class Step>
HeapUse heap_use(Step&& step);

namespace detail {
std::size_t restart_heap_peak();  // the peak becomes the bytes live now, which it returns
std::size_t heap_peak_bytes();
}  // namespace detail

template <class Step>
HeapUse heap_use(Step&& step) {
  const std::size_t start = detail::restart_heap_peak();
  const std::size_t allocations = heap_allocations();
  step();
  const std::size_t live = heap_live_bytes();
  return {detail::heap_peak_bytes() - start, live > start ? live - start : 0, heap_allocations() - allocations};
}

}  // namespace velmora::testing

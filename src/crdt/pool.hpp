#pragma once
// Free lists of equal-sized blocks, one list per block size and thread. A
// document makes and releases its branches, key tables, keys and value boxes
// by the thousand at a handful of fixed sizes; popping and pushing a list
// costs less than the general allocator, whose freed small blocks pile up in
// bins it later has to sort and merge.

#include <cstddef>
#include <new>

namespace velmora::crdt::pool {

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_BLOCK_POOL 0
#endif
#endif
#ifndef VELMORA_BLOCK_POOL
#define VELMORA_BLOCK_POOL 1
#endif

// Block sizes are multiples of this, so every block is aligned as a new
// block of the general allocator is.
inline constexpr std::size_t kGranule = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The pooled size that holds n bytes.
constexpr std::size_t rounded(std::size_t n) { return (n + kGranule - 1) / kGranule * kGranule; }

// A fresh run of free blocks of `size` bytes, linked through their first
// word; the chunk they are cut from is never given back (a block may be
// released on another thread than the one that made it, or by a static
// destructor after any registry of ours would have been destroyed).
void* cut_chunk(std::size_t size);

template <std::size_t Size>
struct FreeList {
  void* head = nullptr;  // trivially destructible: usable during exit
};
template <std::size_t Size>
inline thread_local FreeList<Size> t_free;

// A block of Size bytes (a multiple of kGranule).
template <std::size_t Size>
inline void* take() {
  static_assert(Size % kGranule == 0 && Size >= sizeof(void*));
#if VELMORA_BLOCK_POOL
  FreeList<Size>& list = t_free<Size>;
  if (!list.head) list.head = cut_chunk(Size);
  void* block = list.head;
  list.head = *static_cast<void**>(block);
  return block;
#else
  return ::operator new(Size);
#endif
}

// Returns a block that take<Size> made.
template <std::size_t Size>
inline void give(void* block) noexcept {
#if VELMORA_BLOCK_POOL
  FreeList<Size>& list = t_free<Size>;
  *static_cast<void**>(block) = list.head;
  list.head = block;
#else
  ::operator delete(block);
#endif
}

// Class-scope allocation for a type T of one exact size: a derived type of
// another size goes to the general allocator (the sized delete tells them
// apart).
template <class T>
inline void* take_for(std::size_t size) {
  if (size != sizeof(T)) return ::operator new(size);
  return take<rounded(sizeof(T))>();
}
template <class T>
inline void give_for(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (size != sizeof(T)) {
    ::operator delete(block);
    return;
  }
  give<rounded(sizeof(T))>(block);
}

}  // namespace velmora::crdt::pool

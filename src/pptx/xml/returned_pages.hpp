#pragma once
// Large scratch blocks whose pages go back to the system as soon as they are
// released. The parser gathers a long child list in such blocks and releases
// each once its nodes have moved on: a block the heap would keep (the
// allocator may keep a freed block of this size for reuse) would leave the
// list resident twice. bench/hostile_decks measures the peak this saves on a
// slide of millions of elements.
#include <cstddef>

namespace velmora::pptx::xml {

// A block of `bytes`; throws std::bad_alloc, as operator new does, when
// none can be had.
void* take_returned_pages(std::size_t bytes);
// Gives back a block from take_returned_pages of the same size.
void give_back_returned_pages(void* block, std::size_t bytes);

}  // namespace velmora::pptx::xml

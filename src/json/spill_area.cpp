#include "json/spill_area.hpp"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#endif

namespace velmora::json {

// A large text (the stored package JSON runs to hundreds of megabytes) would
// make a doubling std::string copy and fault in every byte once per doubling.
// Past `spill_threshold` the writer therefore goes on in a private anonymous
// mapping of its own, which grows with mremap (the kernel moves the page
// table entries: nothing is copied and no page is faulted twice). When the
// top-level value is complete, the spilled text is moved into `out` once:
//
//   - `out` is resized to its final length (one allocation; the few megabytes
//     written before the spill are copied by the string itself);
//   - the bytes of the first and last partial page are copied;
//   - the whole pages in between are moved into the string's block with
//     mremap(MREMAP_FIXED), which replaces those pages of the block by the
//     spilled ones (again without copying), when all of the following hold:
//       * the spilled text starts at the same offset within its page as its
//         destination in the block (the spill area is laid out for the offset
//         at which the allocator placed the last large block: 16 with glibc;
//         anything else just falls back to copying),
//       * every mapping that covers the destination pages is a plain private
//         anonymous read-write mapping (checked in /proc/self/maps), so the
//         replaced pages belonged to nothing but that block and nothing else
//         (a file, shared memory, huge pages, the brk heap) can see the
//         change,
//       * the text is large (8 MiB) and the process has fewer than 8192
//         mappings (see max_mappings),
//       * the kernel accepts the move;
//     otherwise they are copied. The text is the same either way; only the
//     cost differs, and nothing blocks beyond the ordinary memory calls.
//
// The spill area's room is faulted in a window at a time (SpillArea::prefault),
// and an area whose text was copied out is kept for the next large text
// (SpareArea).
//
// Elsewhere than Linux the writer keeps growing the string by doubling.

#if defined(__linux__)
namespace {

constexpr std::size_t spill_threshold = std::size_t{4} << 20;  // bytes of text
constexpr std::size_t spill_first_size = std::size_t{32} << 20;
// Smaller texts are copied: below this, reading the memory map costs about as
// much as the copy saves.
constexpr std::size_t move_minimum = std::size_t{8} << 20;
// Moving pages into a block splits the mapping around them, and where the
// allocator keeps that memory after the block is freed (its heaps and arenas,
// unlike glibc's separately mapped large blocks, which are unmapped whole) the
// split stays. Past this many mappings in the process the text is copied, so
// the count stays far below the kernel's limit (vm.max_map_count, 65530 by
// default) whatever the allocator.
constexpr std::size_t max_mappings = 8192;
constexpr std::size_t large_block = std::size_t{32} << 20;

std::size_t page_size() {
  static const std::size_t size = [] {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
  }();
  return size;
}

// Offset within its page at which the allocator placed the last large block
// that spilled text was moved into (glibc: 16, the chunk header).
std::atomic<std::size_t> block_page_offset{16};

std::size_t round_up(std::size_t n, std::size_t page) { return (n + page - 1) / page * page; }

// Every byte of [lo, hi) lies in plain private anonymous read-write mappings
// (not the brk heap), and the process has fewer than max_mappings mappings.
bool may_move_pages_into(std::uintptr_t lo, std::uintptr_t hi) {
  int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Runs inside the string's resize callback, which must not throw: no map
  // text (out of memory) means no move.
  std::string text;
  char chunk[16384];
  bool complete = true;
  try {
    for (;;) {
      ssize_t r = ::read(fd, chunk, sizeof chunk);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) complete = false;
      if (r <= 0) break;
      text.append(chunk, static_cast<std::size_t>(r));
    }
  } catch (const std::bad_alloc&) {
    complete = false;
  }
  ::close(fd);
  if (!complete) return false;
  if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= max_mappings) return false;
  std::uintptr_t covered = lo;
  std::size_t at = 0;
  while (at < text.size() && covered < hi) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string_view line(text.data() + at, eol - at);
    at = eol + 1;
    // "start-end perms offset dev inode   path"
    auto hex = [&](std::size_t& i, std::uintptr_t& v) {
      v = 0;
      std::size_t start = i;
      for (; i < line.size(); ++i) {
        char c = line[i];
        unsigned d;
        if (c >= '0' && c <= '9')
          d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
          d = static_cast<unsigned>(c - 'a' + 10);
        else
          break;
        v = v * 16 + d;
      }
      return i > start;
    };
    std::size_t i = 0;
    std::uintptr_t start = 0, end = 0, offset = 0;
    if (!hex(i, start) || i >= line.size() || line[i] != '-') return false;
    ++i;
    if (!hex(i, end) || i + 6 > line.size() || line[i] != ' ') return false;
    if (end <= covered) continue;
    if (start > covered) return false;  // a hole
    std::string_view perms = line.substr(i + 1, 4);
    i += 6;
    if (!hex(i, offset)) return false;
    // dev, inode, then the optional path
    std::size_t fields = 0;
    std::string_view inode;
    while (fields < 2) {
      while (i < line.size() && line[i] == ' ') ++i;
      std::size_t f = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (f == i) return false;
      if (fields == 1) inode = line.substr(f, i - f);
      ++fields;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    std::string_view path = line.substr(i);
    const bool anonymous_name = path.empty() || (path.starts_with("[anon:") && path.ends_with("]"));
    if (perms != "rw-p" || offset != 0 || inode != "0" || !anonymous_name) return false;
    covered = end;
  }
  return covered >= hi;
}

// Copies n bytes from `from` to `to`, moving whole pages when that is safe.
// Returns whether pages were moved (leaving a hole where they were).
bool transfer(char* to, char* from, std::size_t n) {
  const std::size_t page = page_size();
  const auto dst = reinterpret_cast<std::uintptr_t>(to);
  const auto src = reinterpret_cast<std::uintptr_t>(from);
  if (n >= move_minimum && dst % page == src % page) {
    const std::size_t head = (page - dst % page) % page;
    const std::size_t whole = (n - head) / page * page;
    if (whole > 0 && may_move_pages_into(dst + head, dst + head + whole)) {
      void* moved = ::mremap(from + head, whole, whole, MREMAP_MAYMOVE | MREMAP_FIXED, to + head);
      if (moved != MAP_FAILED) {
        std::memcpy(to, from, head);
        std::memcpy(to + head + whole, from + head + whole, n - head - whole);
        return true;
      }
    }
  }
  std::memcpy(to, from, n);
  return false;
}

// One spill area kept for the next large text when its text was copied out
// (so it has no hole): texts of a few to a few tens of megabytes written one
// after another then reuse its pages instead of faulting in new ones. Its
// pages are handed back lazily (MADV_FREE: the kernel takes them when it needs
// memory; a page written again is kept).
struct SpareArea {
  char* map;
  std::size_t size;
};
std::atomic<SpareArea*> spare_area{nullptr};
constexpr std::size_t spare_limit = std::size_t{64} << 20;

void release_area(char* map, std::size_t size) { ::munmap(map, size); }

// A kept area of at least `size` bytes, or none.
SpareArea* take_spare_area(std::size_t size) {
  SpareArea* area = spare_area.exchange(nullptr, std::memory_order_acq_rel);
  if (area && area->size < size) {
    release_area(area->map, area->size);
    delete area;
    area = nullptr;
  }
  return area;
}

// Keeps the area for the next spill (when it is small enough), else unmaps it.
void keep_spare_area(char* map, std::size_t size, std::size_t used) {
  if (size <= spare_limit) {
    const std::size_t touched = std::min(size, round_up(used, page_size()));
    bool kept = false;
#if defined(MADV_FREE)
    kept = ::madvise(map, touched, MADV_FREE) == 0;
#endif
    if (kept) {
      if (auto* area = new (std::nothrow) SpareArea{map, size}) {
        if (SpareArea* old = spare_area.exchange(area, std::memory_order_acq_rel)) {
          release_area(old->map, old->size);
          delete old;
        }
        return;
      }
    }
  }
  release_area(map, size);
}

#if defined(MADV_POPULATE_WRITE)
std::atomic<bool> populate_works{true};
#endif

}  // namespace

SpillArea::~SpillArea() {
  if (map_) ::munmap(map_, map_size_);
}

std::unique_ptr<SpillArea> SpillArea::open(std::size_t used, std::size_t n) {
  if (used + n <= spill_threshold) return nullptr;
  // The spilled text starts at the page offset its destination is expected
  // to have.
  const std::size_t page = page_size();
  const std::size_t start = (block_page_offset.load(std::memory_order_relaxed) + used) % page;
  std::size_t size = round_up(std::max(start + n, spill_first_size), page);
  std::unique_ptr<SpillArea> spill(new SpillArea);
  void* map = MAP_FAILED;
  if (SpareArea* area = take_spare_area(size)) {
    map = area->map;
    size = area->size;
    spill->reused_ = true;
    delete area;
  } else {
    map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (map == MAP_FAILED) return nullptr;
  spill->map_ = static_cast<char*>(map);
  spill->map_size_ = size;
  spill->start_ = start;
  spill->prefault(start + n);
  return spill;
}

char* SpillArea::room(char* cur, std::size_t n) {
  const auto used = static_cast<std::size_t>(cur - map_);
  if (used + n > map_size_) {
    std::size_t size = round_up(std::max(used + n, 2 * map_size_), page_size());
    void* map = ::mremap(map_, map_size_, size, MREMAP_MAYMOVE);
    if (map == MAP_FAILED) {
      // Short of address space or commit: grow by what is needed.
      size = round_up(used + n, page_size());
      map = ::mremap(map_, map_size_, size, MREMAP_MAYMOVE);
      if (map == MAP_FAILED) throw std::bad_alloc();
    }
    map_ = static_cast<char*>(map);
    map_size_ = size;
  }
  if (populated_ < used + n) prefault(used + n);
  return map_ + used;
}

// Hands out the room a window at a time and faults each window in with
// one call (MADV_POPULATE_WRITE, Linux 5.14 and later) rather than one
// page fault per page. Where the call is refused the pages are faulted in
// as they are written, as usual.
void SpillArea::prefault(std::size_t needed) {
  constexpr std::size_t window = std::size_t{2} << 20;
  const std::size_t to = std::min(map_size_, round_up(needed, page_size()) + window);
#if defined(MADV_POPULATE_WRITE)
  if (!reused_ && populate_works.load(std::memory_order_relaxed) &&
      ::madvise(map_ + populated_, to - populated_, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
    populate_works.store(false, std::memory_order_relaxed);
  }
#endif
  populated_ = to;
}

void SpillArea::move_into(std::string& out, char* cur) {
  char* from = map_ + start_;
  const auto n = static_cast<std::size_t>(cur - from);
  const std::size_t prefix = out.size();
  // (The size handed to the callback is not used: libstdc++ 12 passes the
  // grown capacity there.)
  bool moved = false;
  out.resize_and_overwrite(prefix + n, [&](char* data, std::size_t) {
    moved = transfer(data + prefix, from, n);
    return prefix + n;
  });
  if (!moved) {
    keep_spare_area(map_, map_size_, start_ + n);
    map_ = nullptr;
  }
  // Blocks this large are mapped on their own by the allocator (glibc:
  // beyond its largest mapping threshold); their offset is the one to
  // expect next time.
  if (out.size() >= large_block) {
    block_page_offset.store(reinterpret_cast<std::uintptr_t>(out.data()) % page_size(), std::memory_order_relaxed);
  }
}
#else
// Elsewhere no area is ever opened.
SpillArea::~SpillArea() = default;
std::unique_ptr<SpillArea> SpillArea::open(std::size_t, std::size_t) { return nullptr; }
char* SpillArea::room(char* cur, std::size_t) { return cur; }
void SpillArea::move_into(std::string&, char*) {}
#endif

}  // namespace velmora::json

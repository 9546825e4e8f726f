#include "json/writer.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmora::json {

// --- Spill area ---------------------------------------------------------------
//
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
// The spill area's room is faulted in a window at a time (Spill::prefault),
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
                if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
                else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
                else break;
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

}  // namespace

namespace {

#if defined(MADV_POPULATE_WRITE)
std::atomic<bool> populate_works{true};
#endif

}  // namespace

struct TextWriter::Spill {
    char* map = nullptr;  // the mapping
    std::size_t map_size = 0;
    std::size_t start = 0;  // offset of the first spilled byte
    std::size_t populated = 0;  // the room handed out so far (see prefault)
    bool reused = false;  // a kept area: its pages are mostly there already

    ~Spill() {
        if (map) ::munmap(map, map_size);
    }

    // Hands out the room a window at a time and faults each window in with
    // one call (MADV_POPULATE_WRITE, Linux 5.14 and later) rather than one
    // page fault per page. Where the call is refused the pages are faulted in
    // as they are written, as usual.
    void prefault(std::size_t needed) {
        constexpr std::size_t window = std::size_t{2} << 20;
        const std::size_t to = std::min(map_size, round_up(needed, page_size()) + window);
#if defined(MADV_POPULATE_WRITE)
        if (!reused && populate_works.load(std::memory_order_relaxed) &&
            ::madvise(map + populated, to - populated, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
            populate_works.store(false, std::memory_order_relaxed);
        }
#endif
        populated = to;
    }
};
#else
struct TextWriter::Spill {};
#endif

TextWriter::~TextWriter() {
    if (open_room_ || spill_) {
        try {
            settle();
        } catch (const std::bad_alloc&) {
            // Out of memory while moving spilled text into `out`: `out` keeps
            // the text it held before the spill.
        }
    }
    delete spill_;
}

char* TextWriter::room(std::size_t n) {
    std::string& out = *out_;
#if defined(__linux__)
    if (spill_) {
        Spill& sp = *spill_;
        const auto used = static_cast<std::size_t>(cur_ - sp.map);
        if (used + n > sp.map_size) {
            std::size_t size = round_up(std::max(used + n, 2 * sp.map_size), page_size());
            void* map = ::mremap(sp.map, sp.map_size, size, MREMAP_MAYMOVE);
            if (map == MAP_FAILED) {
                // Short of address space or commit: grow by what is needed.
                size = round_up(used + n, page_size());
                map = ::mremap(sp.map, sp.map_size, size, MREMAP_MAYMOVE);
                if (map == MAP_FAILED) throw std::bad_alloc();
            }
            sp.map = static_cast<char*>(map);
            sp.map_size = size;
        }
        if (sp.populated < used + n) sp.prefault(used + n);
        cur_ = sp.map + used;
        end_ = sp.map + sp.populated;
        return cur_;
    }
#endif
    const std::size_t used = open_room_ ? static_cast<std::size_t>(cur_ - out.data()) : out.size();
    if (used + n > out.capacity()) {
        if (open_room_) out.resize(used);
        open_room_ = false;
#if defined(__linux__)
        if (used + n > spill_threshold) {
            // The text so far stays in `out`; the spilled text starts at the
            // page offset its destination is expected to have.
            const std::size_t page = page_size();
            const std::size_t start = (block_page_offset.load(std::memory_order_relaxed) + used) % page;
            std::size_t size = round_up(std::max(start + n, spill_first_size), page);
            auto spill = std::make_unique<Spill>();
            void* map = MAP_FAILED;
            if (SpareArea* area = take_spare_area(size)) {
                map = area->map;
                size = area->size;
                spill->reused = true;
                delete area;
            } else {
                map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            }
            if (map != MAP_FAILED) {
                spill_ = spill.release();
                spill_->map = static_cast<char*>(map);
                spill_->map_size = size;
                spill_->start = start;
                spill_->prefault(start + n);
                cur_ = spill_->map + start;
                end_ = spill_->map + spill_->populated;
                return cur_;
            }
        }
#endif
        out.reserve(std::max(used + n, 2 * out.capacity()));
    }
    // Hand out the whole capacity as room; settle() cuts it back.
    const std::size_t capacity = out.capacity();
    out.resize_and_overwrite(capacity, [capacity](char*, std::size_t) { return capacity; });
    open_room_ = true;
    cur_ = out.data() + used;
    end_ = out.data() + out.size();
    return cur_;
}

void TextWriter::settle() {
    std::string& out = *out_;
#if defined(__linux__)
    if (spill_) {
        Spill& sp = *spill_;
        char* from = sp.map + sp.start;
        const auto n = static_cast<std::size_t>(cur_ - from);
        const std::size_t prefix = out.size();
        // (The size handed to the callback is not used: libstdc++ 12 passes
        // the grown capacity there.)
        bool moved = false;
        out.resize_and_overwrite(prefix + n, [&](char* data, std::size_t) {
            moved = transfer(data + prefix, from, n);
            return prefix + n;
        });
        if (!moved) {
            keep_spare_area(sp.map, sp.map_size, sp.start + n);
            sp.map = nullptr;
        }
        // Blocks this large are mapped on their own by the allocator (glibc:
        // beyond its largest mapping threshold); their offset is the one to
        // expect next time.
        if (out.size() >= large_block) {
            block_page_offset.store(reinterpret_cast<std::uintptr_t>(out.data()) % page_size(),
                                    std::memory_order_relaxed);
        }
        delete spill_;
        spill_ = nullptr;
        cur_ = end_ = out.data() + out.size();
        return;
    }
#endif
    if (open_room_) {
        out.resize(static_cast<std::size_t>(cur_ - out.data()));
        open_room_ = false;
    }
    cur_ = end_ = out.data() + out.size();
}

void TextWriter::put_string(std::string_view s, char suffix) {
    const bool comma = need_comma_;
    const std::size_t n = s.size();
    const std::size_t tail = suffix ? 2 : 1;
    if (n <= short_string) {
        // Escaped straight into room for the worst case.
        piece(n * 6 + 2 + tail, [&](char* p) {
            *p = ',';
            p += comma;
            *p++ = '"';
            p = write_escaped(p, s);
            p[0] = '"';
            p[1] = suffix;
            return p + tail;
        });
        return;
    }
    // Long strings: each run of bytes that need no escape in one piece, then
    // the escape of the byte that ends it. The pieces make one value.
    ++depth_;
    piece(2, [&](char* p) {
        *p = ',';
        p += comma;
        *p = '"';
        return p + 1;
    });
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = find_escape(s, i);
        if (j > i) {
            piece(j - i, [&](char* p) {
                std::memcpy(p, s.data() + i, j - i);
                return p + (j - i);
            });
        }
        if (j == n) break;
        piece(6, [&](char* p) { return write_escape(p, static_cast<unsigned char>(s[j])); });
        i = j + 1;
    }
    piece(2, [&](char* p) {
        p[0] = '"';
        p[1] = suffix;
        return p + tail;
    });
    if (--depth_ == 0) settle();
}

}  // namespace velmora::json

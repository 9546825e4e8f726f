#pragma once
// The text writer's spill area for large texts. Past a few megabytes (on
// Linux) TextWriter stops growing its string by doubling, which copies the
// text and faults in every byte once per doubling, and goes on in a mapping
// of its own that grows without copying; once the top-level value is
// complete the spilled text is moved into the string, whole pages moved
// rather than copied where that is safe (see spill_area.cpp). The text is the
// same either way; only the cost differs.
//
// The benchmarks that justify it write into a fresh string (BM_RecordWrite) and
// into one that already has the room (BM_RecordWriteReused): the stored
// package JSON of a large package (about 150 MB) in bench/package_json.cpp,
// and a 22 MB synthetic document in bench/json_engine.cpp.
#include <cstddef>
#include <memory>
#include <string>

namespace velmora::json {

class SpillArea {
 public:
  // An area for text that follows the `used` bytes already in the string,
  // with room for `n` bytes at begin(); none when the text is small enough
  // to stay in the string, elsewhere than Linux, or when no mapping can be
  // had (the string then grows as usual).
  static std::unique_ptr<SpillArea> open(std::size_t used, std::size_t n);
  ~SpillArea();
  SpillArea(const SpillArea&) = delete;
  SpillArea& operator=(const SpillArea&) = delete;

  // The first spilled byte, and the end of the room handed out so far.
  char* begin() const { return map_ + start_; }
  char* end() const { return map_ + populated_; }
  // Room for n bytes after `cur` (a cursor in the area), growing the area
  // when needed (std::bad_alloc when it cannot); returns the cursor, which
  // moves when the area does.
  char* room(char* cur, std::size_t n);
  // Appends the spilled text [begin(), cur) to `out`. Throws std::bad_alloc
  // (leaving `out` as it was) when the string cannot grow.
  void move_into(std::string& out, char* cur);

 private:
  SpillArea() = default;
  void prefault(std::size_t needed);

  char* map_ = nullptr;  // the mapping
  std::size_t map_size_ = 0;
  std::size_t start_ = 0;      // offset of the first spilled byte
  std::size_t populated_ = 0;  // the room handed out so far (see prefault)
  bool reused_ = false;        // a kept area: its pages are mostly there already
};

}  // namespace velmora::json

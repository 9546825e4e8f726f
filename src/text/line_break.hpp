#pragma once
// Where a paragraph's lines may or must end: the Unicode line-breaking
// opportunities, filtered so that no line ends after an opening bracket or
// starts with closing punctuation or a small katakana, plus breaks after a
// hyphen between a word and a digit.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace velmora::text {

struct BreakOpportunity {
  std::uint64_t position = 0;  // byte offset
  bool mandatory = false;

  bool operator==(const BreakOpportunity&) const = default;
};

// Whether a line may end at a byte offset on a character boundary: never after
// an opening character nor before a closing one. The start and the end of the
// text always may.
bool allow_line_break(std::string_view text, std::size_t position);

// The break opportunities of a paragraph by byte offset: one flag per offset
// of the text and its end, so that a cluster's end finds its opportunity by
// one read rather than a search.
class BreakTable {
 public:
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kAllowed = 1;
  static constexpr std::uint8_t kMandatory = 3;

  BreakTable() = default;
  // A table of the listed opportunities; of several at one position the
  // first counts.
  BreakTable(std::initializer_list<BreakOpportunity> opportunities);

  // kNone, kAllowed or kMandatory; kNone past the table's end.
  std::uint8_t at(std::uint64_t position) const { return position < flags_.size() ? flags_[position] : kNone; }
  const std::uint8_t* data() const { return flags_.data(); }
  std::uint8_t* writable_data() { return flags_.data(); }
  std::size_t size() const { return flags_.size(); }
  std::size_t capacity() const { return flags_.capacity(); }

  // No opportunity at any of `size` offsets; the room is kept.
  void reset(std::size_t size) { flags_.assign(size, kNone); }
  // Sets an opportunity unless the position holds one already.
  void add(std::uint64_t position, bool mandatory);
  void set(std::uint64_t position, std::uint8_t flag) { flags_[position] = flag; }
  void release() { std::vector<std::uint8_t>().swap(flags_); }

 private:
  std::vector<std::uint8_t> flags_;
};

// Fills the table with the opportunities of a paragraph's UTF-8 text, each
// passed through allow_line_break; the end of a non-empty text is always a
// mandatory opportunity. An empty text has none. One line iterator is reused
// for every call on a thread.
void find_line_breaks(std::string_view text, BreakTable& table);

// The same opportunities as a list in ascending order.
std::vector<BreakOpportunity> line_break_opportunities(std::string_view text);

}  // namespace velmora::text

#pragma once
// Where a paragraph's lines may or must end: the Unicode line-breaking
// opportunities, filtered so that no line ends after an opening bracket or
// starts with closing punctuation or a small katakana, plus breaks after a
// hyphen between a word and a digit.
#include <cstddef>
#include <cstdint>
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

// The opportunities of a paragraph's UTF-8 text in ascending order, each
// passed through allow_line_break. The end of a non-empty text is always a
// mandatory opportunity. One line iterator is reused for every call on a
// thread.
std::vector<BreakOpportunity> line_break_opportunities(std::string_view text);

}  // namespace velmora::text

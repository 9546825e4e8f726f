#pragma once
// Exact text search over one paragraph at a time: case-sensitive, no
// normalisation, overlapping occurrences counted. The byte search is the C
// library's memmem (linear time), so a long search text over a long paragraph
// costs no more than reading both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/utf8.hpp"

namespace velmora::edit::requests {

struct TextSearch {
  std::string_view haystack;
  std::string_view needle;
  std::size_t cursor = 0;
};

TextSearch prepare_text_search(std::string_view needle, std::string_view haystack);
// The byte offset of the next occurrence at or after the cursor; the cursor
// moves one character past the occurrence's start.
std::optional<std::size_t> find_next_match(TextSearch& search);

// UTF-16 units of UTF-8 text (four-byte characters count two).
using json::utf16_length;

// Calls `on_match(start)` with the UTF-16 story offset of every occurrence of
// `needle` (of `needle_units` UTF-16 units) in the paragraph text `paragraph`
// that starts at story offset `paragraph_start`, until it returns false.
// Paragraphs shorter than the needle are not searched.
template <class F>
void search_paragraph(std::string_view needle, std::uint32_t needle_units, std::string_view paragraph,
                      std::uint32_t paragraph_start, std::uint32_t paragraph_units, F&& on_match) {
  if (paragraph_units < needle_units || paragraph.size() < needle.size()) return;
  TextSearch search = prepare_text_search(needle, paragraph);
  std::size_t counted_to = 0;
  std::uint32_t offset = paragraph_start;
  while (auto at = find_next_match(search)) {
    offset += utf16_length(paragraph.substr(counted_to, *at - counted_to));
    counted_to = *at;
    if (!on_match(offset)) return;
  }
}

}  // namespace velmora::edit::requests

#include "edit/requests/search.hpp"

#include <string.h>

namespace velmora::edit::requests {

TextSearch prepare_text_search(std::string_view needle, std::string_view haystack) {
  return TextSearch{haystack, needle, 0};
}

std::optional<std::size_t> find_next_match(TextSearch& search) {
  if (search.needle.empty() || search.cursor >= search.haystack.size()) return std::nullopt;
  const char* from = search.haystack.data() + search.cursor;
  const void* hit = memmem(from, search.haystack.size() - search.cursor, search.needle.data(), search.needle.size());
  if (hit == nullptr) {
    search.cursor = search.haystack.size();
    return std::nullopt;
  }
  const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - search.haystack.data());
  // Past the first character of the occurrence (a lead byte and its
  // continuation bytes).
  std::size_t next = at + 1;
  while (next < search.haystack.size() && (static_cast<unsigned char>(search.haystack[next]) & 0xC0) == 0x80) ++next;
  search.cursor = next;
  return at;
}

}  // namespace velmora::edit::requests

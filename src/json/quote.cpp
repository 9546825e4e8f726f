#include "json/quote.hpp"

#include <cstdint>
#include <cstdio>

#include "json/utf8.hpp"

namespace velmora::json {

// Characters written as-is in the quoted form. Control characters, line and
// paragraph separators, invisible format characters (which would make two
// different ids look the same) and noncharacters are escaped.
bool shows_as_is_by_default(std::int32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  if (cp == 0x00AD || cp == 0x061C || cp == 0x180E || cp == 0xFEFF) return false;
  if (cp >= 0x200B && cp <= 0x200F) return false;
  if (cp >= 0x2028 && cp <= 0x202E) return false;
  if (cp >= 0x2060 && cp <= 0x206F) return false;
  if (cp >= 0xFDD0 && cp <= 0xFDEF) return false;
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  return true;
}

void append_quoted(std::string& out, std::string_view text, bool (*shows_as_is)(std::int32_t)) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::int32_t cp = decode_utf8(text, pos);
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case 0:
        out += "\\0";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (cp < 0) {
      // A byte that is not UTF-8 shows as the replacement character.
      append_utf8(out, 0xFFFD);
    } else if (!shows_as_is(cp)) {
      char buffer[16];
      const int n = std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
      out.append(buffer, static_cast<std::size_t>(n));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
}

}  // namespace velmora::json

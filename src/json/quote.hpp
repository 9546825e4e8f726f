#pragma once
// The quoted form of a text in messages and reprs, shared by the deck
// session's errors and the module's value reprs.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` between double quotes: a double quote and a backslash escaped
// with a backslash, NUL, LF, CR and tab as \0 \n \r \t, other unprintable
// characters as \u{hex}, a byte that is not UTF-8 as U+FFFD, everything else
// unchanged. `shows_as_is` decides which characters are printable; by default
// controls, separators, invisible format characters and noncharacters are not.
bool shows_as_is_by_default(std::int32_t cp);
void append_quoted(std::string& out, std::string_view text, bool (*shows_as_is)(std::int32_t) = shows_as_is_by_default);

}  // namespace velmora::json

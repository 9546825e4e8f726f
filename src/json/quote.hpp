#pragma once
// The quoted form of a text in messages and reprs, shared by the deck
// session's errors and the module's value reprs.
#include <string>
#include <string_view>

namespace velmora::json {

// Appends `text` between double quotes: a double quote and a backslash escaped
// with a backslash, NUL, LF, CR and tab as \0 \n \r \t, other unprintable
// characters as \u{hex}, a byte that is not UTF-8 as U+FFFD, everything else
// unchanged.
void append_quoted(std::string& out, std::string_view text);

}  // namespace velmora::json

// The quoted form of texts in messages and reprs.
#include "json/quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace velmora::json;

TEST(QuotedText, EscapesQuotesBackslashesAndControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"slide:7:0", R"("slide:7:0")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"line\nfeed\rcr\ttab", R"("line\nfeed\rcr\ttab")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc2\x85", R"("\u{85}")"},        // NEL, a C1 control
      {"\xe2\x80\xa8", R"("\u{2028}")"},  // line separator
      {"zero\xe2\x80\x8bwidth", R"("zero\u{200b}width")"},
      {"\xef\xbf\xbf", R"("\u{ffff}")"},  // noncharacter
      {"caf\xc3\xa9 \xf0\x9f\x98\x80 \xe4\xb8\xad", "\"caf\xc3\xa9 \xf0\x9f\x98\x80 \xe4\xb8\xad\""},
      {"bad\xff", "\"bad\xef\xbf\xbd\""},  // a stray byte shows as U+FFFD
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    append_quoted(out, text);
    EXPECT_EQ(out, expected);
  }
}

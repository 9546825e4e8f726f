// Escaping of inline text, line starts and link targets, and the link
// target check that sees through references and percent-encoding.
#include <gtest/gtest.h>

#include "edit/export/markdown/markdown.hpp"

namespace {

using namespace velmora::edit::structured;

TEST(MarkdownInlineText, EscapesEachPlaceTextLandsIn) {
  const std::vector<std::pair<std::string, std::string>> markdown = {
      {"Wow!", "Wow\\!"},
      {"Wow! yes", "Wow! yes"},
      {"R&D & co", "R\\&D & co"},
      {"a&#1;", "a\\&#1;"},
      {"end&", "end&"},
      {"a*b_c`d|e~f", "a\\*b\\_c\\`d\\|e\\~f"},
      {"<[x]>", "\\<\\[x\\]\\>"},
      {"back\\slash", "back\\\\slash"},
      {"line\nbreak\r\xE2\x80\xA8", "line break  "},
  };
  for (const auto& [in, out] : markdown) EXPECT_EQ(escape_markdown_text(in), out) << in;
  EXPECT_EQ(escape_html_text("a<b>&\"c\"\n"), "a&lt;b&gt;&amp;\"c\" ");
  EXPECT_EQ(escape_html_comment_text("a:b--c--->d"), "a:b- -c- --&gt;d");
  EXPECT_EQ(escape_link_destination("HTTPS://x/a b(c)", true), "HTTPS://x/a%20b%28c%29");
  EXPECT_EQ(escape_link_destination("HTTPS://x/a b(c)", false), "HTTPS://x/a%20b(c)");
  EXPECT_EQ(escape_link_destination("m\xC2\xA0<&>\\|", true), "m%C2%A0%3C&amp;%3E%5C%7C");
}

TEST(MarkdownInlineText, ProtectsLineStarts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1. x", "1\\. x"},
      {"123456789) x", "123456789\\) x"},
      {"1234567890. x", "1234567890. x"},
      {"1.x", "1.x"},
      {"7.", "7\\."},
      {"- a", "\\- a"},
      {"#tag", "\\#tag"},
      {"=", "\\="},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(protect_line_start(in), out) << in;
  EXPECT_EQ(protect_leading_whitespace("  -x"), "\u00A0\u00A0\\-x");
  EXPECT_EQ(protect_leading_whitespace("\t1. a"), "\u00A0\u00A0\u00A0\u00A01\\. a");
}

std::string nested_percent(int levels) {
  std::string h = "%68";  // "h"
  for (int i = 1; i < levels; ++i) h = "%25" + h.substr(1);
  return h + "ttps://x/";
}

TEST(MarkdownInlineText, LinkTargetsAreJudgedAfterDecoding) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://x/", true},
      {"HTTP://x/", true},
      {"mailto", true},
      {"mailto:a@b", true},
      {"javascript:alert(1)", false},
      {"ftp://x/", false},
      {"&#104;ttps://x/", true},
      {"&#x68;ttps&colon;//x/", true},
      {"ht%74ps://x/", true},
      {"ht\ttps://x/", true},
      {"java&Tab;script:x", false},
      {"jav%61script:x", false},
      {"&#1114112;ttps://x/", false},
      {nested_percent(7), true},
      {nested_percent(9), false},
  };
  for (const auto& [href, allowed] : cases) EXPECT_EQ(link_target_allowed(href), allowed) << href;
}

}  // namespace

// Deck error display texts and the XML text check.
#include "edit/deck_error.hpp"

#include <gtest/gtest.h>

using namespace velmora::edit;

TEST(DeckErrorDisplay, NumericKindsPrintPlainDecimals) {
  EXPECT_EQ(DeckError::invalid_client_id(9007199254740991ull).display(), "invalid client ID 9007199254740991");
  EXPECT_EQ(DeckError::index_out_of_range(7, 5).display(), "index 7 is outside length 5");
  EXPECT_EQ(DeckError::crosses_paragraph(0, 4294967295u).display(),
            "text range 0..4294967295 crosses a paragraph boundary");
  // Only the not-found kinds quote their text.
  EXPECT_EQ(DeckError::with_text(DeckErrorKind::InvalidText, "a \"b\"").display(), "invalid text: a \"b\"");
  EXPECT_EQ(deck_error_display(DeckError::with_text(DeckErrorKind::SlideNotFound, "")), "slide \"\" was not found");
}

TEST(CheckXmlText, AcceptsWhatXmlCarries) {
  for (const char* text :
       {"", "plain", "tab\tlf\ncr\r", "\xf0\x9f\x98\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbd"}) {
    EXPECT_TRUE(check_xml_text(text).has_value()) << text;
  }
}

TEST(CheckXmlText, RefusesTheFirstCharacterOutsideXml) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("\0", 1), "U+0000"},
      {"\x0b", "U+000B"},
      {"\x0c", "U+000C"},
      {"\x1f", "U+001F"},
      {"\xef\xbf\xbe", "U+FFFE"},
      {"\xef\xbf\xbf", "U+FFFF"},
      {"ok\x0b then \x0c", "U+000B"},
  };
  for (const auto& [text, code] : cases) {
    auto checked = check_xml_text(text);
    ASSERT_FALSE(checked.has_value()) << code;
    EXPECT_EQ(checked.error().kind, DeckErrorKind::InvalidText);
    EXPECT_EQ(checked.error().display(), "invalid text: character " + code + " cannot be stored in a PPTX file");
  }
}

TEST(CheckXmlText, RefusesBytesThatAreNotUtf8) {
  for (const char* text : {"\xff", "\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\x80" /* overlong */}) {
    auto checked = check_xml_text(text);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().kind, DeckErrorKind::InvalidText);
  }
}

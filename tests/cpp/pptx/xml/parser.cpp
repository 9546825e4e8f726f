#include "pptx/xml/parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "heap_count.hpp"
#include "pptx/xml/writer.hpp"

namespace {

using velmora::pptx::PackageError;
using velmora::pptx::PackageErrorKind;
using velmora::pptx::ParseBudget;
using velmora::pptx::ParseLimits;
using velmora::pptx::xml::parse_xml_part;
using velmora::pptx::xml::XmlElement;

constexpr const char* kPart = "ppt/slides/slide1.xml";

std::expected<XmlElement, PackageError> parse(std::string_view xml, const ParseLimits& limits = {}) {
  ParseBudget budget(limits);
  return parse_xml_part(xml, kPart, budget);
}

std::string parse_error_of(std::string_view xml, const ParseLimits& limits = {}) {
  auto r = parse(xml, limits);
  return r ? std::string("<parsed>") : r.error().display();
}

std::vector<std::string> texts(const XmlElement& e) {
  std::vector<std::string> out;
  for (const auto& c : e.children) out.push_back(c.text() ? c.text()->str() : "<" + c.element()->name + ">");
  return out;
}

TEST(XmlParser, PrologueCommentsAndWhiteSpaceAroundTheRootAreEventsButNotContent) {
  ParseLimits limits;
  ParseBudget budget(limits);
  auto root = parse_xml_part("<?xml version=\"1.0\"?><!-- a -- b -->\n<p:root/>\n", kPart, budget);
  ASSERT_TRUE(root) << root.error().display();
  EXPECT_EQ(root->name, "p:root");
  EXPECT_TRUE(root->children.empty());
  // declaration, comment, line feed, root, line feed, end of input
  EXPECT_EQ(budget.xml_events, 6u);
  EXPECT_EQ(budget.xml_bytes, 47u);
  EXPECT_EQ(budget.xml_text_bytes, 2u);

  for (std::string_view ok : {"\xEF\xBB\xBF<a/>", "\n<a/>", "\xC2\xA0<a/>", "<a/>\xE3\x80\x80", "&#10;<a/>"})
    EXPECT_TRUE(parse(ok)) << ok;
}

TEST(XmlParser, ContentIsKeptExactlyAsDelivered) {
  auto root = parse("<a>A&amp;B<![CDATA[<&x>]]>line\r\nend&#x41;<b k='v'/>\n<c>&lt;</c></a>");
  ASSERT_TRUE(root) << root.error().display();
  EXPECT_EQ(texts(*root), (std::vector<std::string>{"A", "&", "B", "<&x>", "line\r\nend", "A", "<b>", "\n", "<c>"}));
  EXPECT_EQ(velmora::pptx::xml::element_text_owned(*root), "A&B<&x>line\r\nendA\n<");
}

// Every child list is built at its exact size, whatever markup sits between
// the children: markup-like text in CDATA sections, comments, processing
// instructions and quoted attribute values, references, empty CDATA, and
// text around the root.
TEST(XmlParser, ChildListsAreBuiltAtTheirExactSize) {
  const std::pair<std::string_view, std::size_t> cases[] = {
      {"<a><b/><c>x</c>y<d/></a>", 4},
      {"<a>x<![CDATA[</a><b/>]]>y<![CDATA[]]></a>", 4},
      {"<a><!-- <b/></a> -->x<?pi <b/> ?>y</a>", 2},
      {"<a><b k='>' j=\"/>\"/>&lt;&#65;t<c></c></a>", 5},
      {"\n<!--c--><a>\n<b>\n<c/></b>\n</a>\n", 3},
  };
  for (const auto& [xml, count] : cases) {
    auto root = parse(xml);
    ASSERT_TRUE(root) << xml << ": " << root.error().display();
    EXPECT_EQ(root->children.size(), count) << xml;
    std::vector<const XmlElement*> work{&*root};
    while (!work.empty()) {
      const XmlElement* e = work.back();
      work.pop_back();
      EXPECT_EQ(e->children.capacity(), e->children.size()) << xml << " in <" << e->name << ">";
      for (const auto& c : e->children)
        if (c.element()) work.push_back(c.element());
    }
  }
}

TEST(XmlParser, ChildListsOfEverySizeAndPlaceAmongTheOpenElementsKeepTheirOrder) {
  // The open elements' children are gathered in fixed chunks of nodes: the
  // element <e> below starts after `before` siblings and gets `count`
  // children, mixed elements and texts, so that it and its children fall
  // anywhere across chunk ends; a sibling after it and a nested element in
  // it must land where they belong.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0},   {0, 63},    {0, 64},  {0, 200}, {61, 1},
                                                       {62, 1},  {62, 2},    {63, 0},  {63, 1},  {63, 64},
                                                       {64, 65}, {127, 129}, {130, 3}, {5, 300}};
  for (const auto& [before, count] : cases) {
    std::string xml = "<r>";
    for (std::size_t i = 0; i < before; ++i) xml += "<s" + std::to_string(i) + "/>";
    xml += "<e>";
    for (std::size_t i = 0; i < count; ++i)
      xml += i % 3 == 2 ? "t" + std::to_string(i) + (i % 2 ? "<n/>" : "") : "<c" + std::to_string(i) + "/>";
    xml += "<i><j>x</j></i></e><after/></r>";
    auto root = parse(xml);
    ASSERT_TRUE(root) << before << "/" << count << ": " << root.error().display();
    EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(*root), xml) << before << "/" << count;
    ASSERT_EQ(root->children.size(), before + 2) << before << "/" << count;
    const XmlElement& e = *root->children[before].element();
    EXPECT_EQ(e.children.capacity(), e.children.size()) << before << "/" << count;
    EXPECT_EQ(root->children.back().element()->name, "after") << before << "/" << count;
  }
}

TEST(XmlParser, AttributeValuesAreNormalisedAndSortedByName) {
  auto root = parse("<a z=\"1\" b='x\r\ny\tz\nw' c=\"&#10;&amp;&quot;&#x263A;\" a=\"\"/>");
  ASSERT_TRUE(root) << root.error().display();
  std::vector<std::pair<std::string, std::string>> got(root->attributes.begin(), root->attributes.end());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"a", ""}, {"b", "x y z w"}, {"c", "\n&\"\xE2\x98\xBA"}, {"z", "1"}}));
}

TEST(XmlParser, AttributesInAnyOrderAreSortedAndARepeatedNameIsRefusedWherever) {
  std::vector<std::string> names = {"a", "ab", "b", "ba", "x:a"};
  do {
    std::string xml = "<e";
    for (const auto& n : names) xml += " " + n + "=\"" + n + "\"";
    auto root = parse(xml + "/>");
    ASSERT_TRUE(root) << xml;
    std::vector<std::string> got;
    for (const auto& [name, value] : root->attributes) got.push_back(name.str() + "=" + value.str());
    EXPECT_EQ(got, (std::vector<std::string>{"a=a", "ab=ab", "b=b", "ba=ba", "x:a=x:a"})) << xml;
    for (const auto& repeated : names)
      EXPECT_EQ(parse_error_of(xml + " " + repeated + "=\"\"/>"),
                std::string("malformed XML in ") + kPart + " at byte " +
                    std::to_string(xml.size() + repeated.size() + 6) + ": duplicate attribute " + repeated)
          << xml << " " << repeated;
  } while (std::next_permutation(names.begin(), names.end()));
}

// Sixteen attributes fit the room the parser gathers a tag's attributes in;
// more move it to the heap. The names come in descending order, so each is
// placed before all the others, and a repeat of the first in order moves
// every one of them. Past 64 the names are checked through a hash index and
// sorted once the tag is read: a tag of hundreds reads and refuses alike.
TEST(XmlParser, TagsWithMoreAttributesThanTheUsualRoomKeepThemSortedAndRefuseARepeat) {
  for (const int count : {15, 16, 17, 18, 40, 64, 65, 66, 899}) {
    std::string xml = "<e";
    std::vector<std::string> expected;
    for (int i = count; i > 0; --i) {
      const std::string name = "n" + std::to_string(100 + i);
      xml += " " + name + "=\"" + std::to_string(i) + "\"";
      expected.insert(expected.begin(), name + "=" + std::to_string(i));
    }
    auto root = parse(xml + "/>");
    ASSERT_TRUE(root) << count;
    std::vector<std::string> got;
    for (const auto& [name, value] : root->attributes) got.push_back(name.str() + "=" + value.str());
    EXPECT_EQ(got, expected) << count;
    for (const int repeated : {1, (count + 1) / 2, count}) {
      const std::string name = "n" + std::to_string(100 + repeated);
      EXPECT_EQ(parse_error_of(xml + " " + name + "=\"\" z=\"\"/>"),
                std::string("malformed XML in ") + kPart + " at byte " + std::to_string(xml.size() + name.size() + 11) +
                    ": duplicate attribute " + name)
          << count;
    }
  }
}

// Names and values are read eight or sixteen bytes at a time where as many
// remain: each case is read with its markup shifted through every place in
// sixteen bytes, so that quotes, normalised characters and name ends fall on
// every byte.
TEST(XmlParser, NamesAndValuesReadAlikeAtEveryByteOfAWord) {
  const struct {
    std::string tag;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
  } cases[] = {
      {"<p14:cNvPr id=\"12\" name='a \"b\"'/>", "p14:cNvPr", {{"id", "12"}, {"name", "a \"b\""}}},
      {"<a v=\"0123456789abcdef&lt;\" w='x'/>", "a", {{"v", "0123456789abcdef<"}, {"w", "x"}}},
      {"<a v=\"0123456\tq\" w=\"\"/>", "a", {{"v", "0123456 q"}, {"w", ""}}},
      // Other control bytes are kept as they are, beside replaced ones or not.
      {"<a v=\"012\x01\x1F"
       "456 \x0B\" w=\"\x7F\x01\r\n\x02 !\"/>",
       "a",
       {{"v",
         "012\x01\x1F"
         "456 \x0B"},
        {"w", "\x7F\x01 \x02 !"}}},
      {"<a v='\"&amp;\"' w=\"'\r\n'\"/>", "a", {{"v", "\"&\""}, {"w", "' '"}}},
      {"<a:rPr lang=\"en-US\" dirty=\"0\">", "a:rPr", {{"dirty", "0"}, {"lang", "en-US"}}},
      // Names of up to fourteen bytes, and longer, whose '=' and quotes fall
      // at the end of sixteen bytes and past it.
      {"<a abcdefghijklmn=\"1\" abcdefghijklmno=\"2\" abcdefghijklmnop=\"3\" b=\"0123456789abcd\"/>",
       "a",
       {{"abcdefghijklmn", "1"}, {"abcdefghijklmno", "2"}, {"abcdefghijklmnop", "3"}, {"b", "0123456789abcd"}}},
      {"<x.y-z_1:w2 a1.b-c=\"\xE2\x98\xBA\"/>", "x.y-z_1:w2", {{"a1.b-c", "\xE2\x98\xBA"}}},
      // Long names holding bytes up to '/' that end no name, each name
      // ended by another byte that does.
      {"<a.b-c.d-e.f-g.h-i:j.k-l.m\tn!o#p$q%r(s)t*u+v,w\x01x=\r'1'\ny-z.0-1.2-3.4-5.6-7.8-9=\"2\"/>",
       "a.b-c.d-e.f-g.h-i:j.k-l.m",
       {{"n!o#p$q%r(s)t*u+v,w\x01x", "1"}, {"y-z.0-1.2-3.4-5.6-7.8-9", "2"}}},
      {"<a.b-c.d-e.f-g.h-i:j.k-l.m>", "a.b-c.d-e.f-g.h-i:j.k-l.m", {}},
      {"<a.b-c.d-e.f-g.h-i:j.k-l.m\rv.w-x.y-z.0-1.2-3.4-5=''/>",
       "a.b-c.d-e.f-g.h-i:j.k-l.m",
       {{"v.w-x.y-z.0-1.2-3.4-5", ""}}},
      // Long values, with what normalisation replaces past the first words.
      {"<a v=\"0123456789abcdef0123456789\xC3\xA9\xE2\x98\xBA&amp;\" w=\"0123456789abcdefghijklmnopqrstu\tv\"/>",
       "a",
       {{"v", "0123456789abcdef0123456789\xC3\xA9\xE2\x98\xBA&"}, {"w", "0123456789abcdefghijklmnopqrstu v"}}},
      {"<a v=\"0123456789abcdefghijklmnopqrstuvwxyz\" w=\"&lt;0123456789abcdefghijklmnopqrstuvwxyz\"/>",
       "a",
       {{"v", "0123456789abcdefghijklmnopqrstuvwxyz"}, {"w", "<0123456789abcdefghijklmnopqrstuvwxyz"}}},
  };
  for (const auto& c : cases)
    for (std::size_t shift = 0; shift < 16; ++shift) {
      const std::string pad(shift, ' ');
      const std::string close = c.tag.ends_with("/>") ? "" : "</" + c.name + ">";
      auto root = parse("<r>" + pad + c.tag + close + "</r>");
      ASSERT_TRUE(root) << c.tag << " shifted " << shift << ": " << root.error().display();
      const XmlElement* e = root->children.back().element();
      ASSERT_NE(e, nullptr) << c.tag;
      EXPECT_EQ(e->name, c.name) << c.tag << " shifted " << shift;
      std::vector<std::pair<std::string, std::string>> got(e->attributes.begin(), e->attributes.end());
      EXPECT_EQ(got, c.attributes) << c.tag << " shifted " << shift;
    }
  // A value that runs to the end of the input leaves its tag unclosed,
  // wherever the input ends.
  for (std::size_t length = 0; length < 40; ++length) {
    const std::string xml = "<a v=\"" + std::string(length, 'x');
    EXPECT_EQ(parse_error_of(xml), std::string("malformed XML in ") + kPart + " at byte " + std::to_string(xml.size()) +
                                       ": unclosed start tag")
        << length;
  }
}

TEST(XmlParser, NamesAndTextsOfEveryShortLengthAreKeptWhole) {
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string name, text;
    for (std::size_t i = 0; i < n; ++i) {
      name.push_back(static_cast<char>('a' + i));
      text.push_back(static_cast<char>('A' + i));
    }
    auto root = parse("<" + name + ">" + text + "</" + name + ">");
    ASSERT_TRUE(root) << n << ": " << root.error().display();
    EXPECT_EQ(root->name, name);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(*root->children[0].text(), text);
  }
}

// Short names, values and texts are taken a whole word at a time where the
// word lies within the input: each is followed by other bytes of markup and
// placed both far from the input's end and right at it.
TEST(XmlParser, ShortNamesValuesAndTextsAreKeptWholeWhereverTheInputEnds) {
  for (std::size_t n = 0; n <= 16; ++n) {
    const std::string value(n, 'v'), text(n, 't');
    const std::string name = "e" + std::string(n, 'n');
    for (const std::string& after : {std::string(), std::string(20, ' ')}) {
      const std::string xml =
          "<" + name + " b=\"" + value + "\" a=\"" + value + "x\">" + text + "</" + name + ">" + after;
      auto root = parse(xml);
      ASSERT_TRUE(root) << xml << ": " << root.error().display();
      EXPECT_EQ(root->name, name) << xml;
      std::vector<std::pair<std::string, std::string>> got(root->attributes.begin(), root->attributes.end());
      const std::vector<std::pair<std::string, std::string>> want = {{"a", value + "x"}, {"b", value}};
      EXPECT_EQ(got, want) << xml;
      EXPECT_EQ(texts(*root), n == 0 ? std::vector<std::string>{} : std::vector<std::string>{text}) << xml;
    }
  }
}

// A tag's short names and values are copied sixteen bytes at a time where
// the input holds them: a tag whose last value is empty, and so begins two
// bytes before the tag's end, is placed at every distance from the end of an
// input held in a block of exactly its size.
TEST(XmlParser, ATagsNamesAndValuesAreReadWithinTheInputWhereverTheTagEnds) {
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  const auto attributes_of = [](const XmlElement& e) { return Attributes(e.attributes.begin(), e.attributes.end()); };
  const Attributes want = {{"a", "1"}, {"b", ""}};
  for (std::size_t after = 0; after <= 20; ++after) {
    const std::string xml = "<e a=\"1\" b=\"\"/>" + std::string(after, ' ');
    const auto held = std::make_unique<char[]>(xml.size());
    std::copy(xml.begin(), xml.end(), held.get());
    const std::string_view input(held.get(), xml.size());
    const ParseLimits limits;
    ParseBudget budget(limits);
    auto root = parse_xml_part(input, kPart, budget);
    ASSERT_TRUE(root) << after << ": " << root.error().display();
    EXPECT_EQ(attributes_of(*root), want) << after;
    auto part = velmora::pptx::xml::parse_xml_part_read_only(input, kPart, budget);
    ASSERT_TRUE(part) << after << ": " << part.error().display();
    EXPECT_EQ(part->root().name, "e") << after;
    EXPECT_EQ(attributes_of(part->root()), want) << after;
  }
}

// A run of text ends at the first '<' or '&', or at the end of the input,
// wherever that falls.
TEST(XmlParser, RunsOfTextOfEveryLengthEndAtMarkupAReferenceOrTheInputsEnd) {
  const std::string prefix = std::string("malformed XML in ") + kPart + " at byte ";
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string before(n, 't'), after(n, 'u'), tail(n, ' ');
    auto root = parse("<a>" + before + "&amp;" + after + "</a>" + tail);
    ASSERT_TRUE(root) << n << ": " << root.error().display();
    std::vector<std::string> want;
    if (n > 0) want.push_back(before);
    want.push_back("&");
    if (n > 0) want.push_back(after);
    EXPECT_EQ(texts(*root), want) << n;
    const std::string stray = "<a/>" + tail + "x" + tail;
    EXPECT_EQ(parse_error_of(stray), prefix + std::to_string(stray.size()) + ": text outside root element") << n;
  }
}

// An end tag is compared with the open element's name a word at a time:
// a name of every length, differing from it at any one byte, or shorter or
// longer by one, is refused.
TEST(XmlParser, AnEndTagThatDiffersFromTheOpenNameAnywhereIsRefused) {
  const std::string prefix = std::string("malformed XML in ") + kPart + " at byte ";
  for (std::size_t n = 1; n <= 20; ++n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) name.push_back(static_cast<char>('a' + i));
    std::vector<std::string> others = {name + "z", name.substr(0, n - 1)};
    for (std::size_t k = 0; k < n; ++k) {
      others.push_back(name);
      others.back()[k] = 'Z';
    }
    for (const std::string& other : others) {
      const std::string xml = "<" + name + "></" + other + ">";
      EXPECT_EQ(parse_error_of(xml),
                prefix + std::to_string(xml.size()) + ": expected </" + name + ">, found </" + other + ">")
          << xml;
    }
  }
}

TEST(XmlParser, RefusesUnsafeConstructs) {
  const std::string dtd = std::string("unsafe XML in ") + kPart + ": DTD/entity declarations are forbidden";
  const std::string entity = std::string("unsafe XML in ") + kPart + ": non-predefined or illegal entity reference";
  const std::pair<std::string_view, std::string> cases[] = {
      {"<!DOCTYPE a><a/>", dtd}, {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>", dtd},
      {"<!doctype a><a/>", dtd}, {"<a>&nbsp;</a>", entity},
      {"<a>&#1;</a>", entity},   {"<a>&#xFFFE;</a>", entity},
      {"<a>&AMP;</a>", entity},
  };
  for (const auto& [xml, message] : cases) EXPECT_EQ(parse_error_of(xml), message) << xml;
}

TEST(XmlParser, MalformedPartsReportByteAndMessage) {
  const std::string prefix = std::string("malformed XML in ") + kPart + " at byte ";
  const std::pair<std::string_view, std::string> cases[] = {
      {"<a/><b/>", "0: multiple root elements"},
      {"<a/><b><c/></b>", "0: multiple root elements"},
      // A second root is refused once complete: faults inside it come first.
      {"<a/><b><c x=\"1\" x=\"2\"/></b>", "23: duplicate attribute x"},
      {"", "0: XML part must have exactly one root element"},
      {"<!-- only -->", "13: XML part must have exactly one root element"},
      {"x<a/>", "1: text outside root element"},
      {"<a/>y", "5: text outside root element"},
      {"<a><b>", "6: unclosed element"},
      {"</a>", "4: unexpected closing element"},
      {"<a></b>", "7: expected </a>, found </b>"},
      {"<ab></a>", "8: expected </ab>, found </a>"},
      {"<a></ab>", "8: expected </a>, found </ab>"},
      {"<a:b></a:c>", "11: expected </a:b>, found </a:c>"},
      {"<abcdefghij></abcdefghik>", "25: expected </abcdefghij>, found </abcdefghik>"},
      {"<a></a", "6: unclosed end tag"},
      {"<a>&#0;</a>", "7: character reference &#0; names U+0000"},
      {"<a>&#xD800;</a>", "11: character reference &#xD800; names a surrogate"},
      {"<a>& b</a>", "3: '&' does not begin a reference"},
      {"<a x=\"&nbsp;\"/>", "15: unknown entity &nbsp; in attribute value"},
      {"<a x=\"1\" x=\"2\"/>", "16: duplicate attribute x"},
      {"<a x=\"1\"y=\"2\"/>", "15: attributes must be separated by white space"},
      {"<a x/>", "6: attribute x has no value"},
      {"<a x =/>", "8: attribute x has an unquoted value"},
      {"<a x=1/>", "8: attribute x has an unquoted value"},
      {"<a x= \t1/>", "10: attribute x has an unquoted value"},
      {"<a x", "4: unclosed start tag"},
      {"<a x ", "5: unclosed start tag"},
      {"<a x=", "5: unclosed start tag"},
      {"<a x = ", "7: unclosed start tag"},
      {"<a x=\"<\"/>", "10: '<' is not allowed in an attribute value"},
      {"<a>\xFF</a>", "3: cannot decode input using UTF-8: invalid byte sequence"},
      {"<a\xC3/>", "5: cannot decode input using UTF-8: invalid byte sequence in a name"},
      {"<a x=\"\xE2\x98\"/>", "11: cannot decode input using UTF-8: invalid byte sequence in an attribute"},
      {"<a>&\xFF;</a>", "6: cannot decode input using UTF-8: invalid byte sequence in a reference"},
      {"<a", "2: unclosed start tag"},
      {"<a><!-- x </a>", "14: unclosed comment"},
      {"<a><!ELEMENT a></a>", "3: unknown markup declaration"},
  };
  for (const auto& [xml, message] : cases) EXPECT_EQ(parse_error_of(xml), prefix + message) << xml;
  // White space may stand on either side of the equals sign.
  EXPECT_TRUE(parse("<a x =\t\r\n'1' y\n= \"2\"/>"));
  // A character reference to U+0001 is allowed inside an attribute value.
  EXPECT_TRUE(parse("<a x=\"&#1;\"/>"));
  // White space may follow the name of an end tag.
  EXPECT_TRUE(parse("<a><bcdefghijk></bcdefghijk ></a\t>"));
}

TEST(XmlParser, AnInvalidSequenceIsFoundWhereverItFallsAmongLongRunsOfText) {
  // Runs of one-, two-, three- and four-byte characters put each fault at
  // every offset from the start of the part, and a character across every
  // boundary, over several blocks of the scan.
  const std::string_view characters[] = {"x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E"};
  const std::string_view faults[] = {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF0\x9D\x84", "\x80"};
  const std::string prefix = std::string("malformed XML in ") + kPart + " at byte ";
  for (std::string_view character : characters) {
    std::string run;
    for (int count = 0; count < 80; ++count, run += character) {
      const std::string valid = "<a>" + run + "yz</a>";
      auto parsed = parse(valid);
      ASSERT_TRUE(parsed) << valid;
      EXPECT_EQ(texts(*parsed), std::vector<std::string>{run + "yz"});
      for (std::string_view fault : faults) {
        const std::string xml = "<a>" + run + std::string(fault) + "yz</a>";
        EXPECT_EQ(parse_error_of(xml),
                  prefix + std::to_string(3 + run.size()) + ": cannot decode input using UTF-8: invalid byte sequence")
            << xml;
      }
    }
  }
}

TEST(XmlParser, OtherEncodingsAreDecodedToUtf8) {
  const std::string utf16le("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
  auto le = parse(utf16le);
  ASSERT_TRUE(le) << le.error().display();
  EXPECT_EQ(*le->children[0].text(), "\xC3\xA9");
  auto latin1 = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xE9\">\xE9</a>");
  ASSERT_TRUE(latin1) << latin1.error().display();
  EXPECT_EQ(*latin1->children[0].text(), "\xC3\xA9");
  EXPECT_EQ(*latin1->attributes.find("t"), "\xC3\xA9");
}

ParseLimits with(auto change) {
  ParseLimits l;
  change(l);
  return l;
}

TEST(XmlParser, LimitsNameTheCapAndThePart) {
  const std::string tail = std::string(" exceeded in ") + kPart;
  auto fails = [&](std::string_view xml, const ParseLimits& l, std::string_view cap) {
    EXPECT_EQ(parse_error_of(xml, l), "PPTX resource limit " + std::string(cap) + tail) << xml;
  };
  auto depth2 = with([](ParseLimits& l) { l.max_xml_depth = 2; });
  EXPECT_TRUE(parse("<a><b/></a>", depth2));
  fails("<a><b><c/></b></a>", depth2, "xmlDepth");

  auto one_attr = with([](ParseLimits& l) { l.max_attributes_per_element = 1; });
  EXPECT_TRUE(parse("<a x=\"1\"><b y=\"2\"/></a>", one_attr));
  fails("<a x=\"1\" y=\"2\"/>", one_attr, "attributesPerElement");

  // name and value bytes: "xy" + "1234" = 6
  EXPECT_TRUE(parse("<a xy=\"1234\"/>", with([](ParseLimits& l) { l.max_attribute_bytes = 6; })));
  fails("<a xy=\"1234\"/>", with([](ParseLimits& l) { l.max_attribute_bytes = 5; }), "attributeBytes");
  // attributes count as text bytes too
  fails("<a xy=\"1234\"/>", with([](ParseLimits& l) { l.max_xml_text_bytes = 5; }), "xmlTextBytes");
  EXPECT_TRUE(parse("<a>abc&amp;</a>", with([](ParseLimits& l) { l.max_xml_text_bytes = 4; })));
  fails("<a>abc&amp;</a>", with([](ParseLimits& l) { l.max_xml_text_bytes = 3; }), "xmlTextBytes");

  // start, text, end, end of input
  EXPECT_TRUE(parse("<a>t</a>", with([](ParseLimits& l) { l.max_xml_events = 4; })));
  fails("<a>t</a>", with([](ParseLimits& l) { l.max_xml_events = 3; }), "xmlEvents");

  EXPECT_TRUE(parse("<a/>", with([](ParseLimits& l) { l.max_xml_bytes = 4; })));
  fails("<a/>", with([](ParseLimits& l) { l.max_xml_bytes = 3; }), "xmlBytes");
}

// A tag of the usual shape and the same tag with white space around its
// equals signs or a value to normalise count alike: one event, and the bytes
// of each name and normalised value, at every cap from just enough to one
// short; a cap reached within the tag comes before any later fault of it.
TEST(XmlParser, EveryShapeOfStartTagCountsAndFailsAlike) {
  const std::string_view shapes[] = {
      "<a x=\"12\" yz='3'/>",
      "<a x = \"12\"\tyz=\n'3' />",
      "<a x=\"1&#50;\" yz='3'/>",
  };
  struct Cap {
    std::uint64_t ParseLimits::* cap;
    std::uint64_t value;
    // The limit reached, or empty when the part reads.
    std::string_view fails;
    bool within_tag;
  };
  const Cap caps[] = {
      {&ParseLimits::max_xml_events, 2, "", false},
      {&ParseLimits::max_xml_events, 1, "xmlEvents", false},
      {&ParseLimits::max_xml_events, 0, "xmlEvents", true},
      {&ParseLimits::max_xml_depth, 1, "", false},
      {&ParseLimits::max_xml_depth, 0, "xmlDepth", true},
      {&ParseLimits::max_attributes_per_element, 2, "", false},
      {&ParseLimits::max_attributes_per_element, 1, "attributesPerElement", true},
      {&ParseLimits::max_attribute_bytes, 6, "", false},
      {&ParseLimits::max_attribute_bytes, 5, "attributeBytes", true},
      {&ParseLimits::max_xml_text_bytes, 6, "", false},
      {&ParseLimits::max_xml_text_bytes, 5, "xmlTextBytes", true},
  };
  const std::string tail = std::string(" exceeded in ") + kPart;
  for (std::string_view xml : shapes) {
    ParseLimits defaults;
    ParseBudget budget(defaults);
    auto root = parse_xml_part(xml, kPart, budget);
    ASSERT_TRUE(root) << xml << ": " << root.error().display();
    EXPECT_EQ(*root->attributes.find("x"), "12") << xml;
    EXPECT_EQ(budget.xml_events, 2u) << xml;
    EXPECT_EQ(budget.xml_text_bytes, 6u) << xml;
    // The same tag with a repeated name after the attributes counted.
    std::string repeated(xml);
    repeated.insert(repeated.rfind('/'), " x=\"\"");
    for (const Cap& cap : caps) {
      ParseLimits limits;
      limits.*cap.cap = cap.value;
      const std::string what = std::string(xml) + " at " + std::to_string(cap.value);
      if (cap.fails.empty()) {
        EXPECT_TRUE(parse(xml, limits)) << what;
        continue;
      }
      const std::string message = "PPTX resource limit " + std::string(cap.fails) + tail;
      EXPECT_EQ(parse_error_of(xml, limits), message) << what;
      if (cap.within_tag) {
        EXPECT_EQ(parse_error_of(repeated, limits), message) << what;
      }
    }
  }
}

TEST(XmlParser, BudgetRunsAcrossParts) {
  ParseLimits limits;
  limits.max_xml_bytes = 10;
  ParseBudget budget(limits);
  ASSERT_TRUE(parse_xml_part("<abcdef/>", "one.xml", budget));
  auto second = parse_xml_part("<a/>", "two.xml", budget);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().display(), "PPTX resource limit xmlBytes exceeded in two.xml");
}

TEST(XmlParser, VeryDeepTreesAreCopiedComparedWrittenAndFreedWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<e>";
  xml += "x";
  for (int i = 0; i < kDepth; ++i) xml += "</e>";
  auto limits = with([](ParseLimits& l) { l.max_xml_depth = kDepth; });
  auto root = parse(xml, limits);
  ASSERT_TRUE(root) << root.error().display();
  XmlElement copy = *root;
  std::vector<velmora::pptx::xml::XmlNode> a, b;
  a.emplace_back(std::move(*root));
  b.emplace_back(copy);
  EXPECT_TRUE(velmora::pptx::xml::xml_nodes_eq(a, b));
  EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(copy), xml);
  EXPECT_EQ(velmora::pptx::xml::element_text_owned(copy), "x");
}

}  // namespace

namespace {

// The text of each element span as "start|content|end" pieces, depth first.
void describe_spans(std::string_view text, const velmora::pptx::xml::XmlElementSpan& span, std::string& out) {
  out += "[" + std::string(text.substr(span.start, span.content_start - span.start)) + "|" +
         std::string(text.substr(span.content_start, span.content_end - span.content_start)) + "|" +
         std::string(text.substr(span.content_end, span.end - span.content_end)) + "]";
  for (const auto& child : span.children) describe_spans(text, child, out);
}

}  // namespace

TEST(XmlParser, SpansLocateEveryElementInTheBytes) {
  struct Case {
    std::string xml;
    std::string spans;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\r\n<a x='>'>t<b/><!-- <c/> --><c  y=\"1\" >&amp;</c ></a>\n",
       "[<a x='>'>|t<b/><!-- <c/> --><c  y=\"1\" >&amp;</c >|</a>][<b/>||][<c  y=\"1\" >|&amp;|</c >]"},
      {"\xEF\xBB\xBF<r><s></s></r>", "[<r>|<s></s>|</r>][<s>||</s>]"},
      {"<e/>", "[<e/>||]"},
  };
  const ParseLimits limits;
  for (const Case& c : cases) {
    ParseBudget budget(limits);
    auto parsed = velmora::pptx::xml::parse_xml_part_with_spans(c.xml, kPart, budget);
    ASSERT_TRUE(parsed) << parsed.error().display();
    ASSERT_TRUE(parsed->span) << c.xml;
    std::string out;
    describe_spans(c.xml, *parsed->span, out);
    EXPECT_EQ(out, c.spans);
    EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(parsed->root), velmora::pptx::xml::to_xml_fragment(*parse(c.xml)));
  }
  ParseBudget budget(limits);
  auto utf16 = velmora::pptx::xml::parse_xml_part_with_spans(std::string("\xFF\xFE<\0r\0/\0>\0", 10), kPart, budget);
  ASSERT_TRUE(utf16);
  EXPECT_EQ(utf16->root.name, "r");
  EXPECT_FALSE(utf16->span);
}

namespace {

// What a read of the root's children gives: the error, or each visited
// element's attributes; and what it took from the budget.
struct ChildrenRead {
  std::string outcome;
  std::vector<std::vector<std::pair<std::string, std::string>>> visited;
  std::uint64_t events = 0;
  std::uint64_t text_bytes = 0;
};

ChildrenRead read_children_without_tree(std::string_view xml, const ParseLimits& limits) {
  ParseBudget budget(limits);
  ChildrenRead out;
  auto r = velmora::pptx::xml::read_root_children(
      xml, kPart, budget,
      [&](std::string_view name, std::span<const velmora::pptx::xml::XmlAttributes::View> attributes) {
        if (velmora::pptx::xml::local_name(name) == "Item")
          out.visited.emplace_back(attributes.begin(), attributes.end());
      });
  out.outcome = r ? "<parsed>" : r.error().display();
  if (!r) out.visited.clear();
  out.events = budget.xml_events;
  out.text_bytes = budget.xml_text_bytes;
  return out;
}

ChildrenRead read_children_from_tree(std::string_view xml, const ParseLimits& limits) {
  ParseBudget budget(limits);
  ChildrenRead out;
  auto root = parse_xml_part(xml, kPart, budget);
  out.outcome = root ? "<parsed>" : root.error().display();
  if (root) {
    for (const auto& n : root->children) {
      const XmlElement* e = n.element();
      if (!e || velmora::pptx::xml::local_name(e->name) != "Item") continue;
      auto& attributes = out.visited.emplace_back();
      for (const auto& [name, value] : e->attributes) attributes.emplace_back(name.str(), value.str());
    }
  }
  out.events = budget.xml_events;
  out.text_bytes = budget.xml_text_bytes;
  return out;
}

// What a read of every element gives: the error, or each element's name
// with the number of elements around it, in document order; and what it
// took from the budget.
struct ElementsRead {
  std::string outcome;
  std::vector<std::pair<std::string, std::size_t>> visited;
  std::uint64_t events = 0;
  std::uint64_t text_bytes = 0;
};

ElementsRead read_elements_without_tree(std::string_view xml, const ParseLimits& limits) {
  ParseBudget budget(limits);
  ElementsRead out;
  auto r = velmora::pptx::xml::read_elements(
      xml, kPart, budget, [&](std::string_view name, std::size_t depth) { out.visited.emplace_back(name, depth); });
  out.outcome = r ? "<parsed>" : r.error().display();
  if (!r) out.visited.clear();
  out.events = budget.xml_events;
  out.text_bytes = budget.xml_text_bytes;
  return out;
}

void list_elements(const XmlElement& e, std::size_t depth, ElementsRead& out) {
  out.visited.emplace_back(e.name.str(), depth);
  for (const auto& n : e.children)
    if (const XmlElement* c = n.element()) list_elements(*c, depth + 1, out);
}

ElementsRead read_elements_from_tree(std::string_view xml, const ParseLimits& limits) {
  ParseBudget budget(limits);
  ElementsRead out;
  auto root = parse_xml_part(xml, kPart, budget);
  out.outcome = root ? "<parsed>" : root.error().display();
  if (root) list_elements(*root, 0, out);
  out.events = budget.xml_events;
  out.text_bytes = budget.xml_text_bytes;
  return out;
}

}  // namespace

// Both reads without a tree: of the root's children, and of every element.
TEST(XmlParser, TreeFreeReadsSeeWhatTheTreeHas) {
  const std::string utf16le("\xFF\xFE<\0r\0>\0<\0I\0t\0e\0m\0 \0a\0=\0\"\0\xE9\0\"\0/\0>\0<\0/\0r\0>\0", 36);
  const std::string_view cases[] = {
      "<r><Item b=\"2\" a=\"1\"/><x:Item Id=\"&amp;&#x41;\tz\"></x:Item><Items c=\"3\"/></r>",
      // Only children of the root count: not the root, nor deeper elements.
      "<Item a=\"0\"><w><Item a=\"1\"/></w>text<!-- c --><?pi x?><Item a=\"2\">t</Item></Item>",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<r>\n  <Item/>\n</r>\n",
      utf16le,
      // Faults anywhere, before or after a visited child, fail the read.
      "<r><Item a=\"1\"/><x a=\"1\" a=\"2\"/></r>",
      "<r><Item a=\"1\" a=\"2\"/></r>",
      "<r><Item a=\"1\"/></r><r/>",
      "<r><Item a=\"1\"/></r><r><Item b=\"1\" b=\"1\"/></r>",
      "<r><Item a=\"1\"/></r>x",
      "<r><Item a=\"1\"/>",
      "<r><Item a=\"1\"></r>",
      "<r><Item a=\"&nbsp;\"/></r>",
      "<r><Item a=\"\xE2\x98\"/></r>",
      "<!DOCTYPE r><r/>",
      "",
  };
  const ParseLimits limits[] = {
      {},
      with([](ParseLimits& l) { l.max_xml_events = 5; }),
      with([](ParseLimits& l) { l.max_xml_depth = 2; }),
      with([](ParseLimits& l) { l.max_attributes_per_element = 1; }),
      with([](ParseLimits& l) { l.max_xml_text_bytes = 3; }),
  };
  for (const ParseLimits& l : limits) {
    for (std::string_view xml : cases) {
      const ChildrenRead lean = read_children_without_tree(xml, l);
      const ChildrenRead tree = read_children_from_tree(xml, l);
      EXPECT_EQ(lean.outcome, tree.outcome) << xml;
      EXPECT_EQ(lean.visited, tree.visited) << xml;
      EXPECT_EQ(lean.events, tree.events) << xml;
      EXPECT_EQ(lean.text_bytes, tree.text_bytes) << xml;
      const ElementsRead every = read_elements_without_tree(xml, l);
      const ElementsRead listed = read_elements_from_tree(xml, l);
      EXPECT_EQ(every.outcome, listed.outcome) << xml;
      EXPECT_EQ(every.visited, listed.visited) << xml;
      EXPECT_EQ(every.events, listed.events) << xml;
      EXPECT_EQ(every.text_bytes, listed.text_bytes) << xml;
    }
  }
  // The first case, spelled out: attributes sorted by name, values normalised.
  const ChildrenRead first = read_children_without_tree(cases[0], {});
  const decltype(first.visited) expected = {{{"a", "1"}, {"b", "2"}}, {{"Id", "&A z"}}};
  EXPECT_EQ(first.visited, expected);
  const ElementsRead second = read_elements_without_tree(cases[1], {});
  const decltype(second.visited) nested = {{"Item", 0}, {"w", 1}, {"Item", 2}, {"Item", 1}};
  EXPECT_EQ(second.visited, nested);
}

namespace {

using velmora::pptx::xml::Kept;

// Keeps the root's children named "a" as elements and those named "b" whole;
// below an "a", only children named "c", whole.
Kept keep_a_and_b(std::size_t depth, std::string_view name) {
  const std::string_view local = velmora::pptx::xml::local_name(name);
  if (depth == 1) return local == "a" ? Kept::element : local == "b" ? Kept::subtree : Kept::nothing;
  return local == "c" ? Kept::subtree : Kept::nothing;
}

// The full tree less what `keep` leaves out, worked out from the tree.
void prune(XmlElement& e, std::size_t depth, velmora::pptx::xml::KeepRule keep) {
  e.children.erase_if([&](const velmora::pptx::xml::XmlNode& n) {
    const XmlElement* c = n.element();
    return c && keep(depth + 1, c->name) == Kept::nothing;
  });
  for (auto& n : e.children)
    if (XmlElement* c = n.element(); c && keep(depth + 1, c->name) == Kept::element) prune(*c, depth + 1, keep);
}

}  // namespace

// A parse that keeps some branches reads and fails as the full parse does,
// and its tree is the full tree less the branches left out.
TEST(XmlParser, APartialParseIsTheFullParseLessTheBranchesLeftOut) {
  const std::string_view cases[] = {
      "<r x=\"1\"><a y=\"2\">t1<c><d/>t2</c><e><c/></e><c z=\"3\"/></a><b><e><f/></e></b><e><a/><b/></e>t3</r>",
      // Left-out branches of any depth, with their own text, references and
      // markup, and with the names of kept ones inside them.
      "<p:r><p:e>&amp;<![CDATA[x]]><!-- c --><?pi?><p:a><p:c/></p:a><e><e/></e></p:e><p:a/><p:b/></p:r>",
      // A root of a kept name is the root all the same.
      "<a><a><c/><a/></a><c/></a>",
      // Faults inside a branch left out fail the parse as they would.
      "<r><e><f g=\"1\" g=\"2\"/></e></r>",
      "<r><e><f></g></e></r>",
      "<r><e>&nbsp;</e></r>",
      "<r><e a=\"\xE2\x98\"/></r>",
      "<r><e><f></e></r>",
      "<r><e/></r><r/>",
      "<r><e></r>",
      "<r><e>",
  };
  const ParseLimits limits[] = {
      {},
      with([](ParseLimits& l) { l.max_xml_events = 6; }),
      with([](ParseLimits& l) { l.max_xml_depth = 3; }),
      with([](ParseLimits& l) { l.max_attributes_per_element = 0; }),
      with([](ParseLimits& l) { l.max_xml_text_bytes = 2; }),
  };
  for (const ParseLimits& l : limits) {
    for (std::string_view xml : cases) {
      ParseBudget full_budget(l), kept_budget(l);
      auto full = parse_xml_part(xml, kPart, full_budget);
      auto kept = velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, kept_budget, keep_a_and_b);
      ASSERT_EQ(full.has_value(), kept.has_value()) << xml;
      if (full) {
        prune(*full, 0, keep_a_and_b);
        EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(kept->root()), velmora::pptx::xml::to_xml_fragment(*full)) << xml;
      } else {
        EXPECT_EQ(kept.error().display(), full.error().display()) << xml;
      }
      EXPECT_EQ(kept_budget.xml_events, full_budget.xml_events) << xml;
      EXPECT_EQ(kept_budget.xml_text_bytes, full_budget.xml_text_bytes) << xml;
    }
  }
  // The first case, spelled out.
  ParseBudget budget(limits[0]);
  auto kept = velmora::pptx::xml::parse_xml_part_read_only(cases[0], kPart, budget, keep_a_and_b);
  ASSERT_TRUE(kept);
  const XmlElement& root = kept->root();
  EXPECT_EQ(texts(root), (std::vector<std::string>{"<a>", "<b>", "t3"}));
  const XmlElement& a = *root.children[0].element();
  EXPECT_EQ(texts(a), (std::vector<std::string>{"t1", "<c>", "<c>"}));
  EXPECT_EQ(texts(*a.children[1].element()), (std::vector<std::string>{"<d>", "t2"}));
  EXPECT_EQ(texts(*root.children[1].element()), (std::vector<std::string>{"<e>"}));
}

namespace {

// The full tree less what a bound on the list at `path` ("l" below "m",
// first of each) leaves out, worked out from the tree: the counted child
// ("s" or "g") past `most` kept bare, and nothing after it.
void cut_after(XmlElement& root, std::uint64_t most) {
  XmlElement* list = nullptr;
  if (auto* m = const_cast<XmlElement*>(velmora::pptx::xml::child_by_local_name(root, "m")))
    list = const_cast<XmlElement*>(velmora::pptx::xml::child_by_local_name(*m, "l"));
  if (!list) return;
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < list->children.size(); ++i) {
    XmlElement* e = list->children[i].element();
    if (!e) continue;
    const std::string_view local = velmora::pptx::xml::local_name(e->name);
    if ((local == "s" || local == "g") && ++count > most) {
      e->children.clear();
      list->children.erase(list->children.begin() + i + 1, list->children.end());
      return;
    }
  }
}

}  // namespace

// A parse that bounds one child list reads, counts and fails as the full
// parse does, and its tree is the full tree with the list cut after the
// counted child past the bound, which is kept bare.
TEST(XmlParser, ABoundedListIsCutAfterTheChildPastTheBound) {
  static constexpr std::string_view kPath[] = {"m", "l"};
  static constexpr std::string_view kCounted[] = {"s", "g"};
  const std::string_view cases[] = {
      // Counted children of prefixed names among others, text between them;
      // the one past the bound keeps its attributes alone.
      "<r><x:m><x:l>t0<x:s a=\"1\"><c/>t1</x:s><o/><x:g><x:s/></x:g>t2<x:s b=\"2\">t3<c/></x:s><x:o/>t4<x:s/></x:l>"
      "<after/></x:m><m><l><s/><s/><s/></l></m></r>",
      // Only the first "m" and its first "l" are bounded; an empty one
      // bounds nothing after it.
      "<r><m><k/><l/><l><s/><s/><s/></l></m><m><l><s/><s/><s/></l></m></r>",
      "<r><m/><m><l><s/><s/><s/><s/></l></m></r>",
      "<r><m><x><l><s/><s/><s/></l></x><l><g><s/></g><g>u</g><g/><s/></l></m></r>",
      "<r><l><s/><s/><s/></l><m><n><s/><s/><s/></n></m></r>",
      // Faults past the cut fail the parse as they would.
      "<r><m><l><s/><s/><s/><s><c d=\"1\" d=\"2\"/></s></l></m></r>",
      "<r><m><l><s/><s/><s/><s>&nbsp;</s></l></m></r>",
      "<r><m><l><s/><s/><s/><s></l></m></r>",
      "<r><m><l><s/><s/><s/><s/></l></m></r><r/>",
      "<r><m><l><s/><s/><s/><s/>",
  };
  const ParseLimits limits[] = {
      {},
      with([](ParseLimits& l) { l.max_xml_events = 20; }),
      with([](ParseLimits& l) { l.max_xml_depth = 4; }),
      with([](ParseLimits& l) { l.max_xml_text_bytes = 3; }),
  };
  for (const ParseLimits& l : limits) {
    for (std::uint64_t most : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, UINT64_MAX}) {
      for (std::string_view xml : cases) {
        ParseBudget full_budget(l), cut_budget(l);
        auto full = parse_xml_part(xml, kPart, full_budget);
        const velmora::pptx::xml::ChildBound bound{kPath, kCounted, most};
        auto cut = velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, cut_budget, bound);
        ASSERT_EQ(full.has_value(), cut.has_value()) << xml;
        if (full) {
          cut_after(*full, most);
          EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(cut->root()), velmora::pptx::xml::to_xml_fragment(*full))
              << most << " " << xml;
        } else {
          EXPECT_EQ(cut.error().display(), full.error().display()) << xml;
        }
        EXPECT_EQ(cut_budget.xml_events, full_budget.xml_events) << xml;
        EXPECT_EQ(cut_budget.xml_text_bytes, full_budget.xml_text_bytes) << xml;
      }
    }
  }
  // The first case, spelled out, bounded at one.
  ParseBudget budget(limits[0]);
  const velmora::pptx::xml::ChildBound bound{kPath, kCounted, 1};
  auto cut = velmora::pptx::xml::parse_xml_part_read_only(cases[0], kPart, budget, bound);
  ASSERT_TRUE(cut);
  EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(cut->root()),
            "<r><x:m><x:l>t0<x:s a=\"1\"><c/>t1</x:s><o/><x:g/></x:l><after/></x:m><m><l><s/><s/><s/></l></m></r>");
}

// A read-only part is the tree the full parse makes, held in its arena's
// chunks alone: blocks too large to share a chunk (a long text, a long
// value, a long child list) get chunks of their own, and the part, moved or
// not, gives every byte back when it goes, without a walk over its nodes.
TEST(XmlParser, AReadOnlyPartHoldsTheFullTreeInItsChunksAlone) {
  std::string xml = "<r v=\"" + std::string(5000, 'v') + "\"><t>" + std::string(6000, 't') + "</t><list>";
  for (int i = 0; i < 300; ++i) xml += "<i n=\"" + std::to_string(i) + "\">" + std::string(i % 40, 'x') + "</i>";
  xml += "</list>";
  for (int i = 0; i < 200; ++i) xml += "<d>";
  for (int i = 0; i < 200; ++i) xml += "</d>";
  xml += "</r>";
  auto full = parse(xml);
  ASSERT_TRUE(full);
  const auto use = velmora::testing::heap_use([&] {
    const ParseLimits limits;
    ParseBudget budget(limits);
    auto part = velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, budget);
    ASSERT_TRUE(part);
    const velmora::pptx::xml::XmlPart moved(std::move(*part));
    EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(moved.root()), velmora::pptx::xml::to_xml_fragment(*full));
    EXPECT_EQ(part->root().children.size(), 0u);
  });
  EXPECT_EQ(use.held, 0u);
}

// Parts read one after another with a pool carve their trees from the chunks
// the parts before gave back: the same trees, fewer heap blocks taken, and
// every byte given back once the pool goes.
TEST(XmlParser, PartsReadWithAPoolReuseTheChunksOfThePartsBefore) {
  std::string xml = "<r>";
  for (int i = 0; i < 400; ++i) xml += "<p a=\"" + std::to_string(i) + "\"><t>" + std::string(i % 30, 'x') + "</t></p>";
  xml += "</r>";
  const std::string full = velmora::pptx::xml::to_xml_fragment(*parse(xml));
  const auto read = [&](velmora::pptx::xml::XmlChunkPool* pool) {
    const ParseLimits limits;
    ParseBudget budget(limits);
    auto part = velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, budget, nullptr, pool);
    ASSERT_TRUE(part) << part.error().display();
    EXPECT_EQ(velmora::pptx::xml::to_xml_fragment(part->root()), full);
  };
  const auto use = velmora::testing::heap_use([&] {
    velmora::pptx::xml::XmlChunkPool pool;
    const auto first = velmora::testing::heap_use([&] { read(&pool); });
    const auto again = velmora::testing::heap_use([&] { read(&pool); });
    const auto without = velmora::testing::heap_use([&] { read(nullptr); });
    EXPECT_LT(again.allocations, first.allocations);
    EXPECT_EQ(first.allocations, without.allocations);
    EXPECT_GT(first.held, 0u);  // the chunks, kept by the pool
    EXPECT_EQ(again.held, 0u);
  });
  EXPECT_EQ(use.held, 0u);
}

// The chunks a part gives back fit the next part of about its size: a part a
// little longer than the one before takes no more heap blocks than the same
// part read again, whatever its length within the first chunk's bounds.
TEST(XmlParser, PooledChunksFitTheNextPartOfAboutTheSameSize) {
  const auto part_of = [](std::size_t paragraphs, std::size_t pad) {
    std::string xml = "<r>";
    for (std::size_t i = 0; i < paragraphs; ++i) xml += "<p a=\"" + std::to_string(i) + "\"><t>text</t></p>";
    return xml + std::string(pad, ' ') + "</r>";
  };
  const auto read = [](const std::string& xml, velmora::pptx::xml::XmlChunkPool& pool) {
    const ParseLimits limits;
    ParseBudget budget(limits);
    auto part = velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, budget, nullptr, &pool);
    ASSERT_TRUE(part) << part.error().display();
  };
  for (const std::size_t paragraphs : {2, 20, 60, 150}) {
    SCOPED_TRACE(paragraphs);
    const std::string shorter = part_of(paragraphs, 0);
    const std::string longer = part_of(paragraphs, 24);
    velmora::pptx::xml::XmlChunkPool pool;
    read(shorter, pool);
    const auto again = velmora::testing::heap_use([&] { read(shorter, pool); });
    const auto grown = velmora::testing::heap_use([&] { read(longer, pool); });
    EXPECT_EQ(grown.allocations, again.allocations);
  }
}

// Child lists gathered across chunks of growing size, the largest given back
// as their nodes move on, come out whole and in order, with the siblings
// around them, in the mutable and the read-only tree alike.
TEST(XmlParser, ChildListsLongerThanSeveralChunksKeepTheirOrder) {
  for (const std::size_t before : {std::size_t{0}, std::size_t{63}, std::size_t{40'000}}) {
    constexpr std::size_t kLong = 100'000, kAfter = 100;
    std::string xml = "<r>";
    for (std::size_t i = 0; i < before; ++i) xml += "<a/>";
    xml += "<b>";
    for (std::size_t i = 0; i < kLong; ++i) xml += i % 2 ? "<c/>" : "<e/>";
    xml += "</b>";
    for (std::size_t i = 0; i < kAfter; ++i) xml += "<d/>";
    xml += "</r>";
    const auto check = [&](const XmlElement& root) {
      ASSERT_EQ(root.children.size(), before + 1 + kAfter);
      const XmlElement& b = *root.children[before].element();
      EXPECT_EQ(b.name, "b");
      ASSERT_EQ(b.children.size(), kLong);
      for (std::size_t i = 0; i < kLong; ++i)
        ASSERT_EQ(b.children[i].element()->name, i % 2 ? "c" : "e") << "child " << i;
      EXPECT_EQ(root.children.back().element()->name, "d");
    };
    SCOPED_TRACE(before);
    check(*parse(xml));
    const ParseLimits limits;
    ParseBudget budget(limits);
    check(velmora::pptx::xml::parse_xml_part_read_only(xml, kPart, budget)->root());
  }
}

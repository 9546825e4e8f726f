// Argument binding of the module's method signatures and its TypeError texts.
#include "python/core/signature.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace velmora::python;

namespace {

CallSignature presentation_signature(std::string_view method) {
  const MethodEntry* entry = find_presentation_method(method);
  EXPECT_NE(entry, nullptr) << method;
  auto parsed = parse_text_signature("Presentation", entry->docstring);
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return *parsed;
}

std::string bind_error(std::string_view method, std::size_t positional, std::vector<std::string_view> keywords) {
  auto bound = bind_arguments(presentation_signature(method), positional, keywords);
  EXPECT_FALSE(bound.has_value());
  return bound ? std::string() : bound.error();
}

}  // namespace

TEST(Signature, EveryTableEntryParsesWithItsName) {
  std::set<std::string_view> names;
  for (const MethodEntry& entry : presentation_methods()) {
    auto parsed = parse_text_signature("Presentation", entry.docstring);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->name, entry.name);
    EXPECT_EQ(parsed->has_self, !entry.is_static) << entry.name;
    EXPECT_TRUE(names.insert(entry.name).second) << "duplicate " << entry.name;
  }
  EXPECT_EQ(names.size(), 54u);  // three static constructors and 51 instance methods
  for (const MethodEntry& entry : module_functions()) {
    auto parsed = parse_text_signature("", entry.docstring);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->display_name, std::string(entry.name) + "()");
    EXPECT_EQ(parsed->parameters.size(), 2u);
  }
}

TEST(Signature, OnlyRegisterFontBorrowsExclusively) {
  for (const MethodEntry& entry : presentation_methods()) {
    EXPECT_EQ(entry.borrow == BorrowKind::Exclusive, entry.name == "register_font") << entry.name;
  }
}

TEST(Signature, ParsesRequiredDefaultedAndKeywordOnlyParameters) {
  const CallSignature s = presentation_signature("add_comment");
  EXPECT_EQ(s.display_name, "Presentation.add_comment()");
  ASSERT_EQ(s.parameters.size(), 7u);
  const std::vector<std::tuple<std::string, bool, bool>> expected = {
      {"slide", true, false},  {"text", true, false}, {"author", true, true}, {"initials", false, true},
      {"created", true, true}, {"x", false, true},    {"y", false, true},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(s.parameters[i].name, std::get<0>(expected[i]));
    EXPECT_EQ(s.parameters[i].required, std::get<1>(expected[i])) << s.parameters[i].name;
    EXPECT_EQ(s.parameters[i].keyword_only, std::get<2>(expected[i])) << s.parameters[i].name;
  }
  EXPECT_EQ(s.positional_count(), 2u);
  EXPECT_EQ(s.required_positional_count(), 2u);
}

TEST(Signature, RefusesMalformedSignatures) {
  for (const char* bad :
       {"no_parens\n--\n\n", "f(a, a)\n--\n\n", "f(a, *, *, b)\n--\n\n", "f(a b)\n--\n\n", "f(a)", "1f(a)\n--\n\n"}) {
    EXPECT_FALSE(parse_text_signature("X", bad).has_value()) << bad;
  }
}

TEST(Binding, TypeErrorTexts) {
  struct Case {
    const char* method;
    std::size_t positional;
    std::vector<std::string_view> keywords;
    const char* message;
  };
  const Case cases[] = {
      {"add_text_box", 5, {}, "Presentation.add_text_box() takes 1 positional arguments but 5 were given"},
      {"add_comment", 2, {}, "Presentation.add_comment() missing 2 required keyword arguments: 'author' and 'created'"},
      {"slide", 0, {}, "Presentation.slide() missing 1 required positional argument: 'slide'"},
      {"slide", 1, {"slide"}, "Presentation.slide() got multiple values for argument 'slide'"},
      {"slide", 0, {"slide", "x"}, "Presentation.slide() got an unexpected keyword argument 'x'"},
      {"slide", 2, {}, "Presentation.slide() takes 1 positional arguments but 2 were given"},
      {"set_comment_status",
       3,
       {},
       "Presentation.set_comment_status() takes from 1 to 2 positional arguments but 3 were given"},
      {"snapshot", 1, {}, "Presentation.snapshot() takes 0 positional arguments but 1 was given"},
      {"set_shape_rect",
       0,
       {},
       "Presentation.set_shape_rect() missing 6 required positional arguments: 'slide', 'shape_id', 'x', 'y', "
       "'width', and 'height'"},
      // Missing positional parameters are reported before keyword-only ones.
      {"add_shape", 1, {}, "Presentation.add_shape() missing 1 required positional argument: 'geometry'"},
      {"add_text_box",
       1,
       {"x", "y", "width"},
       "Presentation.add_text_box() missing 1 required keyword argument: 'height'"},
      // Keywords match byte for byte.
      {"slide", 0, {"Slide"}, "Presentation.slide() got an unexpected keyword argument 'Slide'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bind_error(c.method, c.positional, c.keywords), c.message);
  }
}

TEST(Binding, ModuleFunctionsUseTheirBareName) {
  auto s = parse_text_signature("", module_functions()[0].docstring);
  ASSERT_TRUE(s.has_value());
  auto bound = bind_arguments(*s, 1, {});
  ASSERT_FALSE(bound.has_value());
  EXPECT_EQ(bound.error(), "export_pptx_structured_json() missing 1 required positional argument: 'options'");
}

TEST(Binding, MapsPositionalAndKeywordSourcesToParameters) {
  const CallSignature s = presentation_signature("add_comment");
  const std::vector<std::string_view> keywords = {"created", "author", "y"};
  auto bound = bind_arguments(s, 2, keywords);
  ASSERT_TRUE(bound.has_value()) << bound.error();
  using From = ArgumentSource::From;
  const std::vector<std::pair<From, std::size_t>> expected = {
      {From::Positional, 0}, {From::Positional, 1}, {From::Keyword, 1}, {From::Omitted, 0},
      {From::Keyword, 0},    {From::Omitted, 0},    {From::Keyword, 2},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*bound)[i].from, expected[i].first) << s.parameters[i].name;
    if (expected[i].first != From::Omitted) {
      EXPECT_EQ((*bound)[i].index, expected[i].second);
    }
  }
  // A required positional parameter may also be given by keyword.
  EXPECT_TRUE(bind_arguments(s, 0, std::vector<std::string_view>{"text", "slide", "author", "created"}));
}

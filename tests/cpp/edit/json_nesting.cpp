// The stored model JSON skips the value of a member it does not know without
// counting its levels, so such a value may nest deeper than the limit; the
// structured content counts them as it counts those of a member it reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deck_fixture.hpp"
#include "edit/export/records.hpp"
#include "json/record.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/model/shape_common.hpp"

namespace {

namespace model = velmora::pptx::model;
namespace json = velmora::json;

// The record's text with a member "zz" holding `depth` nested arrays put
// first, before any tag the reader looks for.
std::string stored_package_text() {
  std::string out;
  model::write_package_json(deck_test::one_slide_package(), out);
  return out;
}

std::string with_deep_member(const std::string& text, std::size_t depth) {
  const std::string member = "\"zz\":" + std::string(depth, '[') + std::string(depth, ']');
  return "{" + member + (text == "{}" ? "" : ",") + text.substr(1);
}

// What a reader makes of a text: "ok" or its failure with the position.
template <class Result>
std::string read_outcome(const Result& read) {
  return read ? "ok" : read.error().display();
}

TEST(JsonNesting, UnknownMembersCountAgainstTheLimitOnlyWhereTheFormatSaysSo) {
  struct Reader {
    const char* name;
    std::string text;  // a text the reader reads
    std::function<std::string(const std::string&)> read;
    bool counts_skipped;  // whether an unknown member's levels count
  };
  const Reader readers[] = {
      {"package", stored_package_text(),
       [](const std::string& t) { return read_outcome(model::parse_package_json(t)); }, false},
      {"graphic frame data (tag found after the member)", json::to_json(model::GraphicFrameData{model::GraphicChart{}}),
       [](const std::string& t) { return read_outcome(json::parse_json<model::GraphicFrameData>(t)); }, false},
      {"placeholder", json::to_json(model::Placeholder{}),
       [](const std::string& t) { return read_outcome(json::parse_json<model::Placeholder>(t)); }, false},
      {"structured content", json::to_answer_json(velmora::edit::structured::PptxStructuredContent{}),
       [](const std::string& t) { return read_outcome(velmora::edit::structured::deserialize_structured_content(t)); },
       true},
  };
  // The record's object is the first level: 126 arrays inside it read, and
  // the 127th array, the 128th level, fails at its opening bracket.
  const std::string refused = "recursion limit exceeded at line 1 column 133";
  const std::pair<std::size_t, std::string> depths[] = {
      {126, "ok"}, {127, refused}, {1000, refused}, {2000000, refused}};
  for (const Reader& reader : readers) {
    ASSERT_EQ(reader.read(reader.text), "ok") << reader.name;
    for (const auto& [depth, expected] : depths)
      EXPECT_EQ(reader.read(with_deep_member(reader.text, depth)), reader.counts_skipped ? expected : "ok")
          << reader.name << ", depth " << depth;
  }
}

}  // namespace

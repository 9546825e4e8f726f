// Reading edit requests: defaults, the tag anywhere, strict and lenient
// records, the readers' messages, the step cap and the measured form.
#include "edit/requests/request.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;
using namespace velmora::edit::requests;

namespace {

constexpr std::string_view kRange =
    R"({"kind":"range","slideId":"sl","shapeId":"sh","storyId":"st","start":1,"end":2})";

std::string request_with(std::string_view step) {
  return std::string(R"({"expectVersion":"v","steps":[)") + std::string(step) + "]}";
}

std::string step_with(std::string_view op, std::string_view members) {
  return std::string(R"({"op":")") + std::string(op) + "\"," + std::string(members) + "}";
}

// The reader's message for a request, or "" when it reads.
std::string message_of(const std::string& text) {
  auto r = deserialize_edit_request(text);
  return r ? std::string() : r.error().message;
}

std::uint64_t measured(const EditRequest& request) {
  json::Budget budget{1 << 30};
  EXPECT_TRUE(measure_edit_request_json(request, budget));
  return (1 << 30) - budget.remaining;
}

}  // namespace

TEST(EditRequestReader, ReadsDefaultsAndArrayForm) {
  auto plain = deserialize_edit_request(R"({"expectVersion": "v", "steps": []})");
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_EQ(plain->expectVersion, "v");
  EXPECT_EQ(plain->source, EditSource::host);
  EXPECT_EQ(plain->history, EditHistory::separate);
  EXPECT_EQ(plain->steps.count, 0u);

  auto array = deserialize_edit_request(R"(["v", "agent", "none", []])");
  ASSERT_TRUE(array) << array.error().display();
  EXPECT_EQ(array->source, EditSource::agent);
  EXPECT_EQ(array->history, EditHistory::none);
}

TEST(EditRequestReader, StepsReadWithTheTagAnywhere) {
  const std::string target = std::string(R"("target":)") + std::string(kRange);
  auto first = deserialize_edit_request(request_with(step_with("deleteText", target + R"(,"expect":null)")));
  auto last = deserialize_edit_request(request_with("{" + target + R"(,"expect":null,"op":"deleteText"})"));
  ASSERT_TRUE(first && last);
  const auto& a = std::get<DeleteTextStep>(first->steps.items.at(0));
  const auto& b = std::get<DeleteTextStep>(last->steps.items.at(0));
  EXPECT_EQ(std::get<TextRange>(a.target), std::get<TextRange>(b.target));
  EXPECT_FALSE(a.expect);

  auto insert =
      deserialize_edit_request(request_with(step_with("insertText", target + R"(,"at":{"end":null},"text":"x")")));
  ASSERT_TRUE(insert) << insert.error().display();
  EXPECT_EQ(std::get<InsertTextStep>(insert->steps.items.at(0)).at, InsertPosition::end);

  auto fill = deserialize_edit_request(
      request_with(step_with("setShapeFill", R"("target":{"slideId":"a","shapeId":"b"},"color":null)")));
  ASSERT_TRUE(fill) << fill.error().display();
  EXPECT_FALSE(std::get<SetShapeFillStep>(fill->steps.items.at(0)).color);

  auto align =
      deserialize_edit_request(request_with(step_with("setParagraphAlignment", target + R"(,"alignment":"sideways")")));
  ASSERT_TRUE(align) << align.error().display();
  EXPECT_EQ(std::get<SetParagraphAlignmentStep>(align->steps.items.at(0)).alignment, "sideways");
}

TEST(EditRequestReader, RefusesWithTheReadersMessages) {
  const std::string target = std::string(R"("target":)") + std::string(kRange);
  const std::string shape = R"("target":{"slideId":"a","shapeId":"b"})";
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  const std::pair<std::string, std::string> cases[] = {
      {R"({"steps":[]})", "missing field `expectVersion`"},
      {R"({})", "missing field `expectVersion`"},
      {R"({"expectVersion":"v","steps":[],"extra":1})",
       "unknown field `extra`, expected one of `expectVersion`, `source`, `history`, `steps`"},
      {R"({"expectVersion":"v","source":"peer","steps":[]})", "unknown variant `peer`, expected `host` or `agent`"},
      {R"({"expectVersion":"v","history":null,"steps":[]})", "expected value"},
      {R"(["v"])", "invalid length 3, expected struct EditRequest with 4 elements"},
      {request_with(step_with("setShapeFill", shape)), "missing field `color`"},
      {request_with(step_with("insertText", target + R"(,"at":{"start":null,"end":null},"text":"x")")),
       "invalid value: map, expected map with a single key"},
      {request_with(step_with("insertText", target + R"(,"at":1,"text":"x")")),
       "invalid type: integer `1`, expected string or map"},
      {request_with("{" + target + R"(,"OP":"deleteText"})"), "missing field `op`"},
      {request_with(step_with("deleteText", target + R"(,"OP":"deleteText")")),
       "unknown field `OP`, expected `target` or `expect`"},
      {request_with(step_with("deleteText", target + R"(,"comment":"x")")),
       "unknown field `comment`, expected `target` or `expect`"},
      {request_with(step_with("deleteText", target + R"(,"comment":)" + deep)), "recursion limit exceeded"},
      {request_with(step_with("moveText", target)),
       "unknown variant `moveText`, expected one of `insertText`, `replaceText`, `deleteText`, `formatText`, "
       "`setParagraphAlignment`, `setSlideNotes`, `setShapeRect`, `setShapeFill`, `setShapeStroke`"},
      {request_with(R"({"op":3})"), "invalid type: integer `3`, expected variant identifier"},
      {request_with(R"(["deleteText"])"),
       "invalid length 0, expected struct variant EditStep::DeleteText with 2 elements"},
      {request_with(step_with("formatText", target + R"(,"patch":{"bold":1})")),
       "invalid type: integer `1`, expected a boolean"},
      {request_with(step_with("formatText", target + R"(,"patch":{"fontSizePt":"12"})")),
       "invalid type: string \"12\", expected f64"},
      {request_with(step_with("setShapeRect", shape + R"(,"rect":{"x":0,"y":0,"width":10.0,"height":1})")),
       "invalid type: floating point `10.0`, expected i64"},
      {request_with(
           step_with("setShapeRect", shape + R"(,"rect":{"x":0,"y":0,"width":9223372036854775808,"height":1})")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {request_with(step_with("setShapeRect", shape + R"(,"rect":{"x":0,"y":0,"height":1})")), "missing field `width`"},
      {request_with(
           step_with("setShapeRect", shape + R"(,"rect":{"x":0,"y":0,"width":1,"height":1},"expect":{"rect":null})")),
       "invalid type: null, expected struct ShapeRect"},
      {request_with(step_with("setShapeFill", shape + R"(,"color":null,"expect":{})")), "missing field `fill`"},
      {request_with(step_with("setShapeFill", shape + R"(,"color":null,"expect":{"fill":null,"x":1})")),
       "unknown field `x`, expected `fill`"},
      {request_with(step_with("deleteText", R"("target":{"kind":"word"})")),
       "unknown variant `word`, expected `range` or `search`"},
      {request_with(step_with(
           "deleteText",
           R"("target":{"kind":"search","within":{"slideId":"a","shapeId":"b","storyId":"c"},"text":"t","x":1})")),
       "unknown field `x`, expected `within` or `text`"},
      {request_with(step_with("deleteText", target + R"(,"expect":{"text":"a","text":"b"})")),
       "duplicate field `text`"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(message_of(text), message) << text;

  const auto error = deserialize_edit_request("{\n  \"expectVersion\": 5}");
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().display(), "invalid type: integer `5`, expected a string at line 2 column 20");
}

TEST(EditRequestReader, LenientValueRecordsSkipUnknownKeys) {
  const std::string target = std::string(R"("target":)") + std::string(kRange);
  const std::string shape = R"("target":{"slideId":"a","shapeId":"b"})";
  auto patch = deserialize_edit_request(request_with(
      step_with("formatText", target + R"(,"patch":{"bold":true,"shadow":true,"fontSizePt":12,"italic":null})")));
  ASSERT_TRUE(patch) << patch.error().display();
  const auto& p = std::get<FormatTextStep>(patch->steps.items.at(0)).patch;
  EXPECT_EQ(p.bold, true);
  EXPECT_EQ(p.fontSizePt, 12.0);
  EXPECT_FALSE(p.italic);

  auto rect = deserialize_edit_request(
      request_with(step_with("setShapeRect", shape + R"(,"rect":{"x":-5,"y":0,"width":1,"height":2,"comment":1})")));
  ASSERT_TRUE(rect) << rect.error().display();
  EXPECT_EQ(std::get<SetShapeRectStep>(rect->steps.items.at(0)).rect, (ShapeRect{-5, 0, 1, 2}));

  auto stroke = deserialize_edit_request(request_with(
      step_with("setShapeStroke",
                shape + R"(,"stroke":{"comment":[1],"widthPt":2},"expect":{"outline":{"width":12700,"x":1}})")));
  ASSERT_TRUE(stroke) << stroke.error().display();
  const auto& s = std::get<SetShapeStrokeStep>(stroke->steps.items.at(0));
  EXPECT_EQ(s.stroke.widthPt, 2.0);
  EXPECT_EQ(s.expect->outline->width, 12700.0);
}

TEST(EditRequestReader, KeepsTheFirst128StepsAndCountsAll) {
  std::string steps;
  for (int i = 0; i < 130; ++i) {
    if (i) steps += ',';
    steps += step_with("deleteText", std::string(R"("target":)") + std::string(kRange));
  }
  auto request = deserialize_edit_request(request_with(steps));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->steps.items.size(), 128u);
  EXPECT_EQ(request->steps.count, 130u);
  // A bad step past the first 128 is still refused.
  EXPECT_EQ(message_of(request_with(steps + R"(,{"op":"nope"})")).substr(0, 23), "unknown variant `nope`,");
}

TEST(EditRequestReader, MeasuresTheCompactForm) {
  FormatTextStep format;
  format.target = TextRange{"sl", "sh", "st", 1, 2};
  format.patch.bold = true;
  json::Budget budget{1000};
  ASSERT_TRUE(json::measure_json(budget, format.patch));
  EXPECT_EQ(1000 - budget.remaining, 93);
  EXPECT_EQ(json::to_json(format.patch),
            R"({"bold":true,"italic":null,"fontSizePt":null,"color":null,"fontFamily":null,"underline":null})");

  // White space, key order and needless escapes of the caller's text do not count.
  auto spaced = deserialize_edit_request(
      R"({ "steps" : [ { "text" : "\u0041", "target" : {"slideId":"s"}, "op" : "setSlideNotes" } ], "expectVersion" : "v" })");
  ASSERT_TRUE(spaced) << spaced.error().display();
  const std::string compact =
      R"({"expectVersion":"v","source":"host","history":"separate","steps":[{"op":"setSlideNotes","target":{"slideId":"s"},"text":"A"}]})";
  EXPECT_EQ(json::to_json(*spaced), compact);
  EXPECT_EQ(measured(*spaced), compact.size());
  json::Budget tight{static_cast<std::int64_t>(compact.size() - 1)};
  EXPECT_FALSE(measure_edit_request_json(*spaced, tight));
}

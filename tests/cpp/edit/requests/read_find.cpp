// Read and find requests through their engine entries, on the fixture deck,
// on every sample deck and on hostile inputs.
#include "edit/requests/read_find.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/snapshot_json.hpp"
#include "fixture_decks.hpp"
#include "json/reader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::requests;
namespace model = velmora::pptx::model;

namespace {

constexpr std::string_view kFindSlide = "slide:0:256";

std::string answer(const RequestAnswer& a) {
  if (!a) return "<no answer>";
  return *a;
}

// The answer with its version token replaced by "V".
std::string normalized(const RequestAnswer& a, const DeckSession& session) {
  std::string text = answer(a);
  const std::string version = "\"" + version_token(session) + "\"";
  const auto at = text.find(version);
  if (at != std::string::npos) text.replace(at, version.size(), "\"V\"");
  return text;
}

// A session on a sample deck, opened as a host opens one from its bytes.
SessionPtr open_sample(const std::filesystem::path& path) {
  return deck_test::open_session(test::read_file_bytes(path));
}

json::Value value_of(const RequestAnswer& a) {
  auto content = json::parse_content(answer(a));
  EXPECT_TRUE(content);
  return json::value_from_content(*content);
}

}  // namespace

TEST(ReadRequest, ProjectsEveryStoryOfTheSelectedSlides) {
  auto session = request_test::open_fixture();
  const json::Value read = value_of(read_content_json(*session, "{}"));
  ASSERT_EQ(read.find("ok")->as_bool(), true);
  EXPECT_EQ(read.find("version")->as_string(), version_token(*session));
  EXPECT_EQ(
      read.find("stories")->to_json(),
      R"([{"paragraphs":[{"editable":true,"end":14,"fields":[{"end":10,"fieldType":"datetime1","start":6}],)"
      R"("lineBreaks":[],"paragraphId":"para:story:slide:0:256:shape:0:0:0","start":0},)"
      R"({"editable":true,"end":21,"fields":[],"lineBreaks":[],"paragraphId":"para:story:slide:0:256:shape:0:0:1",)"
      R"("start":15}],"shapeId":"slide:0:256:shape:0","slideId":"slide:0:256",)"
      R"("storyId":"story:slide:0:256:shape:0:0","text":"Date: 12/1 end\nsecond"},)"
      R"({"paragraphs":[{"editable":true,"end":10,"fields":[],"lineBreaks":[],)"
      R"("paragraphId":"para:story:slide:0:256:shape:1.0:0:0","start":0}],"shapeId":"slide:0:256:shape:1.0",)"
      R"("slideId":"slide:0:256","storyId":"story:slide:0:256:shape:1.0:0","text":"child text"},)"
      R"({"paragraphs":[{"editable":true,"end":5,"fields":[],"lineBreaks":[],)"
      R"("paragraphId":"para:story:slide:0:256:shape:2:0:0","start":0}],"shapeId":"slide:0:256:shape:2",)"
      R"("slideId":"slide:0:256","storyId":"story:slide:0:256:shape:2:0","text":"😀x😀"}])");
  const json::Value& slide = read.find("slides")->as_array().at(0);
  EXPECT_EQ(slide.find("id")->as_string(), kFindSlide);
  EXPECT_EQ(slide.find("notes"), nullptr);
  EXPECT_TRUE(slide.find("layoutPartPath")->is_null());
  const json::Value& group = slide.find("shapes")->as_array().at(1);
  EXPECT_EQ(group.find("children")->as_array().at(0).find("id")->as_string(), "slide:0:256:shape:1.0");
  EXPECT_EQ(group.find("sourceId")->as_unsigned(), 3u);
}

TEST(ReadRequest, AnswersByteForByte) {
  auto session = request_test::open_fixture();
  const std::pair<std::string, std::string> cases[] = {
      {R"({"slideIds":[]})", R"({"ok":true,"slides":[],"stories":[],"version":"V"})"},
      {R"({"slideIds":["slide:0:256","nope"]})",
       R"({"failure":{"code":"missing-target","message":"slide \"nope\" was not found",)"
       R"("target":{"kind":"slide","slideId":"nope"}},"ok":false,"version":"V"})"},
      {"{" + std::string(kMaxRequestBytes, ' ') + "}",
       R"({"failure":{"code":"limit-exceeded","message":"a request holds at most 16777216 bytes of JSON"},)"
       R"("ok":false,"version":"V"})"},
  };
  for (const auto& [request, expected] : cases)
    EXPECT_EQ(normalized(read_content_json(*session, request), *session), expected) << request.substr(0, 40);
  // The same slide listed twice is read once.
  const json::Value twice = value_of(read_content_json(*session, R"({"slideIds":["slide:0:256","slide:0:256"]})"));
  EXPECT_EQ(twice.find("slides")->as_array().size(), 1u);
  EXPECT_EQ(twice.find("stories")->as_array().size(), 3u);

  auto unread = read_content_json(*session, "{\n\"slides\": 1}");
  ASSERT_FALSE(unread);
  EXPECT_EQ(std::get<json::Error>(unread.error()).display(),
            "unknown field `slides`, expected `slideIds` at line 2 column 9");
}

// Each slide of a read answer is its snapshot record, shapes and all, in the
// key order of the JSON value form.
TEST(ReadRequest, SlidesAndShapesTakeTheSnapshotForm) {
  model::Shape hidden;
  hidden.common.id = 3;
  hidden.common.name = "Hidden";
  hidden.common.hidden = true;
  auto session = request_test::open_fixture(deck_test::one_slide_package({deck_test::text_shape(2, "shown"), hidden}));
  const json::Value read = value_of(read_content_json(*session, "{}"));
  const json::Value& slides = *read.find("slides");
  const json::Value& shapes = *slides.as_array().at(0).find("shapes");
  const auto member = [&](std::size_t shape, const char* key) {
    const json::Value* value = shapes.as_array().at(shape).find(key);
    return value ? value->to_json() : "<absent>";
  };
  EXPECT_EQ(member(0, "kind"), R"("shape")");
  EXPECT_EQ(member(0, "graphic"), "null");
  EXPECT_EQ(member(0, "textStories"),
            R"([{"id":"story:slide:0:256:shape:0:0","length":6,"paragraphs":[{"alignment":null,"bulletJson":null,)"
            R"("id":"para:story:slide:0:256:shape:0:0:0","level":0,"runs":[{"style":{"bold":null,"color":null,)"
            R"("fontFamily":null,"fontSizePt":null,"italic":null,"underline":null},"text":"shown"}]}]}])");
  for (const char* omitted : {"hidden", "inherited", "pendingMedia", "blipEffects"})
    EXPECT_EQ(member(0, omitted), "<absent>") << omitted;
  EXPECT_EQ(member(1, "hidden"), "true");

  auto deck = read_deck_snapshot(session->document, *session->package);
  ASSERT_TRUE(deck);
  EXPECT_EQ(slides.to_json(), json::to_json_value(deck->slides).to_json());
}

TEST(FindRequest, AnswersByteForByte) {
  auto session = request_test::open_fixture();
  const std::pair<std::string, std::string> cases[] = {
      {R"({"text":"e"})",
       R"({"matches":[)"
       R"({"range":{"end":4,"shapeId":"slide:0:256:shape:0","slideId":"slide:0:256","start":3,"storyId":"story:slide:0:256:shape:0:0"},"text":"e"},)"
       R"({"range":{"end":12,"shapeId":"slide:0:256:shape:0","slideId":"slide:0:256","start":11,"storyId":"story:slide:0:256:shape:0:0"},"text":"e"},)"
       R"({"range":{"end":17,"shapeId":"slide:0:256:shape:0","slideId":"slide:0:256","start":16,"storyId":"story:slide:0:256:shape:0:0"},"text":"e"},)"
       R"({"range":{"end":8,"shapeId":"slide:0:256:shape:1.0","slideId":"slide:0:256","start":7,"storyId":"story:slide:0:256:shape:1.0:0"},"text":"e"}],)"
       R"("ok":true,"truncated":false,"version":"V"})"},
      {R"({"text":"x","within":{"slideId":"slide:0:256","shapeId":"slide:0:256:shape:2","storyId":null}})",
       R"({"matches":[{"range":{"end":3,"shapeId":"slide:0:256:shape:2","slideId":"slide:0:256","start":2,)"
       R"("storyId":"story:slide:0:256:shape:2:0"},"text":"x"}],"ok":true,"truncated":false,"version":"V"})"},
      {R"({"text":"t","within":{"slideId":"slide:0:256","shapeId":"slide:0:256:shape:1"},"limit":1})",
       R"({"matches":[{"range":{"end":7,"shapeId":"slide:0:256:shape:1.0","slideId":"slide:0:256","start":6,)"
       R"("storyId":"story:slide:0:256:shape:1.0:0"},"text":"t"}],"ok":true,"truncated":true,"version":"V"})"},
      {R"({"text":"e","limit":0})", R"({"matches":[],"ok":true,"truncated":true,"version":"V"})"},
      {R"({"text":"zzz","limit":0})", R"({"matches":[],"ok":true,"truncated":false,"version":"V"})"},
      {R"({"text":""})",
       R"({"failure":{"code":"invalid-step","message":"search text must not be empty"},"ok":false,"version":"V"})"},
      {R"({"text":"a","within":{"slideId":"slide:0:256","storyId":"s"}})",
       R"({"failure":{"code":"invalid-step","message":"a story scope needs its shape",)"
       R"("target":{"kind":"slide","slideId":"slide:0:256"}},"ok":false,"version":"V"})"},
      {R"({"text":"a","within":{"slideId":"slide:0:256","shapeId":"nope"}})",
       R"({"failure":{"code":"missing-target","message":"shape \"nope\" was not found",)"
       R"("target":{"kind":"shape","shapeId":"nope","slideId":"slide:0:256"}},"ok":false,"version":"V"})"},
  };
  for (const auto& [request, expected] : cases)
    EXPECT_EQ(normalized(find_text_json(*session, request), *session), expected) << request;

  // Exactly the limit is not truncated; one more occurrence is.
  EXPECT_EQ(value_of(find_text_json(*session, R"({"text":"e","limit":4})")).find("truncated")->as_bool(), false);
  EXPECT_EQ(value_of(find_text_json(*session, R"({"text":"e","limit":3})")).find("truncated")->as_bool(), true);
  const json::Value capped = value_of(find_text_json(*session, R"({"text":"e","limit":50000})"));
  EXPECT_EQ(capped.find("matches")->as_array().size(), 4u);

  auto unread = find_text_json(*session, R"({"text":"a","extra":1})");
  ASSERT_FALSE(unread);
  EXPECT_EQ(std::get<json::Error>(unread.error()).message,
            "unknown field `extra`, expected one of `text`, `within`, `limit`");
}

TEST(ReadRequest, EverySampleDeckReadsItsStories) {
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    auto session = open_sample(path);
    ASSERT_TRUE(session);
    const RequestAnswer text = read_content_json(*session, "{}");
    const json::Value read = value_of(text);
    ASSERT_TRUE(read.find("ok") && read.find("ok")->as_bool()) << read.to_json().substr(0, 300);
    // Written straight from the records, the answer is what its value tree prints.
    EXPECT_EQ(read.to_json(), answer(text));
    auto deck = read_deck_snapshot(session->document, *session->package);
    ASSERT_TRUE(deck);
    std::vector<std::string> expected;
    std::vector<const ShapeSnapshot*> stack;
    for (const SlideSnapshot& slide : deck->slides) {
      for (auto it = slide.shapes.rbegin(); it != slide.shapes.rend(); ++it) stack.push_back(&*it);
      while (!stack.empty()) {
        const ShapeSnapshot* shape = stack.back();
        stack.pop_back();
        for (const StorySnapshot& story : shape->textStories) {
          std::string text;
          for (std::size_t i = 0; i < story.paragraphs.size(); ++i) {
            if (i) text += '\n';
            for (const RunSnapshot& run : story.paragraphs[i].runs) text += run.text;
          }
          expected.push_back(text);
        }
        for (auto it = shape->children.rbegin(); it != shape->children.rend(); ++it) stack.push_back(&*it);
      }
    }
    std::vector<std::string> texts;
    for (const json::Value& story : read.find("stories")->as_array()) texts.push_back(story.find("text")->as_string());
    EXPECT_EQ(texts, expected);
    // Graphic frames, pictures and groups included, every slide is its snapshot record.
    EXPECT_EQ(read.find("slides")->to_json(), json::to_json_value(deck->slides).to_json());
  }
}

// An opened deck's first read leaves the graphic texts unparsed; it answers
// as a read of a replica of the same document, which parses them.
TEST(ReadRequest, FirstReadAnswersAsAReadThatParsesTheGraphics) {
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    auto session = open_sample(path);
    ASSERT_TRUE(session);
    auto replica = fork_session(*session);
    ASSERT_TRUE(replica);
    const std::pair<RequestAnswer (*)(DeckSession&, std::string_view), std::string_view> requests[] = {
        {read_content_json, "{}"},
        {find_text_json, R"({"text":"a"})"},
    };
    for (const auto& [ask, request] : requests)
      EXPECT_EQ(normalized(ask(*session, request), *session), normalized(ask(**replica, request), **replica))
          << request;
  }
}

// Once the document changes, a graphic text that no longer parses fails the
// read, as it fails the read of a replica.
TEST(ReadRequest, GraphicTextWrittenAfterTheOpenIsParsed) {
  auto session = request_test::open_fixture();
  ASSERT_TRUE(read_content_json(*session, "{}"));
  {
    auto txn = session->document.transact_mut(std::string("test"));
    ASSERT_TRUE(txn);
    crdt::SharedMap shapes(txn->store().get_root(std::string(kShapesRoot)));
    auto shape = shapes.get("slide:0:256:shape:0");
    ASSERT_TRUE(shape && shape->branch);
    ASSERT_TRUE(crdt::SharedMap(shape->branch).insert_str(*txn, "graphicJson", "{\"table\":"));
  }
  auto replica = fork_session(*session);
  ASSERT_TRUE(replica);
  for (DeckSession* reader : {session.get(), replica->get()}) {
    const RequestAnswer broken = read_content_json(*reader, "{}");
    ASSERT_FALSE(broken);
    EXPECT_EQ(std::get<DeckError>(broken.error()).display(),
              "invalid deck state: EOF while parsing a value at line 1 column 9");
  }
}

TEST(HostileRequests, LongSearchOverLongParagraphFindsNothing) {
  auto session =
      request_test::open_fixture(deck_test::one_slide_package({deck_test::text_shape(2, std::string(1000000, 'a'))}));
  const std::string request = R"({"text":")" + std::string(500000, 'a') + R"(b"})";
  const json::Value found = value_of(find_text_json(*session, request));
  EXPECT_TRUE(found.find("matches")->as_array().empty());
}

TEST(HostileRequests, ReadListingOneSlideManyTimesAnswersItOnce) {
  model::PptxPackage package = deck_test::one_slide_package();
  for (std::uint32_t i = 1; i < 2000; ++i) {
    const std::string path = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
    package.presentation.slides.push_back({256 + i, "rId" + std::to_string(i + 2), path});
    model::Slide slide;
    slide.partPath = path;
    package.slides.push_back(slide);
  }
  auto session = request_test::open_fixture(std::move(package));
  std::string request = R"({"slideIds":[)";
  for (int i = 0; i < 900000; ++i) request += i ? R"(,"slide:1999:2255")" : R"("slide:1999:2255")";
  request += "]}";
  const json::Value read = value_of(read_content_json(*session, request));
  ASSERT_EQ(read.find("slides")->as_array().size(), 1u);
  EXPECT_EQ(read.find("slides")->as_array()[0].find("id")->as_string(), "slide:1999:2255");
}

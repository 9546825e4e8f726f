#include "edit/requests/read_find.hpp"

#include <unordered_set>

#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/requests/failure.hpp"
#include "edit/requests/projection.hpp"
#include "edit/requests/search.hpp"
#include "edit/snapshot_json.hpp"

namespace velmora::edit::requests {

namespace {

const std::string kOversized = "a request holds at most " + std::to_string(kMaxRequestBytes) + " bytes of JSON";
const std::string kOverlongRead =
    "a read returns at most " + std::to_string(kMaxAnswerBytes) + " bytes; read fewer slides";

// The room a read answer and its story list start with: a deck's answer runs
// to a few thousand bytes, which the buffers would otherwise reach by
// doubling from a few bytes, copying their text at every step.
constexpr std::size_t kAnswerRoom = 8192;

// The members of the answer's records are written in ascending byte order of
// their keys, as the answer writer requires. Slides and their shapes take the
// snapshot records' own form.

void write_read_paragraph(json::AnswerWriter& w, const ParagraphProjection& paragraph) {
  w.begin_object();
  w.plain_key("editable");
  w.boolean(paragraph.editable);
  w.plain_key("end");
  w.unsigned_integer(paragraph.end);
  w.plain_key("fields");
  w.begin_array();
  for (const FieldSpan& field : paragraph.fields) {
    w.begin_object();
    w.plain_key("end");
    w.unsigned_integer(field.end);
    if (field.fieldType) {
      w.plain_key("fieldType");
      w.string(*field.fieldType);
    }
    w.plain_key("start");
    w.unsigned_integer(field.start);
    w.end_object();
  }
  w.end_array();
  w.plain_key("lineBreaks");
  json::write_value(w, paragraph.lineBreaks);
  w.plain_key("paragraphId");
  w.string(paragraph.paragraphId);
  w.plain_key("start");
  w.unsigned_integer(paragraph.start);
  w.end_object();
}

void write_read_story(json::AnswerWriter& w, const StoryProjection& projection) {
  w.begin_object();
  w.plain_key("paragraphs");
  w.begin_array();
  for (const ParagraphProjection& paragraph : projection.paragraphs) write_read_paragraph(w, paragraph);
  w.end_array();
  w.plain_key("shapeId");
  w.string(projection.shape->id);
  w.plain_key("slideId");
  w.string(projection.slide->id);
  w.plain_key("storyId");
  w.string(projection.story->id);
  w.plain_key("text");
  w.string(projection.text8);
  w.end_object();
}

// Writes one element of an open array and charges its text, without the
// comma before it, to the budget; false (the element's text then partly
// written) when it does not fit.
template <class Write>
bool write_charged(json::AnswerWriter& w, bool first, json::Budget& budget, Write&& write) {
  const std::size_t before = w.buffer().size() + (first ? 0 : 1);
  write();
  return static_cast<bool>(json::reserve_json_bytes(budget, w.buffer().size() - before));
}

std::string failure_answer(const DeckSession& session, BatchFailure failure) {
  return failed_batch_answer({std::move(failure), format_deck_version(session)});
}

// Reads the request record and checks its compact size; the failure answer
// when it is over the limit.
template <class T>
std::expected<std::variant<T, std::string>, RequestFailure> read_request(const DeckSession& session,
                                                                         std::string_view text) {
  if (text.size() > kMaxRequestBytes) return oversized_request_answer(session);
  auto request = json::parse_json<T>(text);
  if (!request) return std::unexpected(std::move(request.error()));
  json::Budget budget{static_cast<std::int64_t>(kMaxRequestBytes)};
  if (!json::measure_json(budget, *request)) return oversized_request_answer(session);
  return std::move(*request);
}

const pptx::model::PptxPackage& package_of(const DeckSession& session) {
  static const pptx::model::PptxPackage empty;
  return session.package ? *session.package : empty;
}

// The deck as the find answer sees it. It holds no graphic data: the graphic
// texts are parsed only to check them, which is not needed while the open's
// check still holds. A read answer lists the graphics, so it reads them all.
DeckResult<DeckSnapshot> find_answer_snapshot(const DeckSession& session) {
  if (graphics_parse(session)) return read_deck_snapshot_without_graphics(session.document, package_of(session));
  return read_deck_snapshot(session.document, package_of(session));
}

}  // namespace

std::string oversized_request_answer(const DeckSession& session) {
  return failure_answer(session, make_batch_failure(kOversized, BatchFailureCode::limit_exceeded, nullptr));
}

RequestAnswer find_text_json(DeckSession& session, std::string_view text) {
  auto read = VELMORA_TRY(read_request<FindRequest>(session, text));
  if (auto* answer = std::get_if<std::string>(&read)) return std::move(*answer);
  const FindRequest request = std::get<FindRequest>(std::move(read));
  const DeckSnapshot deck = VELMORA_TRY(find_answer_snapshot(session));
  const std::uint32_t limit = std::min(request.limit.value_or(kDefaultFindLimit), kMaxFindLimit);
  if (request.text.empty()) {
    return failure_answer(
        session, make_batch_failure_str(BatchFailureCode::invalid_step, "search text must not be empty", nullptr));
  }

  const DeckIndex index(deck.slides, package_of(session));
  std::vector<StoryProjection> projections;
  const auto collect = [&]() -> Resolved<void> {
    if (!request.within) {
      for (const SlideSnapshot& slide : deck.slides) {
        auto stories = VELMORA_TRY(project_stories(index, slide, top_level_shapes(slide)));
        for (StoryProjection& story : stories) projections.push_back(std::move(story));
      }
      return {};
    }
    const FindScope& scope = *request.within;
    if (!scope.shapeId) {
      const EditTarget echo = SlideTarget{scope.slideId};
      if (scope.storyId)
        return std::unexpected(
            make_batch_failure_str(BatchFailureCode::invalid_step, "a story scope needs its shape", &echo));
      const SlideSnapshot* slide = VELMORA_TRY(find_slide_target(index, scope.slideId, echo));
      projections = VELMORA_TRY(project_stories(index, *slide, top_level_shapes(*slide)));
      return {};
    }
    if (!scope.storyId) {
      const EditTarget echo = ShapeTarget{scope.slideId, *scope.shapeId};
      const ResolvedShapeTarget shape =
          VELMORA_TRY(resolve_shape_target(index, ShapeTarget{scope.slideId, *scope.shapeId}, echo));
      projections = VELMORA_TRY(project_stories(index, *shape.slide, {shape.shape}));
      return {};
    }
    const StoryTarget target{scope.slideId, *scope.shapeId, *scope.storyId};
    const EditTarget echo = target;
    projections.push_back(VELMORA_TRY(resolve_story_target(index, target, echo)));
    return {};
  };
  if (auto collected = collect(); !collected) return failure_answer(session, std::move(collected.error()));

  const std::uint32_t units = utf16_length(request.text);
  json::Budget budget{kMaxAnswerBytes};
  std::string answer;
  json::AnswerWriter w(answer);
  w.begin_object();
  w.plain_key("matches");
  w.begin_array();
  std::uint32_t listed = 0;
  bool truncated = false;
  FindMatch match;
  match.text = request.text;
  for (const StoryProjection& projection : projections) {
    match.range.slideId = projection.slide->id;
    match.range.shapeId = projection.shape->id;
    match.range.storyId = projection.story->id;
    for (const ParagraphProjection& paragraph : projection.paragraphs) {
      const std::string_view paragraph_text =
          std::string_view(projection.text8).substr(paragraph.byteStart, paragraph.byteEnd - paragraph.byteStart);
      search_paragraph(request.text, units, paragraph_text, paragraph.start, paragraph.end - paragraph.start,
                       [&](std::uint32_t start) {
                         match.range.start = start;
                         match.range.end = start + units;
                         if (listed == limit || !json::measure_json(budget, match)) {
                           truncated = true;
                           return false;
                         }
                         json::write_value(w, match);
                         ++listed;
                         return true;
                       });
      if (truncated) break;
    }
    if (truncated) break;
  }
  w.end_array();
  w.plain_key("ok");
  w.boolean(true);
  w.plain_key("truncated");
  w.boolean(truncated);
  w.plain_key("version");
  w.string(format_deck_version(session));
  w.end_object();
  return std::move(w.buffer());
}

RequestAnswer read_content_json(DeckSession& session, std::string_view text) {
  auto read = VELMORA_TRY(read_request<ReadRequest>(session, text));
  if (auto* answer = std::get_if<std::string>(&read)) return std::move(*answer);
  const ReadRequest request = std::get<ReadRequest>(std::move(read));
  // A request that names its slides reads those slides alone.
  const DeckSnapshot deck =
      VELMORA_TRY(request.slideIds ? read_session_slides(session, *request.slideIds) : read_session_deck(session));
  const DeckIndex index(deck.slides, package_of(session));

  std::vector<const SlideSnapshot*> selected;
  if (request.slideIds) {
    std::unordered_set<std::string_view> listed;
    for (const std::string& id : *request.slideIds) {
      if (!listed.insert(id).second) continue;
      const EditTarget echo = SlideTarget{id};
      if (auto found = find_slide_target(index, id, echo); !found)
        return failure_answer(session, std::move(found.error()));
    }
    for (const SlideSnapshot& slide : deck.slides)
      if (listed.contains(slide.id)) selected.push_back(&slide);
  } else {
    for (const SlideSnapshot& slide : deck.slides) selected.push_back(&slide);
  }

  // Slides and stories are charged in the order they are read (each slide,
  // then its stories); the stories go into the answer after all slides.
  json::Budget budget{kMaxAnswerBytes};
  std::string answer;
  answer.reserve(kAnswerRoom);
  json::AnswerWriter w(answer);
  w.begin_object();
  w.plain_key("ok");
  w.boolean(true);
  w.plain_key("slides");
  w.begin_array();
  std::string stories_text;
  stories_text.reserve(kAnswerRoom);
  json::AnswerWriter stories(stories_text);
  stories.begin_array();
  bool first_story = true;
  for (const SlideSnapshot* slide : selected) {
    if (!write_charged(w, slide == selected.front(), budget, [&] { json::write_value(w, *slide); })) {
      const EditTarget echo = SlideTarget{slide->id};
      return failure_answer(session, make_batch_failure(kOverlongRead, BatchFailureCode::limit_exceeded, &echo));
    }
    auto projections = project_stories(index, *slide, top_level_shapes(*slide));
    if (!projections) return failure_answer(session, std::move(projections.error()));
    for (const StoryProjection& projection : *projections) {
      if (!write_charged(stories, first_story, budget, [&] { write_read_story(stories, projection); })) {
        const EditTarget echo = StoryTarget{slide->id, projection.shape->id, projection.story->id};
        return failure_answer(session, make_batch_failure(kOverlongRead, BatchFailureCode::limit_exceeded, &echo));
      }
      first_story = false;
    }
  }
  stories.end_array();
  w.end_array();
  w.plain_key("stories");
  static_cast<json::TextWriter&>(w).raw_value(stories_text);
  w.plain_key("version");
  w.string(format_deck_version(session));
  w.end_object();
  return std::move(w.buffer());
}

}  // namespace velmora::edit::requests

#include "edit/requests/read_find.hpp"

#include <unordered_set>

#include "edit/reader.hpp"
#include "edit/requests/failure.hpp"
#include "edit/requests/projection.hpp"
#include "edit/requests/search.hpp"

namespace velmora::edit::requests {

namespace {

const std::string kOversized = "a request holds at most " + std::to_string(kMaxRequestBytes) + " bytes of JSON";

void measure_walk(json::Measurer& m, const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::null:
      m.null();
      break;
    case json::Value::Kind::boolean:
      m.boolean(value.as_bool());
      break;
    case json::Value::Kind::unsigned_integer:
      m.unsigned_integer(value.as_unsigned());
      break;
    case json::Value::Kind::signed_integer:
      m.signed_integer(value.as_signed());
      break;
    case json::Value::Kind::number:
      m.number(value.as_double());
      break;
    case json::Value::Kind::string:
      m.string(value.as_string());
      break;
    case json::Value::Kind::array:
      m.begin_array();
      for (const json::Value& item : value.as_array()) {
        if (!m.ok()) return;
        measure_walk(m, item);
      }
      m.end_array();
      break;
    case json::Value::Kind::object:
      m.begin_object();
      for (const json::ValueMember& member : value.as_object()) {
        if (!m.ok()) return;
        m.key(member.key);
        measure_walk(m, member.value);
      }
      m.end_object();
      break;
  }
}

template <class T>
json::Value optional_value(const std::optional<T>& v) {
  return v ? json::to_json_value(*v) : json::Value();
}

// The read-content record of a shape and its children.
json::Value shape_value(const ShapeSnapshot& shape) {
  json::Value v = json::Value::object();
  v.set("id", shape.id);
  v.set("sourceId", shape.sourceId);
  v.set("name", shape.name);
  v.set("x", shape.x);
  v.set("y", shape.y);
  v.set("width", shape.width);
  v.set("height", shape.height);
  v.set("rotationDeg", shape.rotationDeg);
  v.set("flipH", shape.flipH);
  v.set("flipV", shape.flipV);
  v.set("hidden", shape.hidden);
  v.set("geometry", shape.geometry);
  v.set("adjustValues", json::to_json_value(shape.adjustValues));
  v.set("placeholder", optional_value(shape.placeholder));
  v.set("fill", optional_value(shape.fill));
  v.set("resolvedFillColor", optional_value(shape.resolvedFillColor));
  v.set("outline", optional_value(shape.outline));
  v.set("resolvedOutlineColor", optional_value(shape.resolvedOutlineColor));
  v.set("mediaPartPath", optional_value(shape.mediaPartPath));
  json::Value pending;
  if (shape.pendingMedia) {
    pending.set("contentType", shape.pendingMedia->contentType);
    pending.set("base64", shape.pendingMedia->base64);
  }
  v.set("pendingMedia", std::move(pending));
  v.set("blipEffects", json::to_json_value(shape.blipEffects));
  json::Value children = json::Value::array();
  for (const ShapeSnapshot& child : shape.children) children.push_back(shape_value(child));
  v.set("children", std::move(children));
  return v;
}

json::Value slide_value(const SlideSnapshot& slide) {
  json::Value v = json::Value::object();
  v.set("id", slide.id);
  v.set("sourcePartPath", optional_value(slide.sourcePartPath));
  v.set("layoutPartPath", optional_value(slide.layoutPartPath));
  v.set("name", optional_value(slide.name));
  if (!slide.notes.empty()) v.set("notes", slide.notes);
  json::Value shapes = json::Value::array();
  for (const ShapeSnapshot& shape : slide.shapes) shapes.push_back(shape_value(shape));
  v.set("shapes", std::move(shapes));
  return v;
}

json::Value story_value(const StoryProjection& projection) {
  json::Value v = json::Value::object();
  v.set("slideId", projection.slide->id);
  v.set("shapeId", projection.shape->id);
  v.set("storyId", projection.story->id);
  v.set("text", projection.text8);
  json::Value paragraphs = json::Value::array();
  for (const ParagraphProjection& paragraph : projection.paragraphs) {
    json::Value p = json::Value::object();
    p.set("paragraphId", paragraph.paragraphId);
    p.set("start", paragraph.start);
    p.set("end", paragraph.end);
    json::Value breaks = json::Value::array();
    for (std::uint32_t at : paragraph.lineBreaks) breaks.push_back(at);
    p.set("lineBreaks", std::move(breaks));
    json::Value fields = json::Value::array();
    for (const FieldSpan& field : paragraph.fields) {
      json::Value f = json::Value::object();
      f.set("start", field.start);
      f.set("end", field.end);
      if (field.fieldType) f.set("fieldType", *field.fieldType);
      fields.push_back(std::move(f));
    }
    p.set("fields", std::move(fields));
    p.set("editable", paragraph.editable);
    paragraphs.push_back(std::move(p));
  }
  v.set("paragraphs", std::move(paragraphs));
  return v;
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

}  // namespace

std::expected<void, json::Error> measure_value(json::Budget& budget, const json::Value& value) {
  json::Measurer m(budget);
  measure_walk(m, value);
  return m.result();
}

std::string oversized_request_answer(const DeckSession& session) {
  return failure_answer(session, make_batch_failure(kOversized, BatchFailureCode::limit_exceeded, nullptr));
}

RequestAnswer find_text_json(DeckSession& session, std::string_view text) {
  auto read = VELMORA_TRY(read_request<FindRequest>(session, text));
  if (auto* answer = std::get_if<std::string>(&read)) return std::move(*answer);
  const FindRequest request = std::get<FindRequest>(std::move(read));
  const DeckSnapshot deck = VELMORA_TRY(read_deck_snapshot(session.document, package_of(session)));
  const std::uint32_t limit = std::min(request.limit.value_or(kDefaultFindLimit), kMaxFindLimit);
  if (request.text.empty()) {
    return failure_answer(
        session, make_batch_failure_str(BatchFailureCode::invalid_step, "search text must not be empty", nullptr));
  }

  const DeckIndex index(deck, package_of(session));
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
  json::Value matches = json::Value::array();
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
                         matches.push_back(json::to_json_value(match));
                         ++listed;
                         return true;
                       });
      if (truncated) break;
    }
    if (truncated) break;
  }
  json::Value answer = json::Value::object();
  answer.set("matches", std::move(matches));
  answer.set("ok", true);
  answer.set("truncated", truncated);
  answer.set("version", format_deck_version(session));
  return answer.to_json();
}

RequestAnswer read_content_json(DeckSession& session, std::string_view text) {
  auto read = VELMORA_TRY(read_request<ReadRequest>(session, text));
  if (auto* answer = std::get_if<std::string>(&read)) return std::move(*answer);
  const ReadRequest request = std::get<ReadRequest>(std::move(read));
  const DeckSnapshot deck = VELMORA_TRY(read_deck_snapshot(session.document, package_of(session)));
  const DeckIndex index(deck, package_of(session));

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

  const std::string over = "a read returns at most " + std::to_string(kMaxAnswerBytes) + " bytes; read fewer slides";
  json::Budget budget{kMaxAnswerBytes};
  json::Value slides = json::Value::array();
  json::Value stories = json::Value::array();
  for (const SlideSnapshot* slide : selected) {
    json::Value slide_object = slide_value(*slide);
    if (!measure_value(budget, slide_object)) {
      const EditTarget echo = SlideTarget{slide->id};
      return failure_answer(session, make_batch_failure(over, BatchFailureCode::limit_exceeded, &echo));
    }
    slides.push_back(std::move(slide_object));
    auto projections = project_stories(index, *slide, top_level_shapes(*slide));
    if (!projections) return failure_answer(session, std::move(projections.error()));
    for (const StoryProjection& projection : *projections) {
      json::Value story_object = story_value(projection);
      if (!measure_value(budget, story_object)) {
        const EditTarget echo = StoryTarget{slide->id, projection.shape->id, projection.story->id};
        return failure_answer(session, make_batch_failure(over, BatchFailureCode::limit_exceeded, &echo));
      }
      stories.push_back(std::move(story_object));
    }
  }
  json::Value answer = json::Value::object();
  answer.set("ok", true);
  answer.set("slides", std::move(slides));
  answer.set("stories", std::move(stories));
  answer.set("version", format_deck_version(session));
  return answer.to_json();
}

}  // namespace velmora::edit::requests

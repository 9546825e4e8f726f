#pragma once
// The edit batch a host or an agent sends as JSON: the version it was written
// against, who sends it, how it enters the undo history, and its steps, each
// tagged on "op". Every request record refuses unknown keys; the value
// records (patch, rectangle, stroke, and the fill and outline inside guards)
// skip them. One description per record reads it and writes the compact form
// that is measured against the request budget.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "edit/requests/targets.hpp"
#include "edit/text_edits.hpp"
#include "json/record.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::edit::requests {

inline constexpr std::size_t kMaxBatchSteps = 128;

enum class EditSource : std::uint8_t { host, agent };
enum class EditHistory : std::uint8_t { separate, none };
enum class InsertPosition : std::uint8_t { start, end };

struct TextGuard {
  std::string text;
  bool operator==(const TextGuard&) const = default;
};

struct ShapeRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool operator==(const ShapeRect&) const = default;
};

struct RectGuard {
  ShapeRect rect;
};
struct FillGuard {
  std::optional<pptx::model::ShapeFill> fill;
};
struct OutlineGuard {
  std::optional<pptx::model::ShapeOutline> outline;
};

struct ShapeStroke {
  std::optional<std::string> color;
  std::optional<double> widthPt;
};

struct InsertTextStep {
  TextTarget target;
  InsertPosition at = InsertPosition::start;
  std::string text;
  std::optional<TextGuard> expect;
};
struct ReplaceTextStep {
  TextTarget target;
  std::string text;
  std::optional<TextGuard> expect;
};
struct DeleteTextStep {
  TextTarget target;
  std::optional<TextGuard> expect;
};
struct FormatTextStep {
  TextTarget target;
  TextStylePatch patch;
  std::optional<TextGuard> expect;
};
struct SetParagraphAlignmentStep {
  TextTarget target;
  std::optional<std::string> alignment;
  std::optional<TextGuard> expect;
};
struct SetSlideNotesStep {
  SlideTarget target;
  std::string text;
  std::optional<TextGuard> expect;
};
struct SetShapeRectStep {
  ShapeTarget target;
  ShapeRect rect;
  std::optional<RectGuard> expect;
};
struct SetShapeFillStep {
  ShapeTarget target;
  std::optional<std::string> color;
  std::optional<FillGuard> expect;
};
struct SetShapeStrokeStep {
  ShapeTarget target;
  ShapeStroke stroke;
  std::optional<OutlineGuard> expect;
};

// The index of an alternative is the operation's number.
using EditStepVariant =
    std::variant<InsertTextStep, ReplaceTextStep, DeleteTextStep, FormatTextStep, SetParagraphAlignmentStep,
                 SetSlideNotesStep, SetShapeRectStep, SetShapeFillStep, SetShapeStrokeStep>;
struct EditStep : EditStepVariant {
  using EditStepVariant::EditStepVariant;
  EditStepVariant& as_variant() { return *this; }
  const EditStepVariant& as_variant() const { return *this; }
};

// The steps of a request: every step is read and checked, the first 128 are
// kept, and `count` is how many the request held.
struct StepList {
  std::vector<EditStep> items;
  std::size_t count = 0;
};

struct EditRequest {
  std::string expectVersion;
  EditSource source = EditSource::host;
  EditHistory history = EditHistory::separate;
  StepList steps;
};

// Reads a request text; a failure carries the reader's message and position.
json::Result<EditRequest> deserialize_edit_request(std::string_view text);
// Charges the compact form of one step, or of the whole request, to a budget.
std::expected<void, json::Error> measure_edit_step_json(const EditStep& step, json::Budget& budget);
std::expected<void, json::Error> measure_edit_request_json(const EditRequest& request, json::Budget& budget);

}  // namespace velmora::edit::requests

namespace velmora::json {

namespace requests_detail = velmora::edit::requests;

template <>
struct enum_traits<requests_detail::EditSource> {
  static constexpr std::string_view name = "EditSource";
  static constexpr std::array<std::string_view, 2> variants{"host", "agent"};
};
template <>
struct enum_traits<requests_detail::EditHistory> {
  static constexpr std::string_view name = "EditHistory";
  static constexpr std::array<std::string_view, 2> variants{"separate", "none"};
};
template <>
struct enum_traits<requests_detail::InsertPosition> {
  static constexpr std::string_view name = "InsertPosition";
  static constexpr std::array<std::string_view, 2> variants{"start", "end"};
};

// The patch of formatText: read leniently; bold to underline always written
// (null when unset), spacingPt and baselinePct only when set.
template <>
struct record_traits<velmora::edit::TextStylePatch> {
  using R = velmora::edit::TextStylePatch;
  static constexpr std::string_view name = "TextStylePatch";
  static constexpr auto members = std::tuple{
      json::member("bold", &R::bold),
      json::member("italic", &R::italic),
      json::member("fontSizePt", &R::fontSizePt),
      json::member("color", &R::color),
      json::member("fontFamily", &R::fontFamily),
      json::member("underline", &R::underline),
      json::member("spacingPt", &R::spacingPt).omit_absent(),
      json::member("baselinePct", &R::baselinePct).omit_absent(),
  };
};

template <>
struct record_traits<requests_detail::TextGuard> {
  using R = requests_detail::TextGuard;
  static constexpr std::string_view name = "TextGuard";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("text", &R::text)};
};
template <>
struct record_traits<requests_detail::ShapeRect> {
  using R = requests_detail::ShapeRect;
  static constexpr std::string_view name = "ShapeRect";
  static constexpr auto members = std::tuple{json::member("x", &R::x), json::member("y", &R::y),
                                             json::member("width", &R::width), json::member("height", &R::height)};
};
template <>
struct record_traits<requests_detail::RectGuard> {
  using R = requests_detail::RectGuard;
  static constexpr std::string_view name = "RectGuard";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("rect", &R::rect)};
};
template <>
struct record_traits<requests_detail::FillGuard> {
  using R = requests_detail::FillGuard;
  static constexpr std::string_view name = "FillGuard";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("fill", &R::fill).required()};
};
template <>
struct record_traits<requests_detail::OutlineGuard> {
  using R = requests_detail::OutlineGuard;
  static constexpr std::string_view name = "OutlineGuard";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("outline", &R::outline).required()};
};
template <>
struct record_traits<requests_detail::ShapeStroke> {
  using R = requests_detail::ShapeStroke;
  static constexpr std::string_view name = "ShapeStroke";
  static constexpr auto members = std::tuple{json::member("color", &R::color), json::member("widthPt", &R::widthPt)};
};

template <>
struct record_traits<requests_detail::InsertTextStep> {
  using R = requests_detail::InsertTextStep;
  static constexpr std::string_view name = "InsertText";
  static constexpr std::string_view expecting = "struct variant EditStep::InsertText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("target", &R::target), json::member("at", &R::at), json::member("text", &R::text),
                 json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::ReplaceTextStep> {
  using R = requests_detail::ReplaceTextStep;
  static constexpr std::string_view name = "ReplaceText";
  static constexpr std::string_view expecting = "struct variant EditStep::ReplaceText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("target", &R::target), json::member("text", &R::text),
                                             json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::DeleteTextStep> {
  using R = requests_detail::DeleteTextStep;
  static constexpr std::string_view name = "DeleteText";
  static constexpr std::string_view expecting = "struct variant EditStep::DeleteText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("target", &R::target), json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::FormatTextStep> {
  using R = requests_detail::FormatTextStep;
  static constexpr std::string_view name = "FormatText";
  static constexpr std::string_view expecting = "struct variant EditStep::FormatText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("target", &R::target), json::member("patch", &R::patch),
                                             json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::SetParagraphAlignmentStep> {
  using R = requests_detail::SetParagraphAlignmentStep;
  static constexpr std::string_view name = "SetParagraphAlignment";
  static constexpr std::string_view expecting = "struct variant EditStep::SetParagraphAlignment";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("target", &R::target), json::member("alignment", &R::alignment).required(),
                 json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::SetSlideNotesStep> {
  using R = requests_detail::SetSlideNotesStep;
  static constexpr std::string_view name = "SetSlideNotes";
  static constexpr std::string_view expecting = "struct variant EditStep::SetSlideNotes";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("target", &R::target), json::member("text", &R::text),
                                             json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::SetShapeRectStep> {
  using R = requests_detail::SetShapeRectStep;
  static constexpr std::string_view name = "SetShapeRect";
  static constexpr std::string_view expecting = "struct variant EditStep::SetShapeRect";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("target", &R::target), json::member("rect", &R::rect),
                                             json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::SetShapeFillStep> {
  using R = requests_detail::SetShapeFillStep;
  static constexpr std::string_view name = "SetShapeFill";
  static constexpr std::string_view expecting = "struct variant EditStep::SetShapeFill";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("target", &R::target), json::member("color", &R::color).required(),
                 json::member("expect", &R::expect).omit_absent()};
};
template <>
struct record_traits<requests_detail::SetShapeStrokeStep> {
  using R = requests_detail::SetShapeStrokeStep;
  static constexpr std::string_view name = "SetShapeStroke";
  static constexpr std::string_view expecting = "struct variant EditStep::SetShapeStroke";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("target", &R::target), json::member("stroke", &R::stroke),
                                             json::member("expect", &R::expect).omit_absent()};
};
template <>
struct tagged_traits<requests_detail::EditStep> {
  static constexpr std::string_view name = "EditStep";
  static constexpr std::string_view tag = "op";
  static constexpr std::array<std::string_view, 9> variants{"insertText",   "replaceText",           "deleteText",
                                                            "formatText",   "setParagraphAlignment", "setSlideNotes",
                                                            "setShapeRect", "setShapeFill",          "setShapeStroke"};
  static auto& as_variant(requests_detail::EditStep& s) { return s.as_variant(); }
  static const auto& as_variant(const requests_detail::EditStep& s) { return s.as_variant(); }
};

// A list of steps that keeps the first 128 and counts them all.
template <>
struct codec<requests_detail::StepList> {
  static constexpr std::string_view expecting = "a sequence";
  template <class Sink>
  static void write(Sink& s, const requests_detail::StepList& v) {
    list_codec<requests_detail::EditStep>::write(s, v.items);
  }
  static bool read(Reader& r, requests_detail::StepList& out) {
    if (r.peek() != '[') return r.fail_invalid_type(expecting);
    if (!r.begin_array()) return false;
    out = {};
    bool first = true;
    for (;;) {
      const int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) return true;
      requests_detail::EditStep step;
      if (!codec<requests_detail::EditStep>::read(r, step)) {
        r.fix_position();
        return false;
      }
      if (out.items.size() < requests_detail::kMaxBatchSteps) out.items.push_back(std::move(step));
      ++out.count;
    }
  }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, requests_detail::StepList& out, Error& err) {
    if (c.kind() != Content::Kind::array) return content_fail(err, invalid_type_message(c.describe(), expecting));
    out = {};
    for (auto& e : c.as_array()) {
      requests_detail::EditStep step;
      if (!codec<requests_detail::EditStep>::read(e, step, err)) return false;
      if (out.items.size() < requests_detail::kMaxBatchSteps) out.items.push_back(std::move(step));
      ++out.count;
    }
    return true;
  }
};

template <>
struct record_traits<requests_detail::EditRequest> {
  using R = requests_detail::EditRequest;
  static constexpr std::string_view name = "EditRequest";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("expectVersion", &R::expectVersion), json::member("source", &R::source).defaulted(),
                 json::member("history", &R::history).defaulted(), json::member("steps", &R::steps)};
};

}  // namespace velmora::json

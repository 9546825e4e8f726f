#pragma once
// Agent proposals as JSON: the request an agent sends (who proposes, a note
// and the edits, each tagged on "type"), and the stored proposal the host
// sees (its id, the edits, one change per target with the target's state
// before and after, and the targets found stale). Every record is described
// once here and that description reads and writes it; the edits reuse the
// edit requests' rectangle, stroke and patch records and the run style of the
// snapshots. Request records refuse unknown keys; the value records inside
// them skip them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/requests/request.hpp"
#include "edit/snapshot.hpp"
#include "edit/snapshot_json.hpp"
#include "edit/text_edits.hpp"
#include "json/record.hpp"
#include "pptx/model/adjust_values.hpp"

namespace velmora::edit::proposals {

struct ReplaceTextEdit {
  std::string storyId;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;
  std::optional<TextStyle> style;  // none: the style in force at start
};
struct FormatTextEdit {
  std::string storyId;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  TextStylePatch patch;
};
struct SetParagraphAlignmentEdit {
  std::string storyId;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<std::string> alignment;
};
struct SetShapeRectEdit {
  std::string slideId;
  std::string shapeId;
  requests::ShapeRect rect;
};
struct SetShapeFillEdit {
  std::string slideId;
  std::string shapeId;
  std::optional<std::string> color;
};
struct SetShapeStrokeEdit {
  std::string slideId;
  std::string shapeId;
  requests::ShapeStroke stroke;
};
struct SetShapeAdjustEdit {
  std::string slideId;
  std::string shapeId;
  pptx::model::AdjustValueMap adjustments;  // a name given twice keeps its last value
};
struct SetSlideNotesEdit {
  std::string slideId;
  std::string text;
};

// The index of an alternative is the kind's number.
using ProposalEditVariant = std::variant<ReplaceTextEdit, FormatTextEdit, SetParagraphAlignmentEdit, SetShapeRectEdit,
                                         SetShapeFillEdit, SetShapeStrokeEdit, SetShapeAdjustEdit, SetSlideNotesEdit>;
struct ProposalEdit : ProposalEditVariant {
  using ProposalEditVariant::ProposalEditVariant;
  ProposalEditVariant& as_variant() { return *this; }
  const ProposalEditVariant& as_variant() const { return *this; }
};

struct ProposalRequest {
  std::string agentId;
  std::optional<std::string> note;
  std::vector<ProposalEdit> edits;
};

// One target's state when the proposal was described and as the proposal
// leaves it: the shape (none for a slide's notes) and its text.
struct ProposalChange {
  std::string slideId;
  std::optional<std::string> shapeId;
  std::optional<ShapeSnapshot> before;
  std::optional<ShapeSnapshot> after;
  std::string oldText;
  std::string newText;
};

struct Proposal {
  std::string id;
  std::string agentId;
  std::optional<std::string> note;
  std::vector<ProposalEdit> edits;
  std::vector<ProposalChange> changes;  // one per target, in target order
  std::vector<std::string> staleTargets;
};

// A preview: the proposal with its targets checked against the deck of the
// moment, and the deck as the proposal would leave it.
struct ProposalPreview {
  Proposal proposal;
  DeckSnapshot snapshot;
};

// The failure of a proposal operation. The kinds continue the deck errors'
// numbering: a deck error keeps its own kind, then 18 NotFound, 19 Stale,
// 20 Invalid.
struct ProposalError {
  enum class Kind : std::uint8_t { Deck, NotFound, Stale, Invalid };
  Kind kind = Kind::Invalid;
  DeckError deck;                    // Kind::Deck
  std::string text;                  // NotFound: the proposal id; Invalid: the message
  std::vector<std::string> targets;  // Stale: the stale target labels, in change order

  ProposalError() = default;
  ProposalError(DeckError error) : kind(Kind::Deck), deck(std::move(error)) {}  // NOLINT: a deck error is one
  static ProposalError not_found(std::string_view id);
  static ProposalError stale(std::vector<std::string> labels);
  static ProposalError invalid(std::string message);

  // "no proposal p9", "stale proposal targets: [\"...\"]", "invalid proposal:
  // ...", or the deck error's own message.
  std::string display() const;
};

template <class T>
using ProposalResult = std::expected<T, ProposalError>;

// Reads a request text; a failure carries the reader's message and position.
json::Result<ProposalRequest> parse_proposal_request(std::string_view text);
// Appends the compact JSON of a proposal, and of a preview answer.
void write_proposal_json(std::string& out, const Proposal& proposal);
void write_proposal_preview_json(std::string& out, const ProposalPreview& preview);

}  // namespace velmora::edit::proposals

namespace velmora::json {

namespace proposals_detail = velmora::edit::proposals;

// Adjust values are written as the deck stores them in collaborative values:
// a whole number without a fraction ({"a":2}), any other value in its
// shortest form.
struct adjust_value_codec {
  template <class Sink>
  static void write(Sink& s, double v) {
    char buf[max_number_chars];
    s.raw_number(std::string_view(buf, format_value_double(v, buf)));
  }
  static bool read(Reader& r, double& out) { return codec<double>::read(r, out); }
  static bool read(const Content& c, double& out, Error& err) { return codec<double>::read(c, out, err); }
};

template <>
struct record_traits<proposals_detail::ReplaceTextEdit> {
  using R = proposals_detail::ReplaceTextEdit;
  static constexpr std::string_view name = "ReplaceText";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::ReplaceText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("storyId", &R::storyId), json::member("start", &R::start), json::member("end", &R::end),
                 json::member("text", &R::text), json::member("style", &R::style)};
};
template <>
struct record_traits<proposals_detail::FormatTextEdit> {
  using R = proposals_detail::FormatTextEdit;
  static constexpr std::string_view name = "FormatText";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::FormatText";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("storyId", &R::storyId), json::member("start", &R::start),
                                             json::member("end", &R::end), json::member("patch", &R::patch)};
};
template <>
struct record_traits<proposals_detail::SetParagraphAlignmentEdit> {
  using R = proposals_detail::SetParagraphAlignmentEdit;
  static constexpr std::string_view name = "SetParagraphAlignment";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetParagraphAlignment";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("storyId", &R::storyId), json::member("start", &R::start),
                                             json::member("end", &R::end), json::member("alignment", &R::alignment)};
};
template <>
struct record_traits<proposals_detail::SetShapeRectEdit> {
  using R = proposals_detail::SetShapeRectEdit;
  static constexpr std::string_view name = "SetShapeRect";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetShapeRect";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId),
                                             json::member("rect", &R::rect)};
};
template <>
struct record_traits<proposals_detail::SetShapeFillEdit> {
  using R = proposals_detail::SetShapeFillEdit;
  static constexpr std::string_view name = "SetShapeFill";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetShapeFill";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId),
                                             json::member("color", &R::color)};
};
template <>
struct record_traits<proposals_detail::SetShapeStrokeEdit> {
  using R = proposals_detail::SetShapeStrokeEdit;
  static constexpr std::string_view name = "SetShapeStroke";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetShapeStroke";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId),
                                             json::member("stroke", &R::stroke)};
};
template <>
struct record_traits<proposals_detail::SetShapeAdjustEdit> {
  using R = proposals_detail::SetShapeAdjustEdit;
  static constexpr std::string_view name = "SetShapeAdjust";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetShapeAdjust";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId),
                 json::member("adjustments", &R::adjustments)
                     .with_codec<key_map_codec<velmora::pptx::model::AdjustValueMap, adjust_value_codec>>()};
};
template <>
struct record_traits<proposals_detail::SetSlideNotesEdit> {
  using R = proposals_detail::SetSlideNotesEdit;
  static constexpr std::string_view name = "SetSlideNotes";
  static constexpr std::string_view expecting = "struct variant ProposalEdit::SetSlideNotes";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId), json::member("text", &R::text)};
};
template <>
struct tagged_traits<proposals_detail::ProposalEdit> {
  static constexpr std::string_view name = "ProposalEdit";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 8> variants{"replaceText",    "formatText",   "setParagraphAlignment",
                                                            "setShapeRect",   "setShapeFill", "setShapeStroke",
                                                            "setShapeAdjust", "setSlideNotes"};
  static auto& as_variant(proposals_detail::ProposalEdit& e) { return e.as_variant(); }
  static const auto& as_variant(const proposals_detail::ProposalEdit& e) { return e.as_variant(); }
};

template <>
struct record_traits<proposals_detail::ProposalRequest> {
  using R = proposals_detail::ProposalRequest;
  static constexpr std::string_view name = "ProposalRequest";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("agentId", &R::agentId), json::member("note", &R::note),
                                             json::member("edits", &R::edits)};
};

template <>
struct record_traits<proposals_detail::ProposalChange> {
  using R = proposals_detail::ProposalChange;
  static constexpr std::string_view name = "ProposalChange";
  static constexpr auto members = std::tuple{
      json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId), json::member("before", &R::before),
      json::member("after", &R::after),     json::member("oldText", &R::oldText), json::member("newText", &R::newText)};
};

template <>
struct record_traits<proposals_detail::Proposal> {
  using R = proposals_detail::Proposal;
  static constexpr std::string_view name = "Proposal";
  static constexpr auto members =
      std::tuple{json::member("id", &R::id),           json::member("agentId", &R::agentId),
                 json::member("note", &R::note),       json::member("edits", &R::edits),
                 json::member("changes", &R::changes), json::member("staleTargets", &R::staleTargets)};
};

template <>
struct record_traits<proposals_detail::ProposalPreview> {
  using R = proposals_detail::ProposalPreview;
  static constexpr std::string_view name = "ProposalPreview";
  static constexpr auto members =
      std::tuple{json::member("proposal", &R::proposal), json::member("snapshot", &R::snapshot)};
};

}  // namespace velmora::json

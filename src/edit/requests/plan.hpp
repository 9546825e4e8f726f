#pragma once
// Planning an edit batch against the committed deck, without changing it:
// the request's limits, its expected version and the store's pending
// updates, then each step resolved, its guard checked, what it would change
// decided and its footprint compared with every earlier step's. The plan is
// a plain value: it holds copies of every id and text that staging and the
// receipts need.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/requests/failure.hpp"
#include "edit/requests/request.hpp"
#include "edit/session.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit::requests {

inline constexpr std::uint64_t kMaxInsertedUnits = 1048576;

struct StepRange {
  bool collapsed = false;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct NoEdit {};
struct InsertTextEdit {
  std::uint32_t start = 0;
  std::string text;
  TextStyle style;
};
struct ReplaceTextEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string text;
  TextStyle style;
};
struct DeleteTextEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
struct FormatTextEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  TextStylePatch patch;
};
struct AlignmentEdit {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::optional<std::string> alignment;
};
struct SlideNotesEdit {
  std::string text;
};
struct ShapeRectEdit {
  ShapeRect rect;
};
struct ShapeFillEdit {
  std::optional<std::string> color;
};
struct ShapeStrokeEdit {
  std::optional<double> widthPt;
  std::optional<std::string> color;
};
using PlannedEdit = std::variant<NoEdit, InsertTextEdit, ReplaceTextEdit, DeleteTextEdit, FormatTextEdit, AlignmentEdit,
                                 SlideNotesEdit, ShapeRectEdit, ShapeFillEdit, ShapeStrokeEdit>;

enum class ObjectKind : std::uint8_t { slide_notes = 0, shape_rect = 1, shape_fill = 2, shape_stroke = 3, none = 255 };
enum class ReceiptRule : std::uint8_t { text_edit, range, echo };

struct PlannedStep {
  std::uint32_t stepIndex = 0;
  std::string slideId;
  std::optional<std::string> shapeId;
  std::optional<std::string> storyId;
  std::vector<StepRange> ranges;
  std::vector<std::string> paragraphIds;
  bool paragraphLevel = false;
  ObjectKind objectKind = ObjectKind::none;
  EditTarget target;
  PlannedEdit edit;
  ReceiptRule receiptRule = ReceiptRule::echo;
  std::uint32_t receiptStart = 0;
  std::uint32_t receiptLength = 0;

  bool changes() const { return !std::holds_alternative<NoEdit>(edit); }
};

// What the commit checks once more: nothing happened to the session since
// planning.
struct VersionMarks {
  std::uint64_t nonce = 0;
  std::uint64_t changeCount = 0;
  std::uint64_t nextLocalNumber = 0;
  bool operator==(const VersionMarks&) const = default;
};
VersionMarks version_marks(const DeckSession& session);

struct BatchPlan {
  std::string version;
  SharedDeckSnapshot snapshot;
  std::vector<PlannedStep> steps;
  VersionMarks versionMarks;
  EditSource source = EditSource::host;
  EditHistory history = EditHistory::separate;
};

// The failure of a request or a step is answered; a deck that cannot be read
// is raised.
using PlanFailure = std::variant<FailedBatch, DeckError>;
std::expected<BatchPlan, PlanFailure> plan_edit_batch(DeckSession& session, const EditRequest& request);

// Where a text edit sits in its story and how much it moves what follows.
struct StepPositionKey {
  std::uint32_t start = 0;
  std::int64_t delta = 0;
};
std::optional<StepPositionKey> step_position_key(const PlannedStep& step);

struct StepReceipt {
  std::uint32_t stepIndex = 0;
  bool changed = false;
  EditTarget target;
};
struct BatchReceipts {
  std::string baseVersion;
  std::string version;
  std::vector<std::string> changedSlides;
  std::vector<std::string> changedStories;
  std::vector<StepReceipt> receipts;
  bool applied = false;
  EditSource source = EditSource::host;
};
BatchReceipts build_step_receipts(BatchPlan plan, bool applied, std::string version);

// The apply answer, and the validate answer with one preview per step.
std::string apply_answer(const BatchReceipts& receipts);
std::string validate_answer(const BatchPlan& plan, bool would_apply);

}  // namespace velmora::edit::requests

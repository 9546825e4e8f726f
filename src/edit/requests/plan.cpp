#include "edit/requests/plan.hpp"

#include <algorithm>
#include <cmath>

#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/requests/projection.hpp"
#include "edit/requests/read_find.hpp"
#include "edit/requests/search.hpp"
#include "edit/shape_edits.hpp"
#include "edit/story.hpp"
#include "edit/text_edits.hpp"
#include "edit/value_rules.hpp"

namespace velmora::edit::requests {

namespace {

using StepResult = std::expected<PlannedStep, BatchFailure>;

BatchFailure step_failure(BatchFailureCode code, std::string message, const EditTarget& echo) {
  return make_batch_failure(std::move(message), code, &echo);
}

EditTarget text_target_echo(const TextTarget& target) {
  return std::visit([](const auto& t) { return EditTarget(t); }, target.as_variant());
}

std::expected<void, BatchFailure> check_text_guard(const std::optional<TextGuard>& guard, const std::string& current,
                                                   const EditTarget& echo) {
  if (!guard || guard->text == current) return {};
  return std::unexpected(step_failure(
      BatchFailureCode::content_mismatch,
      "the target reads " + quote_for_message(current) + ", not the expected " + quote_for_message(guard->text), echo));
}

std::expected<void, BatchFailure> check_field_paragraph_save(const ParagraphProjection& paragraph,
                                                             const EditTarget& echo) {
  if (paragraph.editable) return {};
  return std::unexpected(step_failure(
      BatchFailureCode::unsupported,
      "saving could not keep the fields of paragraph " + quote_for_message(paragraph.paragraphId) + " once it changes",
      echo));
}

std::expected<void, BatchFailure> check_inserted_text(std::string_view text, const EditTarget& echo) {
  constexpr std::string_view kBreaks[] = {"\n", "\v", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  for (std::string_view brk : kBreaks) {
    if (text.find(brk) != std::string_view::npos) {
      return std::unexpected(
          step_failure(BatchFailureCode::invalid_step, "inserted text may not contain paragraph or line breaks", echo));
    }
  }
  if (auto checked = check_xml_text(text); !checked)
    return std::unexpected(deck_error_to_step_failure(checked.error(), &echo));
  return {};
}

std::expected<void, BatchFailure> check_field_overlap(const std::vector<FieldSpan>& fields, std::uint32_t offset,
                                                      const EditTarget& echo) {
  for (const FieldSpan& field : fields) {
    if (field.start < offset && offset < field.end)
      return std::unexpected(
          step_failure(BatchFailureCode::unsupported, "text cannot be inserted inside a field", echo));
  }
  return {};
}

std::expected<void, BatchFailure> check_text_step_limits(const ParagraphProjection& paragraph, std::uint32_t start,
                                                         std::uint32_t end, const EditTarget& echo) {
  for (std::uint32_t at : paragraph.lineBreaks) {
    if (start <= at && at < end)
      return std::unexpected(
          step_failure(BatchFailureCode::unsupported, "replacing or deleting line breaks is not supported", echo));
  }
  for (const FieldSpan& field : paragraph.fields) {
    if (start < field.end && field.start < end)
      return std::unexpected(
          step_failure(BatchFailureCode::unsupported, "text steps cannot change a field's text", echo));
  }
  return {};
}

// The style text inserted at the offset takes, as `style_at_story_offset`
// finds it, but read from the offset's paragraph on: the run holding the
// unit at the offset, else the last run before the offset.
TextStyle style_at_offset(const StoryProjection& projection, std::uint32_t offset) {
  const ParagraphProjection* at = paragraph_at(projection, offset);
  if (at == nullptr) return style_at_story_offset(projection.story->paragraphs, offset);
  const auto& paragraphs = projection.story->paragraphs;
  const auto index = static_cast<std::size_t>(at - projection.paragraphs.data());
  std::uint64_t end = at->start;
  for (const RunSnapshot& run : paragraphs[index].runs) {
    end += utf16_units(run.text);
    if (offset < end) return run.style;
  }
  for (std::size_t i = index + 1; i-- > 0;)
    if (!paragraphs[i].runs.empty()) return paragraphs[i].runs.back().style;
  return {};
}

std::expected<TextStyle, BatchFailure> check_surrounding_format(const StoryProjection& projection, std::uint32_t offset,
                                                                const EditTarget& echo) {
  TextStyle style = style_at_offset(projection, offset);
  auto valid = validate_text_style_patch(style.fontFamily, style.underline, style.color, style.fontSizePt,
                                         style.spacingPt, style.baselinePct);
  if (!valid) {
    return std::unexpected(step_failure(BatchFailureCode::unsupported,
                                        "the surrounding formatting cannot be written: " + valid.error().display(),
                                        echo));
  }
  return style;
}

// A planned text step's ids and resolved range echo.
PlannedStep text_step(std::uint32_t index, const ResolvedTextTarget& resolved) {
  PlannedStep step;
  step.stepIndex = index;
  step.slideId = resolved.projection->slide->id;
  step.shapeId = resolved.projection->shape->id;
  step.storyId = resolved.projection->story->id;
  step.target = TextRange{step.slideId, *step.shapeId, *step.storyId, resolved.start, resolved.end};
  return step;
}

struct TextStart {
  ResolvedTextTarget resolved;
  std::string current;
};

std::expected<TextStart, BatchFailure> text_common_start(const DeckIndex& index, const TextTarget& target,
                                                         const std::optional<TextGuard>& guard,
                                                         const EditTarget& echo) {
  ResolvedTextTarget resolved = VELMORA_TRY(resolve_text_target(index, target, echo));
  std::string current = utf16_to_utf8(
      std::u16string_view(resolved.projection->text).substr(resolved.start, resolved.end - resolved.start));
  VELMORA_TRY(check_text_guard(guard, current, echo));
  return TextStart{std::move(resolved), std::move(current)};
}

enum class TextAction : std::uint8_t { insert, replace, remove };

StepResult plan_text_step(const DeckIndex& index, std::uint32_t step_index, const TextTarget& target,
                          const std::optional<TextGuard>& guard, TextAction action, InsertPosition at,
                          const std::string& text) {
  const EditTarget echo = text_target_echo(target);
  TextStart begin = VELMORA_TRY(text_common_start(index, target, guard, echo));
  const ResolvedTextTarget& r = begin.resolved;
  const ParagraphProjection* paragraph = paragraph_at(*r.projection, r.start);
  if (paragraph != nullptr && r.end > paragraph->end) paragraph = nullptr;
  if (paragraph == nullptr)
    return std::unexpected(
        step_failure(BatchFailureCode::unsupported, "a text range must stay within one paragraph", echo));
  VELMORA_TRY(check_field_paragraph_save(*paragraph, echo));

  PlannedStep step = text_step(step_index, r);
  step.paragraphIds = {paragraph->paragraphId};
  step.receiptRule = ReceiptRule::text_edit;
  step.receiptStart = r.start;
  switch (action) {
    case TextAction::insert: {
      VELMORA_TRY(check_inserted_text(text, echo));
      const std::uint32_t offset = at == InsertPosition::end ? r.end : r.start;
      VELMORA_TRY(check_field_overlap(paragraph->fields, offset, echo));
      step.ranges = {{true, offset, offset}};
      step.receiptStart = offset;
      if (!text.empty()) {
        TextStyle style = VELMORA_TRY(check_surrounding_format(*r.projection, offset, echo));
        step.edit = InsertTextEdit{offset, text, std::move(style)};
        step.receiptLength = utf16_length(text);
      }
      break;
    }
    case TextAction::replace: {
      VELMORA_TRY(check_inserted_text(text, echo));
      if (r.start == r.end)
        VELMORA_TRY(check_field_overlap(paragraph->fields, r.start, echo));
      else
        VELMORA_TRY(check_text_step_limits(*paragraph, r.start, r.end, echo));
      step.ranges = {{r.start == r.end, r.start, r.end}};
      if (text == begin.current) {
        step.receiptLength = r.end - r.start;
      } else {
        TextStyle style = VELMORA_TRY(check_surrounding_format(*r.projection, r.start, echo));
        step.edit = ReplaceTextEdit{r.start, r.end, text, std::move(style)};
        step.receiptLength = utf16_length(text);
      }
      break;
    }
    case TextAction::remove:
      step.ranges = {{r.start == r.end, r.start, r.end}};
      if (r.start != r.end) {
        VELMORA_TRY(check_text_step_limits(*paragraph, r.start, r.end, echo));
        step.edit = DeleteTextEdit{r.start, r.end};
      }
      break;
  }
  return step;
}

template <class T>
bool differs(const std::optional<T>& wanted, const std::optional<T>& have) {
  return wanted && (!have || !(*have == *wanted));
}

bool run_differs(const TextStylePatch& patch, const TextStyle& style) {
  return differs(patch.bold, style.bold) || differs(patch.italic, style.italic) ||
         differs(patch.fontSizePt, style.fontSizePt) || differs(patch.spacingPt, style.spacingPt) ||
         differs(patch.baselinePct, style.baselinePct) || differs(patch.color, style.color) ||
         differs(patch.fontFamily, style.fontFamily) || differs(patch.underline, style.underline) ||
         differs(patch.caps, style.caps);
}

StepResult plan_format_step(const DeckIndex& index, std::uint32_t step_index, const FormatTextStep& format) {
  const EditTarget echo = text_target_echo(format.target);
  TextStart begin = VELMORA_TRY(text_common_start(index, format.target, format.expect, echo));
  const ResolvedTextTarget& r = begin.resolved;
  const TextStylePatch& patch = format.patch;
  if (auto valid = validate_text_style_patch(patch.fontFamily, patch.underline, patch.color, patch.fontSizePt,
                                             patch.spacingPt, patch.baselinePct);
      !valid) {
    return std::unexpected(deck_error_to_step_failure(valid.error(), &echo));
  }
  PlannedStep step = text_step(step_index, r);
  for (const ParagraphProjection* paragraph : paragraphs_touching_range(*r.projection, r.start, r.end)) {
    VELMORA_TRY(check_field_paragraph_save(*paragraph, echo));
    for (const FieldSpan& field : paragraph->fields) {
      if ((field.start < r.start && r.start < field.end) || (field.start < r.end && r.end < field.end))
        return std::unexpected(
            step_failure(BatchFailureCode::unsupported, "formatting part of a field would unbind it", echo));
    }
    step.paragraphIds.push_back(paragraph->paragraphId);
  }
  step.ranges = {{r.start == r.end, r.start, r.end}};
  step.receiptRule = ReceiptRule::range;
  bool changes = false;
  if (r.start != r.end) {
    // Paragraphs ending before the range hold no run of it.
    const ParagraphProjection* first = paragraph_at(*r.projection, r.start);
    const auto& paragraphs = r.projection->story->paragraphs;
    std::uint32_t at = first->start;
    for (auto it = paragraphs.begin() + (first - r.projection->paragraphs.data()); it != paragraphs.end(); ++it) {
      for (const RunSnapshot& run : it->runs) {
        const std::uint32_t end = at + utf16_length(run.text);
        if (at < r.end && r.start < end && run_differs(patch, run.style)) changes = true;
        at = end;
      }
      ++at;
      if (changes || at > r.end) break;
    }
  }
  if (changes) step.edit = FormatTextEdit{r.start, r.end, patch};
  return step;
}

StepResult plan_alignment_step(const DeckIndex& index, std::uint32_t step_index,
                               const SetParagraphAlignmentStep& align) {
  const EditTarget echo = text_target_echo(align.target);
  TextStart begin = VELMORA_TRY(text_common_start(index, align.target, align.expect, echo));
  const ResolvedTextTarget& r = begin.resolved;
  if (align.alignment && !is_alignment_name(*align.alignment)) {
    const DeckError error = DeckError::with_text(DeckErrorKind::InvalidText,
                                                 "unrecognized paragraph alignment " + quote_whole(*align.alignment));
    return std::unexpected(deck_error_to_step_failure(error, &echo));
  }
  PlannedStep step = text_step(step_index, r);
  bool changes = false;
  for (const ParagraphProjection* paragraph : paragraphs_touching_range(*r.projection, r.start, r.end)) {
    step.paragraphIds.push_back(paragraph->paragraphId);
    if (paragraph->alignment != align.alignment) changes = true;
  }
  step.paragraphLevel = true;
  step.receiptRule = ReceiptRule::range;
  if (changes) step.edit = AlignmentEdit{r.start, r.end, align.alignment};
  return step;
}

StepResult plan_slide_notes_step(const DeckIndex& index, std::uint32_t step_index, const SetSlideNotesStep& notes) {
  const EditTarget echo = notes.target;
  const SlideSnapshot* slide = VELMORA_TRY(find_slide_target(index, notes.target.slideId, echo));
  VELMORA_TRY(check_text_guard(notes.expect, slide->notes, echo));
  if (auto checked = check_xml_text(notes.text); !checked)
    return std::unexpected(deck_error_to_step_failure(checked.error(), &echo));
  PlannedStep step;
  step.stepIndex = step_index;
  step.slideId = slide->id;
  step.objectKind = ObjectKind::slide_notes;
  step.target = echo;
  if (notes.text != slide->notes) step.edit = SlideNotesEdit{notes.text};
  return step;
}

std::string rect_text(const ShapeRect& r) {
  return "ShapeRect { x: " + std::to_string(r.x) + ", y: " + std::to_string(r.y) +
         ", width: " + std::to_string(r.width) + ", height: " + std::to_string(r.height) + " }";
}

StepResult plan_shape_step(const DeckIndex& index, std::uint32_t step_index, const ShapeTarget& target,
                           const EditStep& request_step) {
  const EditTarget echo = target;
  const ResolvedShapeTarget resolved = VELMORA_TRY(resolve_shape_target(index, target, echo));
  if (!resolved.topLevel)
    return std::unexpected(step_failure(BatchFailureCode::unsupported,
                                        "geometry, fill and outline steps address shapes at the top of a slide", echo));
  const ShapeSnapshot& shape = *resolved.shape;
  PlannedStep step;
  step.stepIndex = step_index;
  step.slideId = target.slideId;
  step.shapeId = shape.id;
  step.target = echo;
  const auto styled = [&]() -> std::expected<void, BatchFailure> {
    if (shape.kind == ShapeKind::shape) return {};
    return std::unexpected(
        step_failure(BatchFailureCode::unsupported, "only preset shapes support shape styling", echo));
  };
  if (const auto* rect = std::get_if<SetShapeRectStep>(&request_step)) {
    step.objectKind = ObjectKind::shape_rect;
    const ShapeRect current{shape.x, shape.y, shape.width, shape.height};
    if (rect->expect && !(rect->expect->rect == current)) {
      return std::unexpected(step_failure(
          BatchFailureCode::content_mismatch,
          "the shape's rectangle is " + rect_text(current) + ", not the expected " + rect_text(rect->expect->rect),
          echo));
    }
    if (auto checked = check_rect_safe_range(Rect{rect->rect.x, rect->rect.y, rect->rect.width, rect->rect.height});
        !checked)
      return std::unexpected(deck_error_to_step_failure(checked.error(), &echo));
    if (!(rect->rect == current)) step.edit = ShapeRectEdit{rect->rect};
  } else if (const auto* fill = std::get_if<SetShapeFillStep>(&request_step)) {
    step.objectKind = ObjectKind::shape_fill;
    if (fill->expect && fill->expect->fill != shape.fill) {
      return std::unexpected(
          step_failure(BatchFailureCode::content_mismatch, "the shape's fill differs from the expected fill", echo));
    }
    VELMORA_TRY(styled());
    auto wanted = parse_fill_argument(fill->color);
    if (!wanted) return std::unexpected(deck_error_to_step_failure(wanted.error(), &echo));
    if (!(shape.fill && *shape.fill == *wanted)) step.edit = ShapeFillEdit{fill->color};
  } else {
    const auto& stroke = std::get<SetShapeStrokeStep>(request_step);
    step.objectKind = ObjectKind::shape_stroke;
    if (stroke.expect && stroke.expect->outline != shape.outline) {
      return std::unexpected(step_failure(BatchFailureCode::content_mismatch,
                                          "the shape's outline differs from the expected outline", echo));
    }
    VELMORA_TRY(styled());
    auto wanted = outline_from_stroke(shape.outline, StrokeArguments{stroke.stroke.color, stroke.stroke.widthPt});
    if (!wanted) return std::unexpected(deck_error_to_step_failure(wanted.error(), &echo));
    if (!(shape.outline && *shape.outline == *wanted))
      step.edit = ShapeStrokeEdit{stroke.stroke.widthPt, stroke.stroke.color};
  }
  return step;
}

StepResult plan_step(const DeckIndex& index, std::uint32_t i, const EditStep& s) {
  return std::visit(
      [&](const auto& step) -> StepResult {
        using T = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<T, InsertTextStep>)
          return plan_text_step(index, i, step.target, step.expect, TextAction::insert, step.at, step.text);
        else if constexpr (std::is_same_v<T, ReplaceTextStep>)
          return plan_text_step(index, i, step.target, step.expect, TextAction::replace, InsertPosition::start,
                                step.text);
        else if constexpr (std::is_same_v<T, DeleteTextStep>)
          return plan_text_step(index, i, step.target, step.expect, TextAction::remove, InsertPosition::start, {});
        else if constexpr (std::is_same_v<T, FormatTextStep>)
          return plan_format_step(index, i, step);
        else if constexpr (std::is_same_v<T, SetParagraphAlignmentStep>)
          return plan_alignment_step(index, i, step);
        else if constexpr (std::is_same_v<T, SetSlideNotesStep>)
          return plan_slide_notes_step(index, i, step);
        else
          return plan_shape_step(index, i, step.target, s);
      },
      s.as_variant());
}

bool ranges_conflict(const StepRange& r, const StepRange& s) {
  if (r.collapsed && s.collapsed) return r.start == s.start;
  if (r.collapsed) return s.start <= r.start && r.start <= s.end;
  if (s.collapsed) return r.start <= s.start && s.start <= r.end;
  return r.start < s.end && s.start < r.end;
}

bool steps_conflict(const PlannedStep& e, const PlannedStep& n) {
  if (e.objectKind != ObjectKind::none && n.objectKind != ObjectKind::none && e.objectKind == n.objectKind) {
    const std::optional<std::string>& ek =
        e.objectKind == ObjectKind::slide_notes ? std::optional(e.slideId) : e.shapeId;
    const std::optional<std::string>& nk =
        n.objectKind == ObjectKind::slide_notes ? std::optional(n.slideId) : n.shapeId;
    if (ek && nk && *ek == *nk) return true;
  }
  if (!e.storyId || !n.storyId || *e.storyId != *n.storyId) return false;
  if (e.paragraphLevel || n.paragraphLevel) {
    for (const std::string& a : e.paragraphIds)
      for (const std::string& b : n.paragraphIds)
        if (a == b) return true;
  }
  for (const StepRange& r : e.ranges)
    for (const StepRange& s : n.ranges)
      if (ranges_conflict(r, s)) return true;
  return false;
}

std::uint64_t inserted_units(const EditStep& step) {
  if (const auto* insert = std::get_if<InsertTextStep>(&step)) return utf16_length(insert->text);
  if (const auto* replace = std::get_if<ReplaceTextStep>(&step)) return utf16_length(replace->text);
  if (const auto* notes = std::get_if<SetSlideNotesStep>(&step)) return utf16_length(notes->text);
  return 0;
}

std::unexpected<PlanFailure> request_failure(std::string version, BatchFailureCode code, std::string message) {
  return std::unexpected(
      PlanFailure(FailedBatch{make_batch_failure(std::move(message), code, nullptr), std::move(version)}));
}

}  // namespace

VersionMarks version_marks(const DeckSession& session) {
  return VersionMarks{session.nonce, change_count(session), session.nextLocalNumber->load()};
}

std::expected<BatchPlan, PlanFailure> plan_edit_batch(DeckSession& session, const EditRequest& request) {
  BatchPlan plan;
  plan.versionMarks = version_marks(session);
  plan.version = format_deck_version(session);
  plan.source = request.source;
  plan.history = request.history;
  if (request.steps.count > kMaxBatchSteps) {
    return request_failure(plan.version, BatchFailureCode::limit_exceeded,
                           "a batch holds at most " + std::to_string(kMaxBatchSteps) + " steps");
  }
  json::Budget budget{static_cast<std::int64_t>(kMaxRequestBytes)};
  if (!measure_edit_request_json(request, budget)) {
    return request_failure(plan.version, BatchFailureCode::limit_exceeded,
                           "a request holds at most " + std::to_string(kMaxRequestBytes) + " bytes of JSON");
  }
  std::uint64_t units = 0;
  for (const EditStep& step : request.steps.items) units += inserted_units(step);
  if (units > kMaxInsertedUnits) {
    return request_failure(plan.version, BatchFailureCode::limit_exceeded,
                           "a batch inserts at most " + std::to_string(kMaxInsertedUnits) + " UTF-16 units");
  }
  if (request.expectVersion != plan.version) {
    return request_failure(plan.version, BatchFailureCode::stale_version,
                           "the deck changed since the expected version was read");
  }
  {
    auto txn = session.document.transact();
    if (!txn) return std::unexpected(PlanFailure(engine_error(txn.error())));
    if (txn->store().pending_update || txn->store().pending_delete_set) {
      return request_failure(plan.version, BatchFailureCode::unsupported,
                             "the deck holds updates that are not integrated yet");
    }
  }
  static const pptx::model::PptxPackage kNoPackage;
  const pptx::model::PptxPackage& package = session.package ? *session.package : kNoPackage;
  auto snapshot = read_session_deck_shared(session);
  if (!snapshot) return std::unexpected(PlanFailure(std::move(snapshot.error())));
  plan.snapshot = std::move(*snapshot);

  const DeckIndex index(plan.snapshot.slides, package);
  plan.steps.reserve(request.steps.items.size());
  for (std::size_t i = 0; i < request.steps.items.size(); ++i) {
    const auto step_index = static_cast<std::uint32_t>(i);
    StepResult planned = plan_step(index, step_index, request.steps.items[i]);
    if (!planned) {
      planned.error().stepIndex = step_index;
      return std::unexpected(PlanFailure(FailedBatch{std::move(planned.error()), plan.version}));
    }
    for (const PlannedStep& earlier : plan.steps) {
      if (!steps_conflict(earlier, *planned)) continue;
      BatchFailure conflict = make_batch_failure(
          "step " + std::to_string(step_index) + " conflicts with step " + std::to_string(earlier.stepIndex),
          BatchFailureCode::overlapping_steps, &planned->target);
      conflict.stepIndex = step_index;
      conflict.conflictingStepIndex = earlier.stepIndex;
      return std::unexpected(PlanFailure(FailedBatch{std::move(conflict), plan.version}));
    }
    plan.steps.push_back(std::move(*planned));
  }
  return plan;
}

std::optional<StepPositionKey> step_position_key(const PlannedStep& step) {
  if (const auto* insert = std::get_if<InsertTextEdit>(&step.edit))
    return StepPositionKey{insert->start, static_cast<std::int64_t>(utf16_length(insert->text))};
  if (const auto* replace = std::get_if<ReplaceTextEdit>(&step.edit)) {
    return StepPositionKey{replace->start, static_cast<std::int64_t>(utf16_length(replace->text)) -
                                               static_cast<std::int64_t>(replace->end - replace->start)};
  }
  if (const auto* remove = std::get_if<DeleteTextEdit>(&step.edit))
    return StepPositionKey{remove->start, -static_cast<std::int64_t>(remove->end - remove->start)};
  return std::nullopt;
}

BatchReceipts build_step_receipts(BatchPlan plan, bool applied, std::string version) {
  BatchReceipts out;
  out.baseVersion = std::move(plan.version);
  out.version = std::move(version);
  out.applied = applied;
  out.source = plan.source;
  const auto shift = [&](const std::string& story, std::uint32_t offset) {
    std::int64_t moved = offset;
    for (const PlannedStep& other : plan.steps) {
      if (!other.storyId || *other.storyId != story) continue;
      if (const auto key = step_position_key(other); key && key->start < offset) moved += key->delta;
    }
    return static_cast<std::uint32_t>(std::max<std::int64_t>(0, moved));
  };
  for (PlannedStep& step : plan.steps) {
    const bool changed = applied && step.changes();
    if (changed) {
      out.changedSlides.push_back(step.slideId);
      if (step.storyId) out.changedStories.push_back(*step.storyId);
    }
    EditTarget target = step.target;
    if (auto* range = std::get_if<TextRange>(&target)) {
      if (step.receiptRule == ReceiptRule::text_edit) {
        const std::uint32_t start = applied ? shift(*step.storyId, step.receiptStart) : step.receiptStart;
        range->start = start;
        range->end = start + step.receiptLength;
      } else if (step.receiptRule == ReceiptRule::range && applied) {
        const std::uint32_t start = shift(*step.storyId, range->start);
        const std::uint32_t end = shift(*step.storyId, range->end);
        range->start = start;
        range->end = end;
      }
    }
    out.receipts.push_back({step.stepIndex, changed, std::move(target)});
  }
  for (auto* ids : {&out.changedSlides, &out.changedStories}) {
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  }
  return out;
}

// The answers write their members in ascending byte order of their keys, as
// the answer writer requires.

std::string apply_answer(const BatchReceipts& receipts) {
  std::string answer;
  json::AnswerWriter w(answer);
  w.begin_object();
  w.plain_key("applied");
  w.boolean(receipts.applied);
  w.plain_key("baseVersion");
  w.string(receipts.baseVersion);
  w.plain_key("changedSlides");
  json::write_value(w, receipts.changedSlides);
  w.plain_key("changedStories");
  json::write_value(w, receipts.changedStories);
  w.plain_key("ok");
  w.boolean(true);
  w.plain_key("receipts");
  w.begin_array();
  for (const StepReceipt& receipt : receipts.receipts) {
    w.begin_object();
    w.plain_key("changed");
    w.boolean(receipt.changed);
    w.plain_key("stepIndex");
    w.unsigned_integer(receipt.stepIndex);
    w.plain_key("target");
    json::write_value(w, receipt.target);
    w.end_object();
  }
  w.end_array();
  w.plain_key("source");
  w.string(receipts.source == EditSource::agent ? "agent" : "host");
  w.plain_key("version");
  w.string(receipts.version);
  w.end_object();
  return std::move(w.buffer());
}

std::string validate_answer(const BatchPlan& plan, bool would_apply) {
  std::string answer;
  json::AnswerWriter w(answer);
  w.begin_object();
  w.plain_key("baseVersion");
  w.string(plan.version);
  w.plain_key("ok");
  w.boolean(true);
  w.plain_key("previews");
  w.begin_array();
  for (const PlannedStep& step : plan.steps) {
    w.begin_object();
    w.plain_key("stepIndex");
    w.unsigned_integer(step.stepIndex);
    w.plain_key("target");
    json::write_value(w, step.target);
    w.plain_key("wouldChange");
    w.boolean(step.changes() && would_apply);
    w.end_object();
  }
  w.end_array();
  w.plain_key("wouldApply");
  w.boolean(would_apply);
  w.end_object();
  return std::move(w.buffer());
}

}  // namespace velmora::edit::requests

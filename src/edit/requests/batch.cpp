#include "edit/requests/batch.hpp"

#include <algorithm>

#include "edit/requests/plan.hpp"
#include "edit/requests/request.hpp"
#include "edit/requests/staging.hpp"
#include "edit/story.hpp"

namespace velmora::edit::requests {

namespace {

// A failure is answered; a deck error is passed up to be raised.
std::expected<std::string, RequestFailure> answer_failure(PlanFailure failure) {
  if (auto* failed = std::get_if<FailedBatch>(&failure)) return failed_batch_answer(*failed);
  return std::unexpected(RequestFailure(std::move(std::get<DeckError>(failure))));
}

bool any_change(const BatchPlan& plan) {
  return std::any_of(plan.steps.begin(), plan.steps.end(), [](const PlannedStep& s) { return s.changes(); });
}

// The request read and planned, or the answer or error that ends the call.
std::expected<BatchPlan, std::expected<std::string, RequestFailure>> read_and_plan(DeckSession& session,
                                                                                   std::string_view text) {
  using Ended = std::expected<std::string, RequestFailure>;
  if (text.size() > kMaxRequestBytes) return std::unexpected(Ended(oversized_request_answer(session)));
  auto request = deserialize_edit_request(text);
  if (!request) return std::unexpected(Ended(std::unexpected(RequestFailure(std::move(request.error())))));
  auto plan = plan_edit_batch(session, *request);
  if (!plan) return std::unexpected(answer_failure(std::move(plan.error())));
  return std::move(*plan);
}

}  // namespace

RequestAnswer validate_edits_json(DeckSession& session, std::string_view text) {
  auto plan = read_and_plan(session, text);
  if (!plan) return std::move(plan.error());
  bool would_apply = false;
  if (any_change(*plan)) {
    auto staged = stage_edit_batch(session, *plan);
    if (!staged) return answer_failure(std::move(staged.error()));
    would_apply = staged->has_value();
  }
  return validate_answer(*plan, would_apply);
}

std::expected<AppliedAnswer, RequestFailure> apply_edits_json(DeckSession& session, std::string_view text) {
  auto plan = read_and_plan(session, text);
  if (!plan) {
    if (!plan.error()) return std::unexpected(std::move(plan.error().error()));
    return AppliedAnswer{std::move(*plan.error()), false};
  }
  std::optional<StagedBatch> staged;
  if (any_change(*plan)) {
    auto result = stage_edit_batch(session, *plan);
    if (!result) {
      auto answer = answer_failure(std::move(result.error()));
      if (!answer) return std::unexpected(std::move(answer.error()));
      return AppliedAnswer{std::move(*answer), false};
    }
    staged = std::move(*result);
  }
  if (!staged) {
    std::string version = plan->version;
    return AppliedAnswer{apply_answer(build_step_receipts(std::move(*plan), false, std::move(version))), false};
  }
  const auto refuse = [&](BatchFailureCode code, std::string_view message) {
    return AppliedAnswer{
        failed_batch_answer({make_batch_failure_str(code, message, nullptr), format_deck_version(session)}), false};
  };
  if (!(version_marks(session) == plan->versionMarks))
    return refuse(BatchFailureCode::stale_version, "the deck changed while the batch was staged");
  {
    auto txn = session.document.transact();
    if (!txn) return std::unexpected(RequestFailure(engine_error(txn.error())));
    if (txn->store().pending_update || txn->store().pending_delete_set)
      return refuse(BatchFailureCode::unsupported, "the deck holds updates that are not integrated yet");
  }
  const HistoryMode mode = plan->history == EditHistory::none ? HistoryMode::none : HistoryMode::separate;
  if (auto committed = commit_batch_transaction(session, std::move(staged->update), mode); !committed) {
    return std::unexpected(RequestFailure(std::move(committed.error())));
  }
  return AppliedAnswer{apply_answer(build_step_receipts(std::move(*plan), true, format_deck_version(session))), true};
}

}  // namespace velmora::edit::requests

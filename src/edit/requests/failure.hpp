#pragma once
// The one shape of a request refusal: a code, a message capped at 512
// characters, the index of the failing step, the earlier step it conflicts
// with and an echo of its target (dropped when its JSON passes 64 KiB); and
// the version text that an answer reports beside it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "edit/deck_error.hpp"
#include "edit/requests/targets.hpp"
#include "edit/session.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace velmora::edit::requests {

enum class BatchFailureCode : std::uint8_t {
  stale_version,
  missing_target,
  ambiguous_target,
  content_mismatch,
  overlapping_steps,
  unsupported,
  invalid_step,
  limit_exceeded,
};

std::string_view batch_failure_code_text(BatchFailureCode code);

inline constexpr std::size_t kMaxMessageChars = 512;
inline constexpr std::size_t kMaxQuotedChars = 64;
inline constexpr std::int64_t kMaxTargetEchoBytes = 65536;

struct BatchFailure {
  std::string message;
  std::optional<std::uint32_t> stepIndex;
  std::optional<std::uint32_t> conflictingStepIndex;
  std::optional<EditTarget> target;
  BatchFailureCode code = BatchFailureCode::invalid_step;
};

struct FailedBatch {
  BatchFailure failure;
  std::string version;
};

// The byte budget requests and answers are sized against.
using JsonByteBudget = json::Budget;

BatchFailure make_batch_failure(std::string message, BatchFailureCode code, const EditTarget* target);
BatchFailure make_batch_failure_str(BatchFailureCode code, std::string_view message, const EditTarget* target);
// The text in double quotes with unprintable characters escaped, cut after
// 64 characters with "…" after the closing quote.
std::string quote_for_message(std::string_view text);
// The same quoted form, never cut.
std::string quote_whole(std::string_view text);
BatchFailure deck_error_to_step_failure(const DeckError& error, const EditTarget* target);
FailedBatch make_limit_failure(std::string_view version, std::string message);
std::string format_deck_version(const DeckSession& session);

// The failure answer text: {"failure", "ok": false, "version"}.
std::string failed_batch_answer(const FailedBatch& failed);

}  // namespace velmora::edit::requests

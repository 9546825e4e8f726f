#include "edit/requests/failure.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

#include "json/quote.hpp"
#include "json/utf8.hpp"

namespace velmora::edit::requests {

namespace {

constexpr std::array<std::string_view, 8> kCodeTexts{
    "stale-version",     "missing-target", "ambiguous-target", "content-mismatch",
    "overlapping-steps", "unsupported",    "invalid-step",     "limit-exceeded",
};

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Byte length of the first `chars` characters of `text`, or npos when the
// text holds no more than that many.
std::size_t cut_after_chars(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < chars; ++n) {
    if (pos >= text.size()) return std::string_view::npos;
    json::decode_utf8(text, pos);
  }
  return pos < text.size() ? pos : std::string_view::npos;
}

std::string cap_message(std::string message) {
  const std::size_t cut = cut_after_chars(message, kMaxMessageChars);
  if (cut != std::string_view::npos) {
    message.resize(cut);
    message += kEllipsis;
  }
  return message;
}

// Characters shown as they are: everything but controls, format characters,
// surrogates, private-use and unassigned code points, line, paragraph and
// space separators (U+0020 aside) and grapheme-extending marks.
bool shows_as_is(std::int32_t cp) {
  if (cp == 0x20) return true;
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return !u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND);
  }
}

void attach_target(BatchFailure& failure, const EditTarget* target) {
  if (target == nullptr) return;
  JsonByteBudget budget{kMaxTargetEchoBytes};
  if (json::measure_json(budget, *target)) failure.target = *target;
}

}  // namespace

std::string_view batch_failure_code_text(BatchFailureCode code) { return kCodeTexts[static_cast<std::size_t>(code)]; }

BatchFailure make_batch_failure(std::string message, BatchFailureCode code, const EditTarget* target) {
  BatchFailure failure;
  failure.message = cap_message(std::move(message));
  failure.code = code;
  attach_target(failure, target);
  return failure;
}

BatchFailure make_batch_failure_str(BatchFailureCode code, std::string_view message, const EditTarget* target) {
  return make_batch_failure(std::string(message), code, target);
}

namespace {

std::string quoted(std::string_view shown) {
  std::string out;
  json::append_quoted(out, shown, shows_as_is);
  return out;
}

}  // namespace

std::string quote_for_message(std::string_view text) {
  const std::size_t cut = cut_after_chars(text, kMaxQuotedChars);
  if (cut == std::string_view::npos) return quoted(text);
  return quoted(text.substr(0, cut)) + std::string(kEllipsis);
}

std::string quote_whole(std::string_view text) { return quoted(text); }

BatchFailure deck_error_to_step_failure(const DeckError& error, const EditTarget* target) {
  return make_batch_failure(error.display(), BatchFailureCode::invalid_step, target);
}

FailedBatch make_limit_failure(std::string_view version, std::string message) {
  return FailedBatch{make_batch_failure(std::move(message), BatchFailureCode::limit_exceeded, nullptr),
                     std::string(version)};
}

std::string format_deck_version(const DeckSession& session) { return version_token(session); }

// Members in ascending byte order of their keys, as the answer writer
// requires.
std::string failed_batch_answer(const FailedBatch& failed) {
  const BatchFailure& f = failed.failure;
  std::string answer;
  json::AnswerWriter w(answer);
  w.begin_object();
  w.plain_key("failure");
  w.begin_object();
  w.plain_key("code");
  w.string(batch_failure_code_text(f.code));
  if (f.conflictingStepIndex) {
    w.plain_key("conflictingStepIndex");
    w.unsigned_integer(*f.conflictingStepIndex);
  }
  w.plain_key("message");
  w.string(f.message);
  if (f.stepIndex) {
    w.plain_key("stepIndex");
    w.unsigned_integer(*f.stepIndex);
  }
  if (f.target) {
    w.plain_key("target");
    json::write_value(w, *f.target);
  }
  w.end_object();
  w.plain_key("ok");
  w.boolean(false);
  w.plain_key("version");
  w.string(failed.version);
  w.end_object();
  return std::move(w.buffer());
}

}  // namespace velmora::edit::requests

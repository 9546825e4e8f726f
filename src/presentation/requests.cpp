// The JSON requests, proposals and exports of a presentation, and the
// exports that start from PPTX bytes or structured content. A refusal of an
// export's options or content is answered as JSON; options, content or a
// request the JSON reader refuses are InvalidValue.
#include <variant>

#include "edit/export/export.hpp"
#include "edit/export/markdown/markdown.hpp"
#include "edit/requests/batch.hpp"
#include "edit/requests/read_find.hpp"
#include "presentation/presentation.hpp"
#include "presentation/proposal_render.hpp"

namespace velmora::presentation {

namespace {

namespace structured = edit::structured;

// A failure that is one of several engine errors.
template <class... Failures>
Error error_of_any(std::variant<Failures...> failure) {
  return std::visit([](auto& one) { return error_of(std::move(one)); }, failure);
}

Result<std::string> request_answer(edit::requests::RequestAnswer answer) {
  if (!answer) return std::unexpected(error_of_any(std::move(answer.error())));
  return std::move(*answer);
}

template <class T>
Result<T> proposal_result(edit::proposals::ProposalResult<T> result) {
  if (!result) return std::unexpected(error_of(std::move(result.error())));
  return std::move(*result);
}

enum class Form : std::uint8_t { structured, markdown };

// The answer for a refusal: the failure, the version token when the export
// had one, and "ok": false.
json::Value refusal_answer(const edit::requests::ExportFailure& failure, std::optional<std::string_view> version) {
  json::Value answer =
      version ? edit::requests::export_failure_answer_to_json_value(failure, *version) : json::Value::object();
  if (!version) answer.set("failure", edit::requests::export_failure_to_json_value(failure));
  answer.set("ok", false);
  return answer;
}

// The answer for exported content: the content itself, or its Markdown
// under the options' byte limit (whose refusal is answered as well), written
// straight from the records.
std::string content_answer(const structured::PptxStructuredContent& content, Form form,
                           std::optional<std::uint32_t> max_bytes, std::optional<std::string_view> version) {
  std::optional<structured::MarkdownOutput> markdown;
  if (form == Form::markdown) {
    auto written = structured::write_markdown(content, max_bytes);
    if (!written) return refusal_answer(written.error(), version).to_json();
    markdown = std::move(*written);
  }
  std::string text;
  json::AnswerWriter w(text);
  w.begin_object();
  w.plain_key("content");
  if (markdown)
    structured::write_markdown_answer(w, *markdown);
  else
    json::write_value(w, content);
  w.plain_key("ok");
  w.boolean(true);
  if (version) {
    w.plain_key("version");
    w.string(*version);
  }
  w.end_object();
  return std::move(w.buffer());
}

std::string outcome_answer(const structured::ExportOutcome& outcome, Form form, std::optional<std::uint32_t> max_bytes,
                           std::optional<std::string_view> version) {
  if (const auto* failure = std::get_if<edit::requests::ExportFailure>(&outcome)) {
    return refusal_answer(*failure, version).to_json();
  }
  return content_answer(std::get<structured::PptxStructuredContent>(outcome), form, max_bytes, version);
}

// InvalidValue "{what}: {reader's message}".
Error unreadable(std::string_view what, const json::Error& error) {
  return {ErrorKind::InvalidValue, std::string(what) + ": " + error.display()};
}

Result<structured::PptxExportOptions> export_options(std::string_view text) {
  auto options = structured::deserialize_export_options(text);
  if (!options) return std::unexpected(unreadable("invalid export options", options.error()));
  return std::move(*options);
}

Result<std::string> export_session(edit::DeckSession& session, std::string_view options_text, Form form) {
  const auto options = export_options(options_text);
  if (!options) return std::unexpected(options.error());
  auto exported = structured::export_session_content(session, *options);
  if (!exported) return std::unexpected(error_of(exported.error()));
  return outcome_answer(exported->outcome, form, options->maxBytes, exported->version);
}

Result<std::string> export_package(std::span<const std::uint8_t> bytes, std::string_view options_text, Form form) {
  const auto options = export_options(options_text);
  if (!options) return std::unexpected(options.error());
  auto outcome = structured::export_package_bytes(bytes, *options);
  if (!outcome) return std::unexpected(error_of(outcome.error()));
  return outcome_answer(*outcome, form, options->maxBytes, std::nullopt);
}

}  // namespace

// ---- requests -------------------------------------------------------------------

Result<std::string> Presentation::validate_edits_json(std::string_view request) {
  return request_answer(edit::requests::validate_edits_json(*session_, request));
}

Result<std::string> Presentation::apply_edits_json(std::string_view request) {
  auto answer = edit::requests::apply_edits_json(*session_, request);
  if (!answer) return std::unexpected(error_of_any(std::move(answer.error())));
  if (answer->applied) edited_ = true;
  return std::move(answer->text);
}

Result<std::string> Presentation::read_content_json(std::string_view request) {
  return request_answer(edit::requests::read_content_json(*session_, request));
}

Result<std::string> Presentation::find_text_json(std::string_view request) {
  return request_answer(edit::requests::find_text_json(*session_, request));
}

Result<std::string> Presentation::export_structured_json(std::string_view options) {
  return export_session(*session_, options, Form::structured);
}

Result<std::string> Presentation::export_markdown_json(std::string_view options) {
  return export_session(*session_, options, Form::markdown);
}

Result<std::string> export_package_structured_json(std::span<const std::uint8_t> bytes, std::string_view options) {
  return export_package(bytes, options, Form::structured);
}

Result<std::string> export_package_markdown_json(std::span<const std::uint8_t> bytes, std::string_view options) {
  return export_package(bytes, options, Form::markdown);
}

Result<std::string> render_markdown_json(std::string_view content_text, std::string_view options_text) {
  auto content = structured::deserialize_structured_content(content_text);
  if (!content) return std::unexpected(unreadable("invalid structured content", content.error()));
  auto options = structured::deserialize_markdown_options(options_text);
  if (!options) return std::unexpected(unreadable("invalid Markdown options", options.error()));
  return content_answer(*content, Form::markdown, options->maxBytes, std::nullopt);
}

// ---- proposals ----------------------------------------------------------------------

Result<std::string> Presentation::propose_json(std::string_view request) {
  auto stored = edit::proposals::propose_json(*session_, proposals_, request);
  if (!stored) return std::unexpected(error_of_any(std::move(stored.error())));
  return std::move(*stored);
}

Result<std::string> Presentation::proposals_json() {
  return proposal_result(edit::proposals::proposals_json(*session_, proposals_));
}

Result<std::string> Presentation::preview_proposal_json(const std::string& id) {
  return proposal_result(edit::proposals::preview_proposal_json(*session_, proposals_, id));
}

Result<bool> Presentation::accept_proposal(const std::string& id, bool force) {
  auto changed = proposal_result(edit::proposals::accept_proposal(*session_, proposals_, id, force));
  if (changed && *changed) edited_ = true;
  return changed;
}

bool Presentation::reject_proposal(const std::string& id) { return edit::proposals::reject_proposal(proposals_, id); }

Result<DisplayList> Presentation::render_proposal(const std::string& id, const SlideArgument& slide) {
  auto index = slide_index(slide);
  if (!index) return std::unexpected(std::move(index.error()));
  auto list = presentation::render_proposal(fonts(), *session_, proposals_, id, *index);
  if (!list) return std::unexpected(error_of_any(std::move(list.error())));
  return std::move(*list);
}

}  // namespace velmora::presentation

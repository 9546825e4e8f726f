// Structured and Markdown export: the two methods of `Presentation`, which
// walk the committed deck and hold the interpreter lock, and the three module
// functions, which start from PPTX bytes or from content JSON and release it.
// A refusal of the options or of the content is answered as JSON; options or
// content that cannot be read raise ValueError, a deck that cannot be read
// its deck error.
#include "python/exports.hpp"

#include <algorithm>
#include <stdexcept>

#include "edit/export/export.hpp"
#include "edit/export/markdown/markdown.hpp"
#include "edit/requests/export_failure.hpp"
#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

namespace structured = edit::structured;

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

// Raises ValueError "{what}: {reader's message}".
PyObject* raise_unreadable(std::string_view what, const json::Error& error) {
  raise_exception(ExceptionClass::ValueError, std::string(what) + ": " + error.display());
  return nullptr;
}

std::optional<structured::PptxExportOptions> export_options(PyObject* value) {
  auto text = convert_str(value, "options");
  if (!text) return std::nullopt;
  auto options = structured::deserialize_export_options(*text);
  if (!options) {
    raise_unreadable("invalid export options", options.error());
    return std::nullopt;
  }
  return std::move(*options);
}

PyObject* export_session(PyObject* self, std::string_view name, PyObject* args, PyObject* kwargs, Form form) {
  return method_call(self, name, args, kwargs, [form](PresentationObject& object, CallArguments& a) -> PyObject* {
    const auto options = export_options(argument(a, "options"));
    if (!options) return nullptr;
    auto exported = structured::export_session_content(session_of(object), *options);
    if (!exported) return engine_error_to_pyerr(std::move(exported.error()));
    return new_str(outcome_answer(exported->outcome, form, options->maxBytes, exported->version));
  });
}

// The road of a module function: extraction, then the body.
template <class Body>
PyObject* function_call(std::string_view name, PyObject* args, PyObject* kwargs, Body&& body) noexcept {
  return guarded_call([&]() -> PyObject* {
    for (const MethodEntry& entry : module_functions()) {
      if (entry.name != name) continue;
      CallArguments arguments;
      if (!arguments.bind(signature_of("", entry.docstring), args, kwargs)) return nullptr;
      return body(arguments);
    }
    throw std::logic_error("no signature for " + std::string(name));
  });
}

PyObject* export_package(std::string_view name, PyObject* args, PyObject* kwargs, Form form) {
  return function_call(name, args, kwargs, [form](CallArguments& a) -> PyObject* {
    PyObject* data = argument(a, "data");
    if (!require_bytes(data, "data")) return nullptr;
    const auto options = export_options(argument(a, "options"));
    if (!options) return nullptr;
    edit::DeckResult<std::string> answer;
    {
      ReleasedLock unlocked;
      auto outcome = structured::export_package_bytes(bytes_of(data), *options);
      if (outcome) {
        answer = outcome_answer(*outcome, form, options->maxBytes, std::nullopt);
      } else {
        answer = std::unexpected(std::move(outcome.error()));
      }
    }
    if (!answer) return engine_error_to_pyerr(std::move(answer.error()));
    return new_str(*answer);
  });
}

PyObject* export_pptx_structured_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return export_package("export_pptx_structured_json", args, kwargs, Form::structured);
}

PyObject* export_pptx_markdown_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return export_package("export_pptx_markdown_json", args, kwargs, Form::markdown);
}

PyObject* render_pptx_markdown_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return function_call("render_pptx_markdown_json", args, kwargs, [](CallArguments& a) -> PyObject* {
    auto content_text = convert_str(argument(a, "content"), "content");
    if (!content_text) return nullptr;
    auto options_text = convert_str(argument(a, "options"), "options");
    if (!options_text) return nullptr;
    std::expected<std::string, std::pair<std::string_view, json::Error>> answer;
    {
      ReleasedLock unlocked;
      auto content = structured::deserialize_structured_content(*content_text);
      auto options = content ? structured::deserialize_markdown_options(*options_text)
                             : json::Result<structured::PptxMarkdownOptions>{};
      if (!content) {
        answer = std::unexpected(std::pair{std::string_view("invalid structured content"), content.error()});
      } else if (!options) {
        answer = std::unexpected(std::pair{std::string_view("invalid Markdown options"), options.error()});
      } else {
        answer = content_answer(*content, Form::markdown, options->maxBytes, std::nullopt);
      }
    }
    if (!answer) return raise_unreadable(answer.error().first, answer.error().second);
    return new_str(*answer);
  });
}

template <class Function>
PyCFunction as_function(Function function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

PyObject* presentation_export_structured_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return export_session(self, "export_structured_json", args, kwargs, Form::structured);
}

PyObject* presentation_export_markdown_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return export_session(self, "export_markdown_json", args, kwargs, Form::markdown);
}

std::span<PyMethodDef> module_function_table() {
  static std::vector<PyMethodDef> table = [] {
    const std::pair<std::string_view, PyCFunction> bodies[] = {
        {"export_pptx_structured_json", as_function(export_pptx_structured_json)},
        {"export_pptx_markdown_json", as_function(export_pptx_markdown_json)},
        {"render_pptx_markdown_json", as_function(render_pptx_markdown_json)},
    };
    std::vector<PyMethodDef> defs;
    for (const MethodEntry& entry : module_functions()) {
      const auto body = std::ranges::find(bodies, entry.name, &std::pair<std::string_view, PyCFunction>::first);
      if (body == std::end(bodies)) throw std::logic_error("no body for " + std::string(entry.name));
      // The names and docstrings are literals of the signature table.
      defs.push_back({entry.name.data(), body->second, METH_VARARGS | METH_KEYWORDS, entry.docstring.data()});
    }
    return defs;
  }();
  return table;
}

}  // namespace velmora::python

// Structured and Markdown export: the two methods of `Presentation`, which
// walk the committed deck and hold the interpreter lock, and the three module
// functions, which start from PPTX bytes or from content JSON and release it.
// A refusal of the options or of the content is answered as JSON; options or
// content that cannot be read raise ValueError, a deck that cannot be read
// its deck error.
#include "python/exports.hpp"

#include <algorithm>
#include <stdexcept>

#include "python/presentation_methods.hpp"
#include "python/presentation_support.hpp"

namespace velmora::python {

namespace {

using SessionExport = presentation::Result<std::string> (presentation::Presentation::*)(std::string_view);

PyObject* export_session(PyObject* self, std::string_view name, PyObject* args, PyObject* kwargs, SessionExport form) {
  return method_call(self, name, args, kwargs, [form](PresentationObject& object, CallArguments& a) -> PyObject* {
    auto options = convert_str(argument(a, "options"), "options");
    if (!options) return nullptr;
    return str_answer((deck_of(object).*form)(*options));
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

using PackageExport = presentation::Result<std::string> (*)(std::span<const std::uint8_t>, std::string_view);

PyObject* export_package(std::string_view name, PyObject* args, PyObject* kwargs, PackageExport form) {
  return function_call(name, args, kwargs, [form](CallArguments& a) -> PyObject* {
    PyObject* data = argument(a, "data");
    if (!require_bytes(data, "data")) return nullptr;
    auto options = convert_str(argument(a, "options"), "options");
    if (!options) return nullptr;
    presentation::Result<std::string> answer;
    {
      ReleasedLock unlocked;
      answer = form(bytes_of(data), *options);
    }
    return str_answer(std::move(answer));
  });
}

PyObject* export_pptx_structured_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return export_package("export_pptx_structured_json", args, kwargs, presentation::export_package_structured_json);
}

PyObject* export_pptx_markdown_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return export_package("export_pptx_markdown_json", args, kwargs, presentation::export_package_markdown_json);
}

PyObject* render_pptx_markdown_json(PyObject*, PyObject* args, PyObject* kwargs) {
  return function_call("render_pptx_markdown_json", args, kwargs, [](CallArguments& a) -> PyObject* {
    auto content = convert_str(argument(a, "content"), "content");
    if (!content) return nullptr;
    auto options = convert_str(argument(a, "options"), "options");
    if (!options) return nullptr;
    presentation::Result<std::string> answer;
    {
      ReleasedLock unlocked;
      answer = presentation::render_markdown_json(*content, *options);
    }
    return str_answer(std::move(answer));
  });
}

template <class Function>
PyCFunction as_function(Function function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

PyObject* presentation_export_structured_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return export_session(self, "export_structured_json", args, kwargs,
                        &presentation::Presentation::export_structured_json);
}

PyObject* presentation_export_markdown_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  return export_session(self, "export_markdown_json", args, kwargs, &presentation::Presentation::export_markdown_json);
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

#include "edit/requests/export_failure.hpp"

#include <array>

namespace velmora::edit::requests {

std::string_view export_failure_code_text(ExportFailureCode code) {
  static constexpr std::array<std::string_view, 3> kTexts{"invalid-options", "limit-exceeded", "invalid-content"};
  return kTexts[static_cast<std::size_t>(code)];
}

json::Value export_failure_to_json_value(const ExportFailure& failure) {
  json::Value v = json::Value::object();
  if (failure.code) v.set("code", export_failure_code_text(*failure.code));
  v.set("message", failure.message);
  v.set("target", failure.target.value_or(json::Value()));
  return v;
}

json::Value export_failure_answer_to_json_value(const ExportFailure& failure, std::string_view version) {
  json::Value v = json::Value::object();
  v.set("failure", export_failure_to_json_value(failure));
  v.set("version", version);
  return v;
}

std::string export_failure_display(const ExportFailure& failure) {
  if (!failure.code) return failure.message;
  return std::string(export_failure_code_text(*failure.code)) + ": " + failure.message;
}

}  // namespace velmora::edit::requests

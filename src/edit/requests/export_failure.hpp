#pragma once
// The refusal of a structured export: a code, the anchor of what was refused
// (its JSON object; no refusal of the export sets one today) and a lower-case
// message; or a message alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace velmora::edit::requests {

enum class ExportFailureCode : std::uint8_t { invalid_options, limit_exceeded, invalid_content };

std::string_view export_failure_code_text(ExportFailureCode code);

struct ExportFailure {
  std::optional<ExportFailureCode> code;  // none for a message alone
  std::optional<json::Value> target;
  std::string message;
};

// {"code", "message", "target"}: "target" is null when there is none.
json::Value export_failure_to_json_value(const ExportFailure& failure);
// {"failure": {...}, "version"}; the caller adds "ok": false.
json::Value export_failure_answer_to_json_value(const ExportFailure& failure, std::string_view version);
// "{code}: {message}", or the message alone.
std::string export_failure_display(const ExportFailure& failure);

}  // namespace velmora::edit::requests

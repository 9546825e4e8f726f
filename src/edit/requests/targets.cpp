#include "edit/requests/targets.hpp"

namespace velmora::edit::requests {

json::Value text_range_to_json_value(const TextRange& range, std::optional<std::string_view> tag) {
  json::Value value = json::to_json_value(range);
  if (tag) value.set("kind", *tag);
  return value;
}

json::Value edit_target_to_json_value(const EditTarget& target) {
  if (const auto* range = std::get_if<TextRange>(&target)) return text_range_to_json_value(*range, "range");
  return json::to_json_value(target);
}

}  // namespace velmora::edit::requests

#include "edit/requests/targets.hpp"

namespace velmora::edit::requests {

json::Value text_range_to_json_value(const TextRange& range) { return json::to_json_value(range); }

json::Value edit_target_to_json_value(const EditTarget& target) { return json::to_json_value(target); }

}  // namespace velmora::edit::requests

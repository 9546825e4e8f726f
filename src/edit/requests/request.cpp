#include "edit/requests/request.hpp"

namespace velmora::edit::requests {

json::Result<EditRequest> deserialize_edit_request(std::string_view text) {
  return json::parse_json<EditRequest>(text);
}

std::expected<void, json::Error> measure_edit_step_json(const EditStep& step, json::Budget& budget) {
  return json::measure_json(budget, step);
}

std::expected<void, json::Error> measure_edit_request_json(const EditRequest& request, json::Budget& budget) {
  return json::measure_json(budget, request);
}

}  // namespace velmora::edit::requests

#include "pptx/model/text_body.hpp"

namespace velmora::pptx::model {

void write_text_body_json(const TextBody& body, std::string& out) { json::write_json(out, body); }

void write_text_body_snapshot_json(const TextBody& body, std::string& out) { json::write_snapshot_json(out, body); }

void write_shape_text_snapshot_json(std::span<const TextBody> bodies, std::string& out) {
    json::TextWriter w(out);
    w.begin_array();
    for (const TextBody& body : bodies) json::write_value(w, body);
    w.end_array();
}

json::Value text_body_to_json_value(const TextBody& body) { return json::to_json_value(body); }

std::expected<void, json::Error> measure_text_body_json(const TextBody& body, json::Budget& budget) {
    return json::measure_json(budget, body);
}

json::Result<TextBody> read_text_body_content(json::Content&& value) {
    return json::from_content<TextBody>(std::move(value));
}

json::Result<TextBody> read_text_body_content_ref(const json::Content& value) {
    return json::from_content<TextBody>(value);
}

}  // namespace velmora::pptx::model

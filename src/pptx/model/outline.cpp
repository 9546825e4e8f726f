#include "pptx/model/outline.hpp"

namespace velmora::pptx::model {

void write_shape_outline_json(const ShapeOutline& outline, std::string& out) { json::write_json(out, outline); }

void json_value_entry_opt_outline(json::Value& object, std::string_view key, const std::optional<ShapeOutline>& outline) {
    object.set(key, json::to_json_value(outline));
}

void json_value_entry_line_end(json::Value& object, std::string_view key, const std::optional<LineEnd>& end) {
    object.set(key, json::to_json_value(end));
}

std::expected<void, json::Error> measure_shape_outline_json(const ShapeOutline& outline, json::Budget& budget) {
    return json::measure_json(budget, outline);
}

std::expected<void, json::Error> measure_json_entry_opt_outline(json::Measurer& measurer, std::string_view key,
                                                                const std::optional<ShapeOutline>& outline) {
    write_json_entry_opt_outline(measurer, key, outline);
    return measurer.result();
}

std::expected<void, json::Error> measure_json_entry_line_end(json::Measurer& measurer, std::string_view key,
                                                             const std::optional<LineEnd>& end) {
    write_json_entry_line_end(measurer, key, end);
    return measurer.result();
}

bool read_shape_outline_json(json::Reader& reader, ShapeOutline& out) { return json::read_value(reader, out); }

bool read_json_opt_outline_list(json::Reader& reader, std::vector<std::optional<ShapeOutline>>& out) {
    return json::read_value(reader, out);
}

bool read_opt_line_end_json(json::Reader& reader, std::optional<LineEnd>& out) { return json::read_value(reader, out); }

json::Result<ShapeOutline> parse_shape_outline_json(std::string_view text) {
    return json::parse_json<ShapeOutline>(text);
}

json::Result<ShapeOutline> read_shape_outline_content(json::Content&& value) {
    return json::from_content<ShapeOutline>(std::move(value));
}
json::Result<std::optional<ShapeOutline>> read_opt_shape_outline_from_content(json::Content&& value) {
    return json::from_content<std::optional<ShapeOutline>>(std::move(value));
}
json::Result<ShapeOutline> read_shape_outline_content_ref(const json::Content& value) {
    return json::from_content<ShapeOutline>(value);
}
json::Result<LineEnd> read_line_end_content(json::Content&& value) {
    return json::from_content<LineEnd>(std::move(value));
}
json::Result<std::optional<LineEnd>> read_opt_line_end_from_content(json::Content&& value) {
    return json::from_content<std::optional<LineEnd>>(std::move(value));
}
json::Result<LineEnd> read_line_end_content_ref(const json::Content& value) {
    return json::from_content<LineEnd>(value);
}

}  // namespace velmora::pptx::model

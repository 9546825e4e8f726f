#include "pptx/model/fill.hpp"

namespace velmora::pptx::model {

ShapeFill shape_fill_of_type(std::string_view type) { return ShapeFill{std::string(type), {}, {}}; }

}  // namespace velmora::pptx::model

namespace velmora::pptx::model {

void write_shape_fill_json(const ShapeFill& fill, std::string& out) { json::write_json(out, fill); }

void json_value_entry_opt_fill(json::Value& object, std::string_view key, const std::optional<ShapeFill>& fill) {
    object.set(key, json::to_json_value(fill));
}

json::Value gradient_fill_to_json_value(const GradientFill& gradient) { return json::to_json_value(gradient); }

std::expected<void, json::Error> measure_shape_fill_json(const ShapeFill& fill, json::Budget& budget) {
    return json::measure_json(budget, fill);
}

std::expected<void, json::Error> measure_gradient_stop_json(const GradientStop& stop, json::Budget& budget) {
    return json::measure_json(budget, stop);
}

std::expected<void, json::Error> measure_json_entry_opt_fill(json::Measurer& measurer, std::string_view key,
                                                             const std::optional<ShapeFill>& fill) {
    write_json_entry_opt_fill(measurer, key, fill);
    return measurer.result();
}

std::expected<void, json::Error> measure_gradient_fill_entry(json::Measurer& measurer,
                                                             const std::optional<GradientFill>& gradient) {
    write_json_entry_gradient(measurer, gradient);
    return measurer.result();
}

bool read_shape_fill_json(json::Reader& reader, std::optional<ShapeFill>& out) { return json::read_value(reader, out); }

bool read_gradient_fill_json(json::Reader& reader, std::optional<GradientFill>& out) {
    return json::read_value(reader, out);
}

bool read_gradient_stop_list_json(json::Reader& reader, std::vector<GradientStop>& out) {
    return json::read_value(reader, out);
}

bool read_json_opt_fill_list(json::Reader& reader, std::vector<std::optional<ShapeFill>>& out) {
    return json::read_value(reader, out);
}

json::Result<ShapeFill> parse_shape_fill_json(std::string_view text) { return json::parse_json<ShapeFill>(text); }

json::Result<std::optional<ShapeFill>> read_opt_shape_fill_from_content(json::Content&& value) {
    return json::from_content<std::optional<ShapeFill>>(std::move(value));
}
json::Result<ShapeFill> read_shape_fill_content(json::Content&& value) {
    return json::from_content<ShapeFill>(std::move(value));
}
json::Result<ShapeFill> read_shape_fill_content_ref(const json::Content& value) {
    return json::from_content<ShapeFill>(value);
}
json::Result<std::optional<GradientFill>> read_opt_gradient_fill_content(json::Content&& value) {
    return json::from_content<std::optional<GradientFill>>(std::move(value));
}
json::Result<GradientFill> read_gradient_fill_content(json::Content&& value) {
    return json::from_content<GradientFill>(std::move(value));
}
json::Result<GradientFill> read_gradient_fill_content_ref(const json::Content& value) {
    return json::from_content<GradientFill>(value);
}
json::Result<std::vector<GradientStop>> read_gradient_stop_list_content(json::Content&& value) {
    return json::from_content<std::vector<GradientStop>>(std::move(value));
}
json::Result<std::vector<GradientStop>> read_gradient_stop_list_content_ref(const json::Content& value) {
    return json::from_content<std::vector<GradientStop>>(value);
}

}  // namespace velmora::pptx::model

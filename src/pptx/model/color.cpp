#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

void write_color_value_json(const ColorValue& color, std::string& out) { json::write_json(out, color); }

void json_value_entry_opt_color(json::Value& object, std::string_view key, const std::optional<ColorValue>& color) {
    object.set(key, json::to_json_value(color));
}

json::Value color_value_to_json_value(const ColorValue& color) { return json::to_json_value(color); }

void paragraph_color_to_json_value(json::Value& object, std::string_view key, const ColorValue& color) {
    object.set(key, json::to_json_value(color));
}

std::expected<void, json::Error> measure_color_value_json(const ColorValue& color, json::Budget& budget) {
    return json::measure_json(budget, color);
}

std::expected<void, json::Error> measure_json_entry_opt_color(json::Measurer& measurer, std::string_view key,
                                                              const std::optional<ColorValue>& color) {
    write_json_entry_opt_color(measurer, key, color);
    return measurer.result();
}

bool read_color_value_struct(json::Reader& reader, ColorValue& out) { return json::read_value(reader, out); }

bool read_opt_color_value_json(json::Reader& reader, std::optional<ColorValue>& out) {
    return json::read_value(reader, out);
}

json::Result<ColorValue> read_color_value_content(json::Content&& value) {
    return json::from_content<ColorValue>(std::move(value));
}

json::Result<ColorValue> read_color_value_content_ref(const json::Content& value) {
    return json::from_content<ColorValue>(value);
}

json::Result<std::optional<ColorValue>> read_opt_color_value_from_content(json::Content&& value) {
    return json::from_content<std::optional<ColorValue>>(std::move(value));
}

json::Result<std::string> read_string_from_content(json::Content&& value) {
    return json::from_content<std::string>(std::move(value));
}

json::Result<std::string> read_string_from_content_ref(const json::Content& value) {
    return json::from_content<std::string>(value);
}

json::Result<std::optional<std::string>> read_opt_string_from_content_ref(const json::Content& value) {
    return json::from_content<std::optional<std::string>>(value);
}

}  // namespace velmora::pptx::model

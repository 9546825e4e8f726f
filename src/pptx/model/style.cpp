#include "pptx/model/style.hpp"

namespace velmora::pptx::model {

void json_value_entry_style_reference(json::Value& object, std::string_view key,
                                      const std::optional<StyleReference>& reference) {
    object.set(key, json::to_json_value(reference));
}

void json_value_entry_opt_shape_style(json::Value& object, const std::optional<ShapeStyle>& style) {
    object.set("style", json::to_json_value(style));
}

std::expected<void, json::Error> measure_json_entry_opt_style_ref(json::Measurer& measurer, std::string_view key,
                                                                  const std::optional<StyleReference>& reference) {
    write_json_entry_opt_style_ref(measurer, key, reference);
    return measurer.result();
}

std::expected<void, json::Error> measure_json_entry_opt_shape_style(json::Measurer& measurer,
                                                                    const std::optional<ShapeStyle>& style) {
    write_json_entry_opt_shape_style(measurer, style);
    return measurer.result();
}

bool read_style_reference_json(json::Reader& reader, std::optional<StyleReference>& out) {
    return json::read_value(reader, out);
}

json::Result<std::optional<ShapeStyle>> read_opt_shape_style_from_content(json::Content&& value) {
    return json::from_content<std::optional<ShapeStyle>>(std::move(value));
}

json::Result<ShapeStyle> read_shape_style_content(json::Content&& value) {
    return json::from_content<ShapeStyle>(std::move(value));
}

json::Result<std::optional<StyleReference>> read_style_reference_content(json::Content&& value) {
    return json::from_content<std::optional<StyleReference>>(std::move(value));
}

}  // namespace velmora::pptx::model

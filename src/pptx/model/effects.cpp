#include "pptx/model/effects.hpp"

namespace velmora::pptx::model {

void json_value_entry_opt_shape_effects(json::Value& object, std::string_view key,
                                        const std::optional<ShapeEffects>& effects) {
    object.set(key, json::to_json_value(effects));
}

std::expected<void, json::Error> measure_json_entry_opt_shape_effects(json::Measurer& measurer, std::string_view key,
                                                                      const std::optional<ShapeEffects>& effects) {
    write_json_entry_opt_shape_effects(measurer, key, effects);
    return measurer.result();
}

bool read_opt_shape_effects_json(json::Reader& reader, std::optional<ShapeEffects>& out) {
    return json::read_value(reader, out);
}

bool read_outer_shadow_json(json::Reader& reader, std::optional<OuterShadow>& out) {
    return json::read_value(reader, out);
}

json::Result<std::optional<ShapeEffects>> read_opt_shape_effects_content(json::Content&& value) {
    return json::from_content<std::optional<ShapeEffects>>(std::move(value));
}

json::Result<std::optional<OuterShadow>> read_opt_outer_shadow_content(json::Content&& value) {
    return json::from_content<std::optional<OuterShadow>>(std::move(value));
}

}  // namespace velmora::pptx::model

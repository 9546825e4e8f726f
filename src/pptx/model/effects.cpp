#include "pptx/model/effects.hpp"

namespace velmora::pptx::model {

bool outer_shadow_eq(const OuterShadow& a, const OuterShadow& b) {
    return a.blurRadius == b.blurRadius && a.distance == b.distance && a.direction == b.direction &&
           a.rotateWithShape == b.rotateWithShape && a.scaleX == b.scaleX && a.scaleY == b.scaleY &&
           opt_color_value_eq(a.color, b.color) && a.alignment == b.alignment;
}

bool shape_effects_eq(const ShapeEffects& a, const ShapeEffects& b) {
    if (a.outerShadow.has_value() != b.outerShadow.has_value()) return false;
    return !a.outerShadow || outer_shadow_eq(*a.outerShadow, *b.outerShadow);
}

bool opt_shape_effects_eq(const std::optional<ShapeEffects>& a, const std::optional<ShapeEffects>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || shape_effects_eq(*a, *b);
}

}  // namespace velmora::pptx::model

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

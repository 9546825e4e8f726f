#pragma once
// The effect list of a shape, picture or text run. The model keeps one effect
// of the DrawingML effect list: the outer shadow.
#include <cstdint>
#include <expected>
#include <string_view>
#include <optional>
#include <string>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct OuterShadow {
    std::optional<ColorValue> color;
    std::int64_t blurRadius = 0;  // EMU
    std::int64_t distance = 0;    // EMU
    std::int64_t direction = 0;   // 60,000ths of a degree
    bool rotateWithShape = true;
    double scaleX = 1.0;          // 1.0 = 100 %
    double scaleY = 1.0;
    std::string alignment = "b";  // DrawingML rectangle alignment
    bool operator==(const OuterShadow&) const = default;
};

struct ShapeEffects {
    std::optional<OuterShadow> outerShadow;
    bool operator==(const ShapeEffects&) const = default;
};

// The shadow alignment that reading supplies and writing leaves out.
inline std::string default_shadow_alignment() { return "b"; }

}  // namespace velmora::pptx::model

// Every shadow member has a default that reading supplies and writing omits;
// a shadow at all its defaults is {}.
template <>
struct velmora::json::record_traits<velmora::pptx::model::OuterShadow> {
    using S = velmora::pptx::model::OuterShadow;
    static constexpr std::string_view name = "OuterShadow";
    static constexpr bool alignment_is_default(const std::string& a) { return a.size() == 1 && a[0] == 'b'; }
    static constexpr auto members = std::tuple{
        json::member("color", &S::color).omit_absent().defaulted(),
        json::member("blurRadius", &S::blurRadius).omit_if_equal<std::int64_t{0}>().defaulted(),
        json::member("distance", &S::distance).omit_if_equal<std::int64_t{0}>().defaulted(),
        json::member("direction", &S::direction).omit_if_equal<std::int64_t{0}>().defaulted(),
        json::member("rotateWithShape", &S::rotateWithShape).omit_if_equal<true>().defaulted(),
        json::member("scaleX", &S::scaleX).omit_if_equal<1.0>().defaulted(),
        json::member("scaleY", &S::scaleY).omit_if_equal<1.0>().defaulted(),
        json::member("alignment", &S::alignment).omit_when(&alignment_is_default).defaulted(),
    };
};

// {} (and []) is an effect list without a shadow.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeEffects> {
    using E = velmora::pptx::model::ShapeEffects;
    static constexpr std::string_view name = "ShapeEffects";
    static constexpr auto members = std::tuple{
        json::member("outerShadow", &E::outerShadow).omit_absent().defaulted(),
    };
};

namespace velmora::pptx::model {

// `key` ("effects", "shapeEffects"): the effect list's object, or null when absent.
template <class Sink>
void write_json_entry_opt_shape_effects(Sink& sink, std::string_view key, const std::optional<ShapeEffects>& effects) {
    sink.key(key);
    json::write_value(sink, effects);
}
template <class Sink>
void snapshot_json_entry_opt_shape_effects(Sink& sink, std::string_view key, const std::optional<ShapeEffects>& effects) {
    write_json_entry_opt_shape_effects(sink, key, effects);
}
void json_value_entry_opt_shape_effects(json::Value& object, std::string_view key,
                                        const std::optional<ShapeEffects>& effects);
std::expected<void, json::Error> measure_json_entry_opt_shape_effects(json::Measurer& measurer, std::string_view key,
                                                                      const std::optional<ShapeEffects>& effects);

// JSON text at the reader's position; null gives absent.
bool read_opt_shape_effects_json(json::Reader& reader, std::optional<ShapeEffects>& out);
bool read_outer_shadow_json(json::Reader& reader, std::optional<OuterShadow>& out);
// Buffered content; null gives absent.
json::Result<std::optional<ShapeEffects>> read_opt_shape_effects_content(json::Content&& value);
json::Result<std::optional<OuterShadow>> read_opt_outer_shadow_content(json::Content&& value);

}  // namespace velmora::pptx::model

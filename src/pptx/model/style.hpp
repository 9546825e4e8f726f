#pragma once
// Shape styles and style references: a shape's (or background's) references
// into the theme's style matrix instead of fills and lines of its own.
#include <cstdint>
#include <expected>
#include <string_view>
#include <optional>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

// index: fill references 0 and 1000 = no fill, 1..999 = fills[index - 1],
// 1001.. = backgroundFills[index - 1001]; line references 0 = no line,
// 1.. = lines[index - 1]. Stored as read; no range is enforced.
struct StyleReference {
    std::uint32_t index = 0;
    std::optional<ColorValue> color;  // replaces "phClr" in the selected entry
    bool operator==(const StyleReference&) const = default;
};

struct ShapeStyle {
    std::optional<ColorValue> fontColor;
    std::optional<StyleReference> fill;
    std::optional<StyleReference> line;
    bool fillDisabled = false;
    bool lineDisabled = false;
    bool operator==(const ShapeStyle&) const = default;
};

}  // namespace velmora::pptx::model

// {"index":2} or {"index":2,"color":{..}}; the array form is exactly [index, color].
template <>
struct velmora::json::record_traits<velmora::pptx::model::StyleReference> {
    using R = velmora::pptx::model::StyleReference;
    static constexpr std::string_view name = "StyleReference";
    static constexpr auto members = std::tuple{
        json::member("index", &R::index),
        json::member("color", &R::color).omit_absent(),
    };
};

// In the array form the font colour and the two flags may be passed over, the
// two references may not (null allowed).
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeStyle> {
    using S = velmora::pptx::model::ShapeStyle;
    static constexpr std::string_view name = "ShapeStyle";
    static constexpr auto members = std::tuple{
        json::member("fontColor", &S::fontColor).omit_absent().defaulted(),
        json::member("fill", &S::fill).omit_absent(),
        json::member("line", &S::line).omit_absent(),
        json::member("fillDisabled", &S::fillDisabled).omit_if_equal<false>().defaulted(),
        json::member("lineDisabled", &S::lineDisabled).omit_if_equal<false>().defaulted(),
    };
};

namespace velmora::pptx::model {

// `key` ("fill", "line", "backgroundReference"): the reference, or null when absent.
template <class Sink>
void write_json_entry_opt_style_ref(Sink& sink, std::string_view key, const std::optional<StyleReference>& reference) {
    sink.key(key);
    json::write_value(sink, reference);
}
// "style": the style object, or null when absent.
template <class Sink>
void write_json_entry_opt_shape_style(Sink& sink, const std::optional<ShapeStyle>& style) {
    sink.key("style");
    json::write_value(sink, style);
}

template <class Sink>
void write_style_reference_snapshot_json(Sink& sink, std::string_view key,
                                         const std::optional<StyleReference>& reference) {
    write_json_entry_opt_style_ref(sink, key, reference);
}

void json_value_entry_style_reference(json::Value& object, std::string_view key,
                                      const std::optional<StyleReference>& reference);
void json_value_entry_opt_shape_style(json::Value& object, const std::optional<ShapeStyle>& style);

std::expected<void, json::Error> measure_json_entry_opt_style_ref(json::Measurer& measurer, std::string_view key,
                                                                  const std::optional<StyleReference>& reference);
std::expected<void, json::Error> measure_json_entry_opt_shape_style(json::Measurer& measurer,
                                                                    const std::optional<ShapeStyle>& style);

// JSON text at the reader's position; null gives absent.
bool read_style_reference_json(json::Reader& reader, std::optional<StyleReference>& out);

// Buffered content.
json::Result<std::optional<ShapeStyle>> read_opt_shape_style_from_content(json::Content&& value);
json::Result<ShapeStyle> read_shape_style_content(json::Content&& value);
json::Result<std::optional<StyleReference>> read_style_reference_content(json::Content&& value);

}  // namespace velmora::pptx::model

#pragma once
// Fills: how an area is painted. The fill kind is a text ("none", "solid",
// "gradient", "picture", "group", "theme"); a solid fill carries a colour and a
// gradient fill a GradientFill. A picture fill's picture is held by the record
// that holds the fill, not here.
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/color.hpp"

namespace velmora::pptx::model {

struct GradientStop {
    double position = 0.0;  // thousandths of a percent: 0 start, 100000 end
    ColorValue color;
    bool operator==(const GradientStop&) const = default;
};

struct GradientFill {
    std::string type;              // "linear", "radial", "rectangular", "path"
    std::optional<double> angle;   // degrees, linear gradients
    std::vector<GradientStop> stops;
    bool operator==(const GradientFill&) const = default;
};

struct ShapeFill {
    std::string type;
    std::optional<ColorValue> color;
    std::optional<GradientFill> gradient;
    bool operator==(const ShapeFill&) const = default;
};

// A fill that holds nothing but its kind ({"type":"none"} for "none").
ShapeFill shape_fill_of_type(std::string_view type);

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::GradientStop> {
    using S = velmora::pptx::model::GradientStop;
    static constexpr std::string_view name = "GradientStop";
    static constexpr auto members = std::tuple{
        json::member("position", &S::position),
        json::member("color", &S::color),
    };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::GradientFill> {
    using G = velmora::pptx::model::GradientFill;
    static constexpr std::string_view name = "GradientFill";
    static constexpr auto members = std::tuple{
        json::member("type", &G::type),
        json::member("angle", &G::angle).omit_absent(),
        json::member("stops", &G::stops),
    };
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeFill> {
    using F = velmora::pptx::model::ShapeFill;
    static constexpr std::string_view name = "ShapeFill";
    static constexpr auto members = std::tuple{
        json::member("type", &F::type),
        json::member("color", &F::color).omit_absent(),
        json::member("gradient", &F::gradient).omit_absent(),
    };
};

namespace velmora::pptx::model {

// ---- Writers (package text = snapshot text, value builder, measurer) ----
template <class Sink>
void write_shape_fill_json(Sink& sink, const ShapeFill& fill) {
    json::write_value(sink, fill);
}
void write_shape_fill_json(const ShapeFill& fill, std::string& out);

// `key`: the fill object, or null when absent.
template <class Sink>
void write_json_entry_opt_fill(Sink& sink, std::string_view key, const std::optional<ShapeFill>& fill) {
    sink.key(key);
    json::write_value(sink, fill);
}
// "gradient": the gradient object, or null when absent.
template <class Sink>
void write_json_entry_gradient(Sink& sink, const std::optional<GradientFill>& gradient) {
    sink.key("gradient");
    json::write_value(sink, gradient);
}
template <class Sink>
void write_gradient_stop_json(Sink& sink, const GradientStop& stop) {
    json::write_value(sink, stop);
}
// A list of optional fills (a theme's "fills", "backgroundFills"): absent entries as null.
template <class Sink>
void write_optional_fill_list_json(Sink& sink, std::string_view key, const std::vector<std::optional<ShapeFill>>& fills) {
    sink.key(key);
    json::write_value(sink, fills);
}

// Snapshot entries (byte for byte the package text).
template <class Sink>
void write_fill_snapshot_json(Sink& sink, std::string_view key, const std::optional<ShapeFill>& fill) {
    write_json_entry_opt_fill(sink, key, fill);
}
template <class Sink>
void write_gradient_snapshot_json(Sink& sink, const std::optional<GradientFill>& gradient) {
    write_json_entry_gradient(sink, gradient);
}
template <class Sink>
void write_gradient_stop_snapshot_json(Sink& sink, const GradientStop& stop) {
    json::write_value(sink, stop);
}

void json_value_entry_opt_fill(json::Value& object, std::string_view key, const std::optional<ShapeFill>& fill);
json::Value gradient_fill_to_json_value(const GradientFill& gradient);

// ---- Measurers ----
std::expected<void, json::Error> measure_shape_fill_json(const ShapeFill& fill, json::Budget& budget);
std::expected<void, json::Error> measure_gradient_stop_json(const GradientStop& stop, json::Budget& budget);
// The member "fill" (or `key`) with the fill object or null.
std::expected<void, json::Error> measure_json_entry_opt_fill(json::Measurer& measurer, std::string_view key,
                                                             const std::optional<ShapeFill>& fill);
std::expected<void, json::Error> measure_gradient_fill_entry(json::Measurer& measurer,
                                                             const std::optional<GradientFill>& gradient);

// ---- Readers of JSON text at the reader's position (package and deck texts alike) ----
bool read_shape_fill_json(json::Reader& reader, std::optional<ShapeFill>& out);  // null: absent
bool read_gradient_fill_json(json::Reader& reader, std::optional<GradientFill>& out);
bool read_gradient_stop_list_json(json::Reader& reader, std::vector<GradientStop>& out);
inline bool read_gradient_fill_deck_json(json::Reader& reader, std::optional<GradientFill>& out) {
    return read_gradient_fill_json(reader, out);
}
inline bool read_gradient_stop_list_deck_json(json::Reader& reader, std::vector<GradientStop>& out) {
    return read_gradient_stop_list_json(reader, out);
}
bool read_json_opt_fill_list(json::Reader& reader, std::vector<std::optional<ShapeFill>>& out);

// A shape record's whole "fillJson" text: one fill (null refused), then only
// white space. Errors carry " at line {} column {}".
json::Result<ShapeFill> parse_shape_fill_json(std::string_view text);

// ---- Readers of buffered content (owning and borrowing alike) ----
json::Result<std::optional<ShapeFill>> read_opt_shape_fill_from_content(json::Content&& value);
json::Result<ShapeFill> read_shape_fill_content(json::Content&& value);
json::Result<ShapeFill> read_shape_fill_content_ref(const json::Content& value);
json::Result<std::optional<GradientFill>> read_opt_gradient_fill_content(json::Content&& value);
json::Result<GradientFill> read_gradient_fill_content(json::Content&& value);
json::Result<GradientFill> read_gradient_fill_content_ref(const json::Content& value);
json::Result<std::vector<GradientStop>> read_gradient_stop_list_content(json::Content&& value);
json::Result<std::vector<GradientStop>> read_gradient_stop_list_content_ref(const json::Content& value);

}  // namespace velmora::pptx::model

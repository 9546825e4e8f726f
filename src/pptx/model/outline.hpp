#pragma once
// Line (stroke) settings of a shape, picture, table-cell border, theme line
// style or table-style border, and the decorations at a line's two ends.
// An outline whose members are all absent says explicitly "no line"; an absent
// outline (in the holder's optional) means "no line settings of its own".
#include <optional>
#include <string>

#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"

namespace velmora::pptx::model {

struct LineEnd {
    std::string type;                   // DrawingML line-end type; "none" draws nothing
    std::optional<std::string> width;   // "sm", "med", "lg"
    std::optional<std::string> length;  // "sm", "med", "lg"
    bool operator==(const LineEnd&) const = default;
};

struct ShapeOutline {
    std::optional<double> width;  // EMU, 12,700 per point
    std::optional<ColorValue> color;
    std::optional<GradientFill> gradient;
    std::optional<std::string> style;  // preset dash; absent or "solid" = undashed
    std::optional<std::string> cap;
    std::optional<std::string> join;   // "round", "bevel", "miter"
    std::optional<LineEnd> headEnd;
    std::optional<LineEnd> tailEnd;
    bool operator==(const ShapeOutline&) const = default;
};

}  // namespace velmora::pptx::model

// A line end always carries its three members; an absent width or length is null.
template <>
struct velmora::json::record_traits<velmora::pptx::model::LineEnd> {
    using L = velmora::pptx::model::LineEnd;
    static constexpr std::string_view name = "LineEnd";
    static constexpr auto members = std::tuple{
        json::member("type", &L::type),
        json::member("width", &L::width),
        json::member("length", &L::length),
    };
};

// Absent members are left out; in the array form only the gradient may be
// passed over when the array ends before it.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeOutline> {
    using O = velmora::pptx::model::ShapeOutline;
    static constexpr std::string_view name = "ShapeOutline";
    static constexpr auto members = std::tuple{
        json::member("width", &O::width).omit_absent(),
        json::member("color", &O::color).omit_absent(),
        json::member("gradient", &O::gradient).omit_absent().defaulted(),
        json::member("style", &O::style).omit_absent(),
        json::member("cap", &O::cap).omit_absent(),
        json::member("join", &O::join).omit_absent(),
        json::member("headEnd", &O::headEnd).omit_absent(),
        json::member("tailEnd", &O::tailEnd).omit_absent(),
    };
};

namespace velmora::pptx::model {

// ---- Writers (package text = snapshot text, value builder, measurer) ----
template <class Sink>
void write_shape_outline_json(Sink& sink, const ShapeOutline& outline) {
    json::write_value(sink, outline);
}
void write_shape_outline_json(const ShapeOutline& outline, std::string& out);

// `key` ("outline", a cell border): the outline object, or null when absent.
template <class Sink>
void write_json_entry_opt_outline(Sink& sink, std::string_view key, const std::optional<ShapeOutline>& outline) {
    sink.key(key);
    json::write_value(sink, outline);
}
// `key` ("headEnd", "tailEnd"): the line-end object, or null when absent.
template <class Sink>
void write_json_entry_line_end(Sink& sink, std::string_view key, const std::optional<LineEnd>& end) {
    sink.key(key);
    json::write_value(sink, end);
}

// Snapshot entries (byte for byte the package text).
template <class Sink>
void write_outline_snapshot_json(Sink& sink, std::string_view key, const std::optional<ShapeOutline>& outline) {
    write_json_entry_opt_outline(sink, key, outline);
}
template <class Sink>
void write_line_end_snapshot_json(Sink& sink, std::string_view key, const std::optional<LineEnd>& end) {
    write_json_entry_line_end(sink, key, end);
}

// Value tree: object[key] = outline (null when absent), keys in byte order.
void json_value_entry_opt_outline(json::Value& object, std::string_view key, const std::optional<ShapeOutline>& outline);
void json_value_entry_line_end(json::Value& object, std::string_view key, const std::optional<LineEnd>& end);

// ---- Measurers ----
std::expected<void, json::Error> measure_shape_outline_json(const ShapeOutline& outline, json::Budget& budget);
std::expected<void, json::Error> measure_json_entry_opt_outline(json::Measurer& measurer, std::string_view key,
                                                                const std::optional<ShapeOutline>& outline);
std::expected<void, json::Error> measure_json_entry_line_end(json::Measurer& measurer, std::string_view key,
                                                             const std::optional<LineEnd>& end);

// ---- Readers of JSON text at the reader's position ----
bool read_shape_outline_json(json::Reader& reader, ShapeOutline& out);
// A theme's "lines": a list of optional outlines (null entries keep their place).
bool read_json_opt_outline_list(json::Reader& reader, std::vector<std::optional<ShapeOutline>>& out);
bool read_opt_line_end_json(json::Reader& reader, std::optional<LineEnd>& out);
inline bool read_json_text_opt_line_end(json::Reader& reader, std::optional<LineEnd>& out) {
    return read_opt_line_end_json(reader, out);
}

// A shape record's whole "outlineJson" text: one outline (null refused), then
// only white space. Errors carry " at line {} column {}".
json::Result<ShapeOutline> parse_shape_outline_json(std::string_view text);

// ---- Readers of buffered content (owning and borrowing alike) ----
json::Result<ShapeOutline> read_shape_outline_content(json::Content&& value);
json::Result<std::optional<ShapeOutline>> read_opt_shape_outline_from_content(json::Content&& value);
json::Result<ShapeOutline> read_shape_outline_content_ref(const json::Content& value);
json::Result<LineEnd> read_line_end_content(json::Content&& value);
json::Result<std::optional<LineEnd>> read_opt_line_end_from_content(json::Content&& value);
json::Result<LineEnd> read_line_end_content_ref(const json::Content& value);

}  // namespace velmora::pptx::model

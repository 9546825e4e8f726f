#pragma once
// The colour of the document model, kept the way the deck states it: an
// explicit six-digit value or a theme colour reference, plus the DrawingML
// colour transforms that follow it. Nothing is resolved here; layout turns a
// ColorValue into a concrete colour against the theme.
#include <cmath>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace velmora::pptx::model {

struct ColorValue {
    std::optional<std::string> rgb;         // six hex digits, e.g. "FF0000"
    std::optional<std::string> themeColor;  // scheme colour name ("accent1", "phClr", ...)
    std::optional<std::string> themeTint;   // two upper-case hex digits, 0..255 scale
    std::optional<std::string> themeShade;  // encoded like themeTint
    std::optional<bool> autoColor;          // JSON member "auto" (a C++ keyword)
    std::optional<double> luminanceModulation;   // 1.0 = 100 %
    std::optional<double> luminanceOffset;       // 1.0 = 100 %
    std::optional<double> saturationModulation;  // 1.0 = 100 %
    std::optional<double> alpha;                 // 1.0 opaque, 0.0 transparent

    // Member by member; doubles compare as IEEE values (NaN equals nothing,
    // 0.0 equals -0.0), absent equals only absent.
    bool operator==(const ColorValue&) const = default;
};

}  // namespace velmora::pptx::model

// JSON form: the present members in declaration order ({} when none is); in
// the array form the first five positions must be there (null allowed) and the
// four numbers may be left off the end.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ColorValue> {
    using C = velmora::pptx::model::ColorValue;
    static constexpr std::string_view name = "ColorValue";
    static constexpr auto members = std::tuple{
        json::member("rgb", &C::rgb).omit_absent(),
        json::member("themeColor", &C::themeColor).omit_absent(),
        json::member("themeTint", &C::themeTint).omit_absent(),
        json::member("themeShade", &C::themeShade).omit_absent(),
        json::member("auto", &C::autoColor).omit_absent(),
        json::member("luminanceModulation", &C::luminanceModulation).omit_absent().defaulted(),
        json::member("luminanceOffset", &C::luminanceOffset).omit_absent().defaulted(),
        json::member("saturationModulation", &C::saturationModulation).omit_absent().defaulted(),
        json::member("alpha", &C::alpha).omit_absent().defaulted(),
    };
};

namespace velmora::pptx::model {

// ---- Writers: every sink (package text = snapshot text, value builder,
// measurer) goes through the one description. ----

template <class Sink>
void write_color_value_json(Sink& sink, const ColorValue& color) {
    json::write_value(sink, color);
}
// Appends the colour's compact object to `out`.
void write_color_value_json(const ColorValue& color, std::string& out);

// `key`: the colour object, or null when absent (comma placed by the sink).
template <class Sink>
void write_json_entry_opt_color(Sink& sink, std::string_view key, const std::optional<ColorValue>& color) {
    sink.key(key);
    json::write_value(sink, color);
}
// `key` ("color" of a gradient stop, "value" of a bullet colour): the colour object.
template <class Sink>
void write_json_entry_color(Sink& sink, std::string_view key, const ColorValue& color) {
    sink.key(key);
    json::write_value(sink, color);
}

// The compact snapshot text is byte for byte the package text.
template <class Sink>
void snapshot_json_entry_opt_color(Sink& sink, std::string_view key, const std::optional<ColorValue>& color) {
    write_json_entry_opt_color(sink, key, color);
}
template <class Sink>
void write_paragraph_color_json(Sink& sink, std::string_view key, const ColorValue& color) {
    write_json_entry_color(sink, key, color);
}
template <class Sink>
void write_color_value_snapshot_json(Sink& sink, const ColorValue& color) {
    json::write_value(sink, color);
}

// Value-tree entries: object[key] = colour (null when absent).
void json_value_entry_opt_color(json::Value& object, std::string_view key, const std::optional<ColorValue>& color);
json::Value color_value_to_json_value(const ColorValue& color);
void paragraph_color_to_json_value(json::Value& object, std::string_view key, const ColorValue& color);

// ---- Byte-budget measurers ----
std::expected<void, json::Error> measure_color_value_json(const ColorValue& color, json::Budget& budget);
// The member that write_json_entry_opt_color would write into the object the
// measurer is walking.
std::expected<void, json::Error> measure_json_entry_opt_color(json::Measurer& measurer, std::string_view key,
                                                              const std::optional<ColorValue>& color);

// ---- Readers ----
// JSON text, at the reader's position (package JSON and deck JSON texts read
// alike). On failure the reader holds the error.
bool read_color_value_struct(json::Reader& reader, ColorValue& out);
bool read_opt_color_value_json(json::Reader& reader, std::optional<ColorValue>& out);
inline bool read_color_value_deck_json(json::Reader& reader, ColorValue& out) {
    return read_color_value_struct(reader, out);
}
inline bool read_opt_color_value_deck_json(json::Reader& reader, std::optional<ColorValue>& out) {
    return read_opt_color_value_json(reader, out);
}

// Buffered content (a value parsed before its record was known). The owning
// and borrowing readers behave alike; errors carry no position.
json::Result<ColorValue> read_color_value_content(json::Content&& value);
json::Result<ColorValue> read_color_value_content_ref(const json::Content& value);
json::Result<std::optional<ColorValue>> read_opt_color_value_from_content(json::Content&& value);

// Texts from buffered content: "invalid type: {}, expected a string" otherwise.
json::Result<std::string> read_string_from_content(json::Content&& value);
json::Result<std::string> read_string_from_content_ref(const json::Content& value);
json::Result<std::optional<std::string>> read_opt_string_from_content_ref(const json::Content& value);

// True when every number a record carries is finite. Non-finite numbers are
// written as null and would not read back, so edit paths refuse them before
// they are stored. Works for every described record of this model.
namespace detail {
struct FiniteCheck {
    bool finite = true;
    void begin_object() {}
    void end_object() {}
    void begin_array() {}
    void end_array() {}
    void key(std::string_view) {}
    void plain_key(std::string_view) {}
    void null() {}
    void boolean(bool) {}
    void unsigned_integer(std::uint64_t) {}
    void signed_integer(std::int64_t) {}
    void number(double v) {
        if (!std::isfinite(v)) finite = false;
    }
    void string(std::string_view) {}
    void raw_number(std::string_view) {}
    void raw_value(std::string_view) {}
};
}  // namespace detail

template <class T>
bool all_numbers_finite(const T& record) {
    detail::FiniteCheck check;
    json::write_value(check, record);
    return check.finite;
}

}  // namespace velmora::pptx::model

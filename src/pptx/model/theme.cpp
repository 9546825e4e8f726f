#include "pptx/model/theme.hpp"

namespace velmora::pptx::model {

bool theme_format_scheme_eq(const ThemeFormatScheme& a, const ThemeFormatScheme& b) {
    auto fills_eq = [](const std::vector<std::optional<ShapeFill>>& x, const std::vector<std::optional<ShapeFill>>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!opt_shape_fill_eq(x[i], y[i])) return false;
        return true;
    };
    if (!fills_eq(a.fills, b.fills) || !fills_eq(a.backgroundFills, b.backgroundFills)) return false;
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (!opt_shape_outline_eq(a.lines[i], b.lines[i])) return false;
    return true;
}

bool theme_part_eq(const ThemePart& a, const ThemePart& b) {
    return a.partPath == b.partPath && a.theme == b.theme && theme_format_scheme_eq(a.formatScheme, b.formatScheme) &&
           a.backgroundPictures == b.backgroundPictures;
}

}  // namespace velmora::pptx::model

namespace velmora::pptx::model {

void write_theme_part_json(const ThemePart& part, std::string& out) { json::write_json(out, part); }

bool read_theme_part_json(json::Reader& reader, std::vector<ThemePart>& out) { return json::read_value(reader, out); }
bool read_theme_json(json::Reader& reader, Theme& out) { return json::read_value(reader, out); }
bool read_theme_color_scheme_json(json::Reader& reader, ThemeColorScheme& out) { return json::read_value(reader, out); }
bool read_theme_font_scheme_json(json::Reader& reader, ThemeFontScheme& out) { return json::read_value(reader, out); }
bool read_theme_font_json(json::Reader& reader, ThemeFont& out) { return json::read_value(reader, out); }
bool read_theme_format_scheme_json(json::Reader& reader, ThemeFormatScheme& out) {
    return json::read_value(reader, out);
}
bool read_json_opt_picture_fill_list(json::Reader& reader, std::vector<std::optional<PictureFill>>& out) {
    return json::read_value(reader, out);
}

}  // namespace velmora::pptx::model

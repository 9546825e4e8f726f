#include "pptx/model/theme.hpp"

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

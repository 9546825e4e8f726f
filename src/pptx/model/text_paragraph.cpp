#include "pptx/model/text_paragraph.hpp"

namespace velmora::pptx::model {

void write_text_paragraph_json(const TextParagraph& paragraph, std::string& out) { json::write_json(out, paragraph); }

void write_text_paragraph_snapshot_json(const TextParagraph& paragraph, std::string& out) {
    json::write_snapshot_json(out, paragraph);
}

std::expected<void, json::Error> measure_text_paragraph_json(const TextParagraph& paragraph, json::Budget& budget) {
    return json::measure_json(budget, paragraph);
}

void json_value_entry_paragraphs(json::Value& object, const std::vector<TextParagraph>& paragraphs) {
    object.set("paragraphs", json::to_json_value(paragraphs));
}

json::Result<std::vector<TextParagraph>> read_text_paragraphs_content(json::Content&& value) {
    return json::from_content<std::vector<TextParagraph>>(std::move(value));
}

json::Result<std::vector<TextParagraph>> read_text_paragraphs_content_ref(const json::Content& value) {
    return json::from_content<std::vector<TextParagraph>>(value);
}

bool read_text_style_set_json(json::Reader& reader, TextStyleSet& out) { return json::read_value(reader, out); }

}  // namespace velmora::pptx::model

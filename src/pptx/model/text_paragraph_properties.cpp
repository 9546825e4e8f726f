#include "pptx/model/text_paragraph_properties.hpp"

namespace velmora::pptx::model {

void write_paragraph_properties_json(const ParagraphProperties& properties, std::string& out) {
    json::write_json(out, properties);
}

void write_paragraph_properties_snapshot_json(const ParagraphProperties& properties, std::string& out) {
    json::write_snapshot_json(out, properties);
}

json::Value paragraph_properties_to_json_value(const ParagraphProperties& properties) {
    return json::to_json_value(properties);
}

std::expected<void, json::Error> measure_paragraph_properties_json(const ParagraphProperties& properties,
                                                                   json::Budget& budget) {
    return json::measure_json(budget, properties);
}

bool read_paragraph_properties_json(json::Reader& reader, ParagraphProperties& out) {
    return json::read_value(reader, out);
}

bool read_paragraph_properties_list_json(json::Reader& reader, ParagraphPropertiesList& out) {
    return json::read_value(reader, out);
}

bool read_optional_paragraph_properties_json(json::Reader& reader, std::optional<ParagraphProperties>& out) {
    return json::read_value(reader, out);
}

json::Result<ParagraphProperties> read_paragraph_properties_buffered(json::Content&& value) {
    return json::from_content<ParagraphProperties>(std::move(value));
}

json::Result<ParagraphProperties> read_paragraph_properties_buffered_ref(const json::Content& value) {
    return json::from_content<ParagraphProperties>(value);
}

json::Result<ParagraphPropertiesList> read_paragraph_properties_list_content(json::Content&& value) {
    return json::from_content<ParagraphPropertiesList>(std::move(value));
}

json::Result<ParagraphPropertiesList> read_paragraph_properties_list_content_ref(const json::Content& value) {
    return json::from_content<ParagraphPropertiesList>(value);
}

json::Result<std::optional<ParagraphProperties>> read_optional_paragraph_properties_content(json::Content&& value) {
    return json::from_content<std::optional<ParagraphProperties>>(std::move(value));
}

json::Result<std::optional<ParagraphProperties>> read_optional_paragraph_properties_content_ref(
    const json::Content& value) {
    return json::from_content<std::optional<ParagraphProperties>>(value);
}

}  // namespace velmora::pptx::model

#include "pptx/model/text_paragraph_properties.hpp"

namespace velmora::pptx::model {

namespace {

template <class T>
json::Result<T> read_as(const json::Content& value, ContentReading way) {
    ContentReadingScope scope(way);
    return json::from_content<T>(value);
}

}  // namespace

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

json::Result<ParagraphProperties> read_paragraph_properties_buffered(const json::Content& value) {
    return read_as<ParagraphProperties>(value, ContentReading::owned);
}

json::Result<ParagraphProperties> read_paragraph_properties_buffered_ref(const json::Content& value) {
    return read_as<ParagraphProperties>(value, ContentReading::borrowed);
}

json::Result<ParagraphPropertiesList> read_paragraph_properties_list_content(const json::Content& value) {
    return read_as<ParagraphPropertiesList>(value, ContentReading::owned);
}

json::Result<ParagraphPropertiesList> read_paragraph_properties_list_content_ref(const json::Content& value) {
    return read_as<ParagraphPropertiesList>(value, ContentReading::borrowed);
}

json::Result<std::optional<ParagraphProperties>> read_optional_paragraph_properties_content(const json::Content& value) {
    return read_as<std::optional<ParagraphProperties>>(value, ContentReading::owned);
}

json::Result<std::optional<ParagraphProperties>> read_optional_paragraph_properties_content_ref(
    const json::Content& value) {
    return read_as<std::optional<ParagraphProperties>>(value, ContentReading::borrowed);
}

}  // namespace velmora::pptx::model

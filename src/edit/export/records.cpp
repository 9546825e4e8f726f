#include "edit/export/records.hpp"

VELMORA_EXPORT_JSON_ENTRY_POINTS(template);

namespace velmora::edit::structured {

std::string SchemaVersionCodec::unsupported(std::uint64_t version) {
  return "structured content schema version " + std::to_string(version) + " is not supported; expected " +
         std::to_string(kSchemaVersion);
}

json::Result<PptxStructuredContent> deserialize_structured_content(std::string_view text) {
  return json::parse_json<PptxStructuredContent>(text);
}

}  // namespace velmora::edit::structured

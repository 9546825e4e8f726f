#include "edit/export/records.hpp"

VELMORA_EXPORT_JSON_ENTRY_POINTS(template);

namespace velmora::edit::structured {

std::string SchemaVersionCodec::unsupported(std::uint64_t version) {
  return "structured content schema version " + std::to_string(version) + " is not supported; expected " +
         std::to_string(kSchemaVersion);
}

json::Result<PptxStructuredContent> deserialize_structured_content(std::string_view text) {
  // The content's nesting limit covers the values of members it does not
  // know as well: they nest no deeper than those it reads.
  json::Reader r(text);
  r.count_skipped_levels();
  return json::parse_whole<PptxStructuredContent>(r);
}

}  // namespace velmora::edit::structured

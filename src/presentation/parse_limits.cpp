#include "presentation/parse_limits.hpp"

#include <utility>

#include "json/quote.hpp"

namespace velmora::presentation {

Result<void> set_parse_limit(ParseLimits& limits, std::string_view name, std::uint64_t value) {
  using L = ParseLimits;
  static constexpr std::pair<std::string_view, std::uint64_t L::*> fields[] = {
      {"max_xml_bytes", &L::max_xml_bytes},
      {"max_xml_events", &L::max_xml_events},
      {"max_xml_text_bytes", &L::max_xml_text_bytes},
      {"max_xml_depth", &L::max_xml_depth},
      {"max_attributes_per_element", &L::max_attributes_per_element},
      {"max_attribute_bytes", &L::max_attribute_bytes},
      {"max_relationships", &L::max_relationships},
      {"max_shapes", &L::max_shapes},
      {"max_paragraphs", &L::max_paragraphs},
      {"max_runs", &L::max_runs},
      {"max_comments", &L::max_comments},
  };
  for (const auto& [field_name, member] : fields) {
    if (field_name == name) {
      limits.*member = value;
      return {};
    }
  }
  std::string message = "unknown parse limit ";
  json::append_quoted(message, name);
  return std::unexpected(Error{ErrorKind::InvalidValue, std::move(message)});
}

}  // namespace velmora::presentation

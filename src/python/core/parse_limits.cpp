#include "python/core/parse_limits.hpp"

#include "json/quote.hpp"

namespace velmora::python {

std::uint64_t* parse_limit_field(pptx::ParseLimits& limits, std::string_view name) {
  using L = pptx::ParseLimits;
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
    if (field_name == name) return &(limits.*member);
  }
  return nullptr;
}

std::string unknown_parse_limit_message(std::string_view name) {
  std::string message = "unknown parse limit ";
  json::append_quoted(message, name);
  return message;
}

}  // namespace velmora::python

#include "pptx/model/part_name.hpp"

namespace velmora::pptx::model {

bool is_safe_part_name(std::string_view name) {
  if (name.empty()) return false;
  std::size_t segment_start = 0;
  bool first_segment = true;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string_view segment = name.substr(segment_start, i - segment_start);
      if (segment.empty() || segment == "." || segment == "..") return false;
      if (first_segment && segment.find(':') != std::string_view::npos) return false;
      first_segment = false;
      segment_start = i + 1;
      continue;
    }
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace velmora::pptx::model

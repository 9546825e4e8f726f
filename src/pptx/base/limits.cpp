#include "pptx/base/limits.hpp"

namespace velmora::pptx {

namespace {
CountResult count(std::uint64_t& counter, std::uint64_t cap, std::string_view part, std::string_view limit) {
  if (count_item(counter, cap)) return {};
  return std::unexpected(resource_limit_error(part, limit));
}
}  // namespace

CountResult count_relationship(ParseBudget& b, std::string_view part) {
  return count(b.relationships, b.limits.max_relationships, part, "relationships");
}
CountResult count_shape(ParseBudget& b, std::string_view part) {
  return count(b.shapes, b.limits.max_shapes, part, "shapes");
}
CountResult count_paragraph(ParseBudget& b, std::string_view part) {
  return count(b.paragraphs, b.limits.max_paragraphs, part, "paragraphs");
}
CountResult count_run(ParseBudget& b, std::string_view part) { return count(b.runs, b.limits.max_runs, part, "runs"); }
CountResult count_comment(ParseBudget& b, std::string_view part) {
  return count(b.comments, b.limits.max_comments, part, "comments");
}

}  // namespace velmora::pptx

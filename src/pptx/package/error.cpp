#include "pptx/package/error.hpp"

#include "pptx/package/limits.hpp"

namespace velmora::pptx::package {

PackageError PackageError::container(std::string message) {
  return {PackageErrorKind::Container, {}, std::move(message), 0};
}
PackageError PackageError::missing_part(std::string part) {
  return {PackageErrorKind::MissingPart, std::move(part), {}, 0};
}
PackageError PackageError::malformed_xml(std::string part, std::string message, std::uint64_t byte) {
  return {PackageErrorKind::MalformedXml, std::move(part), std::move(message), byte};
}
PackageError PackageError::unsafe_xml(std::string part, std::string_view reason) {
  return {PackageErrorKind::UnsafeXml, std::move(part), std::string(reason), 0};
}
PackageError PackageError::invalid_relationship_target(std::string source, std::string target) {
  return {PackageErrorKind::InvalidRelationshipTarget, std::move(source), std::move(target), 0};
}
PackageError PackageError::write_failed(std::string part, std::string message) {
  return {PackageErrorKind::WriteFailed, std::move(part), std::move(message), 0};
}

PackageError resource_limit_error(std::string_view part, std::string_view limit) {
  return {PackageErrorKind::ResourceLimit, std::string(part), std::string(limit), 0};
}

std::string PackageError::display() const {
  switch (kind) {
    case PackageErrorKind::Container:
      return "PPTX container error: " + message;
    case PackageErrorKind::MissingPart:
      return "missing required PPTX part " + part;
    case PackageErrorKind::MalformedXml:
      return "malformed XML in " + part + " at byte " + std::to_string(byte) + ": " + message;
    case PackageErrorKind::UnsafeXml:
      return "unsafe XML in " + part + ": " + message;
    case PackageErrorKind::ResourceLimit:
      return "PPTX resource limit " + message + " exceeded in " + part;
    case PackageErrorKind::InvalidRelationshipTarget:
      return "invalid relationship target " + message + " from " + part;
    case PackageErrorKind::WriteFailed:
      return "could not write " + part + ": " + message;
  }
  return message;
}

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

}  // namespace velmora::pptx::package

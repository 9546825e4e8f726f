#include "pptx/base/error.hpp"

namespace velmora::pptx {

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

}  // namespace velmora::pptx

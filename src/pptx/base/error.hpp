#pragma once
// Errors of package reading and writing, shared by every layer of src/pptx:
// the XML parser, the content readers and the package loader.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::pptx {

enum class PackageErrorKind {
  Container,
  MissingPart,
  MalformedXml,
  UnsafeXml,
  ResourceLimit,
  InvalidRelationshipTarget,
  WriteFailed,
};

// One failure of package reading or writing. Which fields are used depends on
// the kind (see `display`):
//   Container                  message
//   MissingPart                part
//   MalformedXml               part, message, byte
//   UnsafeXml                  part, message (the reason)
//   ResourceLimit              part, message (the limit name)
//   InvalidRelationshipTarget  part (the source), message (the target)
//   WriteFailed                part, message
struct PackageError {
  PackageErrorKind kind = PackageErrorKind::Container;
  std::string part;
  std::string message;
  std::uint64_t byte = 0;

  static PackageError container(std::string message);
  static PackageError missing_part(std::string part);
  static PackageError malformed_xml(std::string part, std::string message, std::uint64_t byte);
  static PackageError unsafe_xml(std::string part, std::string_view reason);
  static PackageError invalid_relationship_target(std::string source, std::string target);
  static PackageError write_failed(std::string part, std::string message);

  // The limit name of a ResourceLimit error, the reason of an UnsafeXml one.
  const std::string& limit() const { return message; }
  const std::string& reason() const { return message; }
  // Source and target of an InvalidRelationshipTarget error.
  const std::string& source() const { return part; }
  const std::string& target() const { return message; }

  std::string display() const;

  bool operator==(const PackageError&) const = default;
};

inline constexpr std::string_view kReasonDtd = "DTD/entity declarations are forbidden";
inline constexpr std::string_view kReasonEntity = "non-predefined or illegal entity reference";

// The ResourceLimit error for `limit` (one of the limit names) in `part`.
PackageError resource_limit_error(std::string_view part, std::string_view limit);

}  // namespace velmora::pptx

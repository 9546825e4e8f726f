#pragma once
// The working state shared by every writer of one save: the source package as
// it was opened, the new bytes staged for the parts that change or are added,
// the prefixes under which new elements are named, and the form of every part
// the writers serialise.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "opc/package_part.hpp"
#include "opc/zip_reader.hpp"
#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/model/package.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// Namespaces the writers name elements and relationships in.
inline constexpr std::string_view kDrawingMlNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kPresentationMlNamespace =
    "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::string_view kOfficeRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// What the writers read of the opened package; never modified. The three
// members borrow from the caller, which keeps them alive for the save.
struct SourcePackage {
  const model::PptxPackage* package = nullptr;
  // Every archive entry, archive order; a part with a location holds no
  // content and is read from `archive` when needed (opc::read_part).
  const std::vector<opc::PackagePart>* parts = nullptr;
  std::span<const std::uint8_t> archive;  // the source archive bytes
};

// The source package of a loaded package (its kept parts and archive bytes;
// no parts and no archive for a package without source data).
SourcePackage source_package_of(const model::PptxPackage& package);

// The new bytes of the parts that change (`rewrites`, by name) and of the
// parts that did not exist in the source archive (`added`, in the order each
// name was first staged).
class PartStaging {
 public:
  explicit PartStaging(const SourcePackage& source);

  const SourcePackage& source() const { return source_; }
  // The source archive's part of exactly that name, or null.
  const opc::PackagePart* source_part(std::string_view name) const;
  bool is_source_part(std::string_view name) const { return source_part(name) != nullptr; }

  // Whether an entry of the source archive or a part staged so far holds the
  // name, compared as the archive compares entry names (part_name_key).
  bool holds_name(std::string_view name) const;

  const std::unordered_map<std::string, std::vector<std::uint8_t>>& rewrites() const { return rewrites_; }
  const std::vector<opc::PackagePart>& added() const { return added_; }

  // Forgets whatever was staged for the name (a rewrite or an added part).
  void discard(std::string_view name);

 private:
  friend void put_part(PartStaging& staging, std::string_view name, std::vector<std::uint8_t> bytes);

  SourcePackage source_;
  std::unordered_map<std::string_view, const opc::PackagePart*> source_index_;
  std::unordered_set<std::string> source_keys_;
  std::unordered_map<std::string, std::vector<std::uint8_t>> rewrites_;
  std::vector<opc::PackagePart> added_;
};

// A part name as the archive compares entry names: letter case folded and
// slash forms made one, so that "ppt/slides/Slide4.xml" and
// "ppt/slides/slide4.xml" cannot both be entries. A name the archive would
// refuse stands for itself.
std::string part_name_key(std::string_view name);

// The name of a new part: `name_of(n)` for the first n from `first` on such
// that neither that name nor the name of its relationships part is held by
// the staging (holds_name) or is among the `reserved` keys (part_name_key
// forms, such as targets that relationships name without an entry).
struct NewPartName {
  std::string name;
  std::uint64_t number = 0;
};
NewPartName new_part_name(const PartStaging& staging, std::uint64_t first,
                          const std::function<std::string(std::uint64_t)>& name_of,
                          const std::unordered_set<std::string>& reserved = {});

// Stages the new bytes of a part: a rewrite when the source archive has the
// part, else an added part (replaced in place when already added).
void put_part(PartStaging& staging, std::string_view name, std::vector<std::uint8_t> bytes);
void put_part(PartStaging& staging, std::string_view name, std::string_view bytes);
// Serialises the element as a whole part and stages it.
void put_xml_part(PartStaging& staging, std::string_view name, const xml::XmlElement& root);

// The bytes the part will have if nothing else changes: its rewrite, else its
// added bytes, else its source bytes, else nothing (also for a source part
// whose entry can no longer be read). A copy.
std::optional<std::vector<std::uint8_t>> read_current_part_bytes(const PartStaging& staging, std::string_view name);

// Parses the current bytes of a part under the pass's budget; nothing when
// the part does not exist.
std::expected<std::optional<xml::XmlElement>, PackageError> parse_current_part(const PartStaging& staging,
                                                                               std::string_view name,
                                                                               ParseBudget& budget);

// A whole part: the XML declaration, CR LF, then the root element.
std::vector<std::uint8_t> serialize_part(const xml::XmlElement& root);

// The relationships part of a part path: "dir/_rels/name.rels", or
// "_rels/name.rels" for a part at the package root.
std::string relationships_part_path(std::string_view part_path);

// The prefixes (possibly empty) under which the part being written binds the
// DrawingML main, PresentationML main and officeDocument relationships
// namespaces. A qualified name is prefix, colon and local name, or the bare
// local name for an empty prefix.
struct NamespacePrefixes {
  std::string drawingml;
  std::string presentationml;
  std::string relationships;

  bool operator==(const NamespacePrefixes&) const = default;
};

// `prefix:local`, or `local` for an empty prefix.
std::string qualified_name(std::string_view prefix, std::string_view local);

// The prefix the root binds to the namespace: the first attribute in name
// order whose value is the URI and whose name is "xmlns" (empty prefix) or
// starts with "xmlns:". When the root binds it nowhere, a declaration is
// added under `preferred`, or, when the root already declares `preferred`
// for another namespace, under the first undeclared name `preferred` + 1, 2,
// ... so that no existing binding changes meaning.
std::string ensure_namespace_prefix(xml::XmlElement& root, std::string_view uri, std::string_view preferred);

// The three prefixes of a part's root, declaring what is missing.
NamespacePrefixes ensure_standard_prefixes(xml::XmlElement& root);

// "could not write {part}: {message}".
PackageError write_failed_error(std::string_view part, std::string_view message);

}  // namespace velmora::pptx::writer

#pragma once
// The limited XML parser: one pass over a part's bytes into an element tree,
// under the parse limits. It refuses document type declarations, entity
// references other than the five predefined ones, character references to
// characters XML forbids, and anything but a single root element.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/xml/document.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::xml {

// Parses one XML part. Text is kept exactly as delivered (white space between
// elements included, line ends not normalised, neighbouring text pieces
// separate); attribute values are normalised as XML prescribes. Counts the
// part's bytes, its events and its text bytes in `budget`. Errors carry a
// copy of `part`.
std::expected<XmlElement, PackageError> parse_xml_part(std::string_view bytes, std::string_view part,
                                                       ParseBudget& budget);

inline std::expected<XmlElement, PackageError> parse_xml_part(std::span<const std::uint8_t> bytes,
                                                              std::string_view part, ParseBudget& budget) {
  return parse_xml_part(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part, budget);
}

// The tree of one part, read only, held in the arena chunks it was parsed
// into and in nothing else: it goes with them at once, without a walk over
// its nodes.
class XmlPart {
 public:
  XmlPart(XmlElement root, XmlArena::Chunks chunks) noexcept : chunks_(std::move(chunks)) {
    new (&root_) XmlElement(std::move(root));
  }
  XmlPart(XmlPart&& other) noexcept : chunks_(std::move(other.chunks_)) {
    new (&root_) XmlElement(std::move(other.root_));
  }
  XmlPart& operator=(XmlPart&&) = delete;
  // The root is not destroyed: every block below it lies in the chunks.
  ~XmlPart() {}

  const XmlElement& root() const { return root_; }

 private:
  union {
    XmlElement root_;
  };
  XmlArena::Chunks chunks_;
};

// How much of an element a partial parse keeps: nothing of it, the element
// (its children then asked about one by one), or its whole subtree.
enum class Kept : std::uint8_t { nothing, element, subtree };

// Decides for an element `depth` levels below the root (1 for the root's
// children) whose parent is kept as an element, from its qualified name.
using KeepRule = Kept (*)(std::size_t depth, std::string_view name);

// Parses exactly as parse_xml_part does (the same checks, errors and budget)
// into a read-only tree. With `keep`, the tree leaves out every element the
// rule gives nothing of, with all below it (the root is always kept): for a
// reader that looks at a few branches of a part, the others cost no nodes.
// With `pool`, which must outlive the part, the tree's chunks come from it
// when it has them and go back to it.
std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::string_view bytes, std::string_view part,
                                                              ParseBudget& budget, KeepRule keep = nullptr,
                                                              XmlChunkPool* pool = nullptr);

inline std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::span<const std::uint8_t> bytes,
                                                                     std::string_view part, ParseBudget& budget,
                                                                     KeepRule keep = nullptr,
                                                                     XmlChunkPool* pool = nullptr) {
  return parse_xml_part_read_only(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part,
                                  budget, keep, pool);
}

// A bound on one child list of a read-only tree, for a reader that stops
// at the first of its counted children past the bound, whatever that child
// holds: the list of the element reached from the root through the first
// child of each local name of `path` in turn (the root's own children when
// `path` is empty). Its element children whose local names are among
// `counted` are counted in document order; the one that brings the count
// past `most` is kept bare (its attributes without its content), and
// nothing after it in the list is kept. A long list past the bound then
// costs no nodes, yet is read and checked as ever: the parse fails, counts
// and reports exactly as the full one does.
struct ChildBound {
  std::span<const std::string_view> path;
  std::span<const std::string_view> counted;
  std::uint64_t most = UINT64_MAX;
};

// Parses as parse_xml_part_read_only does, into the tree less the tail of
// the list that `bound` bounds.
std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::string_view bytes, std::string_view part,
                                                              ParseBudget& budget, const ChildBound& bound,
                                                              XmlChunkPool* pool = nullptr);

inline std::expected<XmlPart, PackageError> parse_xml_part_read_only(std::span<const std::uint8_t> bytes,
                                                                     std::string_view part, ParseBudget& budget,
                                                                     const ChildBound& bound,
                                                                     XmlChunkPool* pool = nullptr) {
  return parse_xml_part_read_only(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part,
                                  budget, bound, pool);
}

// Where one element lies in the bytes it was parsed from: `start` at the "<"
// of its start tag, `content_start` just after that tag's ">", `content_end`
// at the "<" of its end tag and `end` just after the end tag's ">". An
// empty-element tag has content_start == content_end == end, just after
// its "/>". The children are the spans of the element's element children, in
// document order, so they pair one to one with the element children of the
// parsed tree (its text nodes skipped).
struct XmlElementSpan {
  std::size_t start = 0;
  std::size_t content_start = 0;
  std::size_t content_end = 0;
  std::size_t end = 0;
  std::vector<XmlElementSpan> children;

  bool is_empty_element() const { return content_start == end; }
};

struct XmlPartWithSpans {
  XmlElement root;
  // The root's span; nothing when the part had to be transcoded to UTF-8
  // (a UTF-16 byte-order mark or another declared encoding), where offsets
  // into the parsed text are not offsets into the part's bytes.
  std::optional<XmlElementSpan> span;
};

// Parses exactly as parse_xml_part does and also records the byte span of
// every element.
std::expected<XmlPartWithSpans, PackageError> parse_xml_part_with_spans(std::string_view bytes, std::string_view part,
                                                                        ParseBudget& budget);

// Receives one element's qualified name and its attributes, sorted by name,
// values normalised; the views last only for the call.
using RootChildVisitor = std::function<void(std::string_view, std::span<const XmlAttributes::View>)>;

// Reads one XML part as parse_xml_part does (the same checks, errors and
// budget) without building its tree, handing `visit` every element child of
// the root, in document order. The visits come while the part is read, so
// what they gather stands only if the part reads without error.
std::expected<void, PackageError> read_root_children(std::string_view bytes, std::string_view part, ParseBudget& budget,
                                                     const RootChildVisitor& visit);

inline std::expected<void, PackageError> read_root_children(std::span<const std::uint8_t> bytes, std::string_view part,
                                                            ParseBudget& budget, const RootChildVisitor& visit) {
  return read_root_children(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part, budget,
                            visit);
}

// Receives one element's qualified name and the number of elements open
// around it (0 for the root); the name's view lasts only for the call.
using ElementVisitor = std::function<void(std::string_view, std::size_t)>;

// Reads one XML part as parse_xml_part does (the same checks, errors and
// budget) without building its tree, handing `visit` every element in
// document order. As with read_root_children, what the visits gather stands
// only if the part reads without error.
std::expected<void, PackageError> read_elements(std::string_view bytes, std::string_view part, ParseBudget& budget,
                                                const ElementVisitor& visit);

inline std::expected<void, PackageError> read_elements(std::span<const std::uint8_t> bytes, std::string_view part,
                                                       ParseBudget& budget, const ElementVisitor& visit) {
  return read_elements(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), part, budget,
                       visit);
}

// Parses one XML document into its flat form (every node in document order,
// namespaces resolved), under the same rules and budget as a part, with at
// most `max_nodes` nodes besides the document node. A prefix that is not
// bound, or more than `max_nodes` nodes, is refused as malformed.
std::expected<XmlDocument, PackageError> parse_xml_document(std::string_view bytes, std::string_view part,
                                                            ParseBudget& budget, std::uint32_t max_nodes);

// Whether every character of the UTF-8 text is Unicode White_Space.
bool is_all_white_space(std::string_view text);

}  // namespace velmora::pptx::xml

#pragma once
// The flat form of a parsed XML document, for readers that need every node
// in document order: elements, character data, comments and processing
// instructions, each with its parent, and attributes in document order with
// their prefixes resolved to namespace URIs. Namespace declarations are
// consumed by the resolution and are not attributes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::pptx::xml {

inline constexpr std::uint32_t kNoNode = UINT32_MAX;
inline constexpr std::uint32_t kNoNamespace = UINT32_MAX;
inline constexpr std::string_view kXmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";

enum class XmlNodeKind : std::uint8_t { document, element, text, comment, instruction };

struct XmlDocumentAttribute {
  std::string local;
  std::uint32_t ns = kNoNamespace;  // index into XmlDocument::namespaces
  std::string value;
};

struct XmlDocumentNode {
  XmlNodeKind kind;
  std::uint32_t parent;  // kNoNode for the document node
  std::uint32_t ns;      // elements: index into XmlDocument::namespaces
  // Elements: the local name; text, comments and instructions: their text.
  std::string name;
  std::uint32_t first_attribute;  // elements: index into XmlDocument::attributes
  std::uint32_t attribute_count;
  std::uint32_t first_child;
  std::uint32_t next_sibling;
};

struct XmlDocument {
  // Node 0 is the document node; the others follow in document order.
  std::vector<XmlDocumentNode> nodes;
  std::vector<XmlDocumentAttribute> attributes;
  std::vector<std::string> namespaces;
  std::uint32_t root_element = kNoNode;
  // The byte length of the parsed text.
  std::size_t text_length = 0;

  const XmlDocumentNode& node(std::uint32_t i) const { return nodes[i]; }
  bool is_element(std::uint32_t i) const { return nodes[i].kind == XmlNodeKind::element; }
  // The namespace URI of an index, empty for kNoNamespace.
  std::string_view uri(std::uint32_t ns) const { return ns == kNoNamespace ? std::string_view() : namespaces[ns]; }
  const XmlDocumentAttribute* attributes_begin(std::uint32_t i) const {
    return attributes.data() + nodes[i].first_attribute;
  }
  const XmlDocumentAttribute* attributes_end(std::uint32_t i) const {
    return attributes.data() + nodes[i].first_attribute + nodes[i].attribute_count;
  }
};

}  // namespace velmora::pptx::xml

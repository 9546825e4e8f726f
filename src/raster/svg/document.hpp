#pragma once
// The parsed SVG document (the XML parser's flat form) and what every SVG
// step asks of it: namespace tests and attribute lookups.
#include <cstdint>
#include <string_view>

#include "pptx/xml/document.hpp"

namespace velmora::raster::svg {

using pptx::xml::kNoNamespace;
using pptx::xml::kNoNode;
using pptx::xml::XmlDocument;
using pptx::xml::XmlDocumentAttribute;
using pptx::xml::XmlNodeKind;

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";
inline constexpr std::string_view kXmlNamespace = pptx::xml::kXmlNamespaceUri;

// At most this many nodes per parse.
inline constexpr std::uint32_t kSvgMaxNodes = 131072;

inline bool has_namespace(std::uint32_t ns) { return ns != kNoNamespace; }
inline bool in_svg_namespace(const XmlDocument& doc, std::uint32_t ns) { return doc.uri(ns) == kSvgNamespace; }
// No namespace, or the SVG namespace.
inline bool plain_or_svg(const XmlDocument& doc, std::uint32_t ns) {
  return ns == kNoNamespace || doc.uri(ns) == kSvgNamespace;
}

// The first attribute of the element with that local name, in any namespace.
inline const XmlDocumentAttribute* first_attribute_named(const XmlDocument& doc, std::uint32_t element,
                                                         std::string_view local) {
  for (auto* a = doc.attributes_begin(element); a != doc.attributes_end(element); ++a)
    if (a->local == local) return a;
  return nullptr;
}

}  // namespace velmora::raster::svg

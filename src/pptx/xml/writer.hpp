#pragma once
// Writing element trees back as XML text, and the choice of the branch of an
// alternate-content element that the readers and the writer both take.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/xml/tree.hpp"

namespace velmora::pptx::xml {

inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The declaration, CR LF, then the element.
std::string to_xml_document(const XmlElement& element);
// The same text as bytes, in a buffer of exactly their number (the tree is
// walked once to count them first).
std::vector<std::uint8_t> to_xml_document_bytes(const XmlElement& element);
std::string to_xml_fragment(const XmlElement& element);
// Appends the element: attributes in name order, no added white space, "/>"
// for an element without children.
void write_xml_element(const XmlElement& element, std::string& out);
// Appends `text` escaped for content (attribute = false) or for a
// double-quoted attribute value (attribute = true).
void escape_xml_text(std::string_view text, bool attribute, std::string& out);

// The position among the element's children (text nodes counted) of the
// first Choice whose required prefixes are all understood, else of the first
// Fallback, else nothing.
std::optional<std::size_t> select_alternate_content(const XmlElement& alternate_content);
// Whether `prefix` is bound, on the Choice or else on the alternate-content
// element, to the PresentationML or DrawingML main namespace.
bool choice_prefix_understood(const XmlElement& choice, const XmlElement& alternate_content, std::string_view prefix);

}  // namespace velmora::pptx::xml

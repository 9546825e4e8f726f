#pragma once
// Parsing small DrawingML snippets and writing elements back as text for the
// slide writer tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "pptx/base/limits.hpp"
#include "pptx/model/color.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/tree.hpp"
#include "pptx/xml/writer.hpp"

namespace velmora::testing {

inline pptx::xml::XmlElement parse_snippet(std::string_view text) {
  static const pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto root = pptx::xml::parse_xml_part(text, "snippet.xml", budget);
  EXPECT_TRUE(root.has_value()) << text;
  return root ? std::move(*root) : pptx::xml::XmlElement("invalid");
}

inline std::string xml_text(const pptx::xml::XmlElement& element) { return pptx::xml::to_xml_fragment(element); }
inline std::string xml_text(const std::optional<pptx::xml::XmlElement>& element) {
  return element ? pptx::xml::to_xml_fragment(*element) : "(none)";
}

// Writes the element out and parses it back: what a reader of the saved part
// gets.
inline std::string reparsed(const pptx::xml::XmlElement& element) {
  return xml_text(parse_snippet(pptx::xml::to_xml_document(element)));
}

// A colour given as six hex digits.
inline pptx::model::ColorValue rgb_color(std::string digits) {
  pptx::model::ColorValue c;
  c.rgb = std::move(digits);
  return c;
}

}  // namespace velmora::testing

#pragma once
// Parsing small DrawingML snippets for the slide content reader tests.
#include <gtest/gtest.h>

#include <string>

#include "pptx/base/limits.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::testing {

inline pptx::xml::XmlElement parse_snippet(const std::string& text) {
  static const pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto root = pptx::xml::parse_xml_part(text, "snippet.xml", budget);
  EXPECT_TRUE(root.has_value()) << text;
  return root ? std::move(*root) : pptx::xml::XmlElement("invalid");
}

}  // namespace velmora::testing

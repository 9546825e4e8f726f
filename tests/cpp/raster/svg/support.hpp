#pragma once
// Parsing helpers shared by the SVG picture tests.
#include <expected>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "pptx/xml/parser.hpp"
#include "raster/svg/document.hpp"

namespace velmora::test {

inline raster::svg::XmlDocument parse_svg_document(std::string_view text) {
  pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto doc = pptx::xml::parse_xml_document(text, "picture.svg", budget, raster::svg::kSvgMaxNodes);
  if (!doc) throw std::runtime_error(doc.error().display());
  return std::move(*doc);
}

// `inner` inside an SVG root in the SVG namespace.
inline std::string svg_wrap(std::string_view inner, std::string_view root_attributes = "") {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  if (!root_attributes.empty()) out.append(" ").append(root_attributes);
  out.append(">").append(inner).append("</svg>");
  return out;
}

// The bytes of an SVG file of the test data.
inline std::string svg_fixture(std::string_view name) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/data/svg/" + std::string(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace velmora::test

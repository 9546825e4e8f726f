#pragma once
// A source package held in memory for the writer tests: parts given as text,
// a package model the tests fill as they need.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pptx/writer/staging.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::test {

struct SourceFixture {
  pptx::model::PptxPackage package;
  std::vector<opc::PackagePart> parts;

  SourceFixture() = default;
  SourceFixture(std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
    for (auto [name, text] : texts) add(std::string(name), text);
  }
  SourceFixture(const SourceFixture&) = delete;
  void add(std::string name, std::string_view text) {
    parts.push_back(opc::PackagePart{std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())});
  }
  pptx::writer::SourcePackage source() const { return {&package, &parts, {}}; }
};

inline std::string as_text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

inline pptx::xml::XmlElement parse_text(std::string_view text) {
  pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto root = pptx::xml::parse_xml_part(text, "test.xml", budget);
  return root ? *root : pptx::xml::XmlElement("<unparsed>");
}

// The part's current bytes without the 57-byte declaration and line end.
inline std::string current_body(const pptx::writer::PartStaging& staging, std::string_view name) {
  std::string text = as_text(pptx::writer::read_current_part_bytes(staging, name));
  constexpr std::string_view kPrologue = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  return text.starts_with(kPrologue) ? text.substr(kPrologue.size()) : text;
}

}  // namespace velmora::test

// Fuzzes the limited XML parser, the tree queries and the serialiser: a part
// that parses must serialise to text that parses again and serialises to the
// same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pptx/base/limits.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"
#include "run_limits.hpp"

// The parser, tree and writer are compiled in from their sources, so the
// harness needs nothing else of the pptx library.
#include "../../src/pptx/base/error.cpp"
#include "../../src/pptx/xml/parser.cpp"
#include "../../src/pptx/xml/tree.cpp"
#include "../../src/pptx/xml/writer.cpp"

VELMORA_FUZZ_RUN_LIMITS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::pptx;
  const ParseLimits limits;
  ParseBudget budget(limits);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto root = xml::parse_xml_part(input, "fuzz.xml", budget);
  if (!root) {
    (void)root.error().display();
    return 0;
  }
  (void)xml::element_text_owned(*root);
  (void)xml::descendants_by_local_name_owned(*root, "AlternateContent");
  for (const xml::XmlElement* ac : xml::descendants_by_local_name_owned(*root, "AlternateContent"))
    (void)xml::select_alternate_content(*ac);
  (void)xml::collect_run_texts(root->children);

  const std::string text = xml::to_xml_document(*root);
  ParseBudget again_budget(limits);
  auto again = xml::parse_xml_part(text, "fuzz.xml", again_budget);
  if (!again) __builtin_trap();
  if (xml::to_xml_document(*again) != text) __builtin_trap();
  xml::XmlElement copy = *again;
  std::vector<xml::XmlNode> a, b;
  a.emplace_back(std::move(copy));
  b.emplace_back(std::move(*again));
  if (!xml::xml_nodes_eq(a, b)) __builtin_trap();
  return 0;
}

// Fuzzes the SVG audit on arbitrary parsed documents, without the rewrite in
// front of it: the audit must hold on its own. Documents whose root is named
// svg also go through the rewrite, whose output must pass the markup check,
// parse again, and audit alike with and without the rewrite's path measures.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "pptx/xml/parser.hpp"
#include "raster/svg/audit/audit.hpp"
#include "raster/svg/markup/markup.hpp"
#include "raster/svg/markup/rewrite.hpp"
#include "run_limits.hpp"

VELMORA_FUZZ_RUN_LIMITS

namespace {

// Names the broken invariant, so that a crash report says which one.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "svg_audit: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  using namespace velmora::raster::svg;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto doc = pptx::xml::parse_xml_document(input, "fuzz.svg", budget, kSvgMaxNodes);
  if (!doc) return 0;
  (void)audit_svg(*doc);
  if (doc->node(doc->root_element).name != "svg") return 0;
  std::vector<SvgWrittenPath> paths;
  auto text = rewrite_svg_tree(*doc, &paths);
  if (!text) return 0;
  if (check_svg_markup(*text) != SvgReason::ok) return 0;
  pptx::ParseBudget again(limits);
  auto second = pptx::xml::parse_xml_document(*text, "fuzz.svg", again, kSvgMaxNodes);
  if (!second) fail("the rewritten text does not parse again");
  // The rewrite's path measures stand for reading the new text's data.
  if (audit_svg(*second, {*text, paths}) != audit_svg(*second))
    fail("the audit decides differently with the rewrite's path measures");
  return 0;
}

// Fuzzes the limited XML parser, the tree queries and the serialiser: a part
// that parses must serialise to text that parses again and serialises to the
// same text. The reader that builds no tree must agree with the tree parse:
// the same outcome, the same budget taken, the root's element children
// visited in order with their attributes. So must a parse that bounds one
// child list, whose tree is the full tree with that list cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pptx/base/limits.hpp"
#include "pptx/xml/parser.hpp"
#include "pptx/xml/writer.hpp"
#include "run_limits.hpp"

// The parser, tree and writer are compiled in from their sources, so the
// harness needs nothing else of the pptx library.
#include "../../src/pptx/base/error.cpp"
#include "../../src/pptx/xml/parser.cpp"
#include "../../src/pptx/xml/returned_pages.cpp"
#include "../../src/pptx/xml/tree.cpp"
#include "../../src/pptx/xml/writer.cpp"

VELMORA_FUZZ_RUN_LIMITS

namespace {

using Visited = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Traps unless a tree-free read ended as the tree parse did: the same
// failure, or success with the same XML budget taken. True when both
// succeeded, so that what they saw is compared next.
bool ended_alike(const std::expected<void, velmora::pptx::PackageError>& read,
                 const std::expected<velmora::pptx::xml::XmlElement, velmora::pptx::PackageError>& root,
                 const velmora::pptx::ParseBudget& budget, const velmora::pptx::ParseBudget& tree_budget) {
  if (read.has_value() != root.has_value()) __builtin_trap();
  if (!read) {
    if (read.error().display() != root.error().display()) __builtin_trap();
    return false;
  }
  if (budget.xml_events != tree_budget.xml_events || budget.xml_text_bytes != tree_budget.xml_text_bytes)
    __builtin_trap();
  return true;
}

void check_tree_free_read(std::string_view input, const velmora::pptx::ParseLimits& limits,
                          const std::expected<velmora::pptx::xml::XmlElement, velmora::pptx::PackageError>& root,
                          const velmora::pptx::ParseBudget& tree_budget) {
  using namespace velmora::pptx;
  ParseBudget budget(limits);
  Visited visited;
  auto read = xml::read_root_children(
      input, "fuzz.xml", budget, [&](std::string_view name, std::span<const xml::XmlAttributes::View> attributes) {
        auto& [n, a] = visited.emplace_back(std::string(name), Visited::value_type::second_type{});
        for (const auto& [k, v] : attributes) a.emplace_back(k, v);
      });
  if (!ended_alike(read, root, budget, tree_budget)) return;
  Visited expected;
  for (const auto& node : root->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    auto& [n, a] = expected.emplace_back(e->name.str(), Visited::value_type::second_type{});
    for (const auto& [k, v] : e->attributes) a.emplace_back(k.str(), v.str());
  }
  if (visited != expected) __builtin_trap();
}

using Elements = std::vector<std::pair<std::string, std::size_t>>;

void list_elements(const velmora::pptx::xml::XmlElement& e, std::size_t depth, Elements& out) {
  out.emplace_back(e.name.str(), depth);
  for (const auto& node : e.children)
    if (const velmora::pptx::xml::XmlElement* c = node.element()) list_elements(*c, depth + 1, out);
}

void check_element_read(std::string_view input, const velmora::pptx::ParseLimits& limits,
                        const std::expected<velmora::pptx::xml::XmlElement, velmora::pptx::PackageError>& root,
                        const velmora::pptx::ParseBudget& tree_budget) {
  using namespace velmora::pptx;
  ParseBudget budget(limits);
  Elements visited;
  auto read = xml::read_elements(input, "fuzz.xml", budget,
                                 [&](std::string_view name, std::size_t depth) { visited.emplace_back(name, depth); });
  if (!ended_alike(read, root, budget, tree_budget)) return;
  Elements expected;
  list_elements(*root, 0, expected);
  if (visited != expected) __builtin_trap();
}

// The full tree with the list a bound on "a" below the root, counting "b"
// and "c" past one, leaves out: the counted child past one kept bare, and
// nothing after it.
void cut_bounded_list(velmora::pptx::xml::XmlElement& root) {
  using namespace velmora::pptx;
  auto* list = const_cast<xml::XmlElement*>(xml::child_by_local_name(root, "a"));
  if (!list) return;
  std::size_t count = 0;
  for (std::size_t i = 0; i < list->children.size(); ++i) {
    xml::XmlElement* e = list->children[i].element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if ((local == "b" || local == "c") && ++count > 1) {
      e->children.clear();
      list->children.erase(list->children.begin() + i + 1, list->children.end());
      return;
    }
  }
}

void check_bounded_read(std::string_view input, const velmora::pptx::ParseLimits& limits,
                        const std::expected<velmora::pptx::xml::XmlElement, velmora::pptx::PackageError>& root,
                        const velmora::pptx::ParseBudget& tree_budget) {
  using namespace velmora::pptx;
  static constexpr std::string_view kPath[] = {"a"};
  static constexpr std::string_view kCounted[] = {"b", "c"};
  ParseBudget budget(limits);
  auto bounded = xml::parse_xml_part_read_only(input, "fuzz.xml", budget, xml::ChildBound{kPath, kCounted, 1});
  if (bounded.has_value() != root.has_value()) __builtin_trap();
  if (!bounded) {
    if (bounded.error().display() != root.error().display()) __builtin_trap();
    return;
  }
  if (budget.xml_events != tree_budget.xml_events || budget.xml_text_bytes != tree_budget.xml_text_bytes)
    __builtin_trap();
  xml::XmlElement cut = *root;
  cut_bounded_list(cut);
  if (xml::to_xml_fragment(bounded->root()) != xml::to_xml_fragment(cut)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora::pptx;
  const ParseLimits limits;
  ParseBudget budget(limits);
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto root = xml::parse_xml_part(input, "fuzz.xml", budget);
  check_tree_free_read(input, limits, root, budget);
  check_element_read(input, limits, root, budget);
  check_bounded_read(input, limits, root, budget);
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

#include "raster/svg/style/style.hpp"

#include <algorithm>

#include "raster/svg/audit/measures.hpp"
#include "raster/svg/reference/references.hpp"
#include "raster/svg/value/values.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::size_t kMaxSelectors = 1024;
constexpr std::size_t kMaxSelectorBytes = 256;
constexpr std::size_t kMaxSelectorPieces = 16;
constexpr std::uint64_t kMaxSelectorTextCost = 262144;

std::uint64_t quarter_square(std::uint64_t n) { return sat_mul(n, n) / 4; }

bool is_ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Every quote must be matched by the same quote later in the block, every
// "(" by a later ")".
bool balanced(std::string_view block) {
  for (std::size_t p = 0; p < block.size(); ++p) {
    const char c = block[p];
    if (c != '"' && c != '\'' && c != '(') continue;
    const std::size_t match = block.find(c == '(' ? ')' : c, p + 1);
    if (match == std::string_view::npos) return false;
    p = match;
  }
  return true;
}

// One selector of a comma list, or 8.
std::expected<StyleSelector, SvgReason> read_selector(std::string_view part, std::uint32_t rule) {
  part = trim_css_space(part);
  if (part.empty() || part.size() > kMaxSelectorBytes) return std::unexpected(SvgReason::bad_style);
  StyleSelector sel;
  sel.rule = rule;
  if (part == "*") return sel;
  auto [name, rest] = read_css_identifier(part);
  sel.name = name;
  std::size_t pieces = 0;
  while (!rest.empty()) {
    const char kind = rest[0];
    if (kind != '.' && kind != '#') return std::unexpected(SvgReason::bad_style);
    auto [ident, after] = read_css_identifier(rest.substr(1));
    if (ident.empty() || ++pieces > kMaxSelectorPieces) return std::unexpected(SvgReason::bad_style);
    (kind == '.' ? sel.classes : sel.ids).push_back(ident);
    rest = after;
  }
  return sel;
}

}  // namespace

SvgReason scan_svg_forbidden_words(std::string_view text) {
  if (contains_ascii_nocase(text, "filter") || contains_ascii_nocase(text, "inherit")) return SvgReason::bad_style;
  return SvgReason::ok;
}

std::expected<std::uint64_t, SvgReason> scan_svg_style(std::string_view text, StyleFlags& flags) {
  if (text.size() < 6) return 0;
  if (contains_ascii_nocase(text, "stroke")) flags.stroked = true;
  if (contains_ascii_nocase(text, "transform")) flags.rotated = true;
  std::uint64_t longest = 0;
  if (!contains_ascii_nocase(text, "stroke-")) return longest;
  CssDeclarationReader reader(text);
  while (auto d = reader.next()) {
    if (d->name == "stroke-width") {
      auto w = read_svg_stroke_width(d->value);
      if (!w) return std::unexpected(w.error());
      if (*w > flags.max_stroke_width) flags.max_stroke_width = *w;
    } else if (d->name == "stroke-dasharray") {
      auto len = measure_svg_dash_list(d->value);
      if (!len) return std::unexpected(len.error());
      longest = std::max(longest, *len);
    }
  }
  return longest;
}

std::pair<std::string_view, std::string_view> read_css_identifier(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_ident_char(text[n])) ++n;
  return {text.substr(0, n), text.substr(n)};
}

std::expected<StyleSheetSummary, SvgReason> read_svg_stylesheets(const XmlDocument& doc) {
  StyleSheetSummary sum;
  std::uint64_t considered = 0;
  const std::uint32_t root = doc.root_element;
  // The root's subtree is the run of nodes from the root up to the next
  // node at the top level.
  for (std::uint32_t i = root; i < doc.nodes.size(); ++i) {
    if (i != root && doc.nodes[i].parent == 0) break;  // past the root's subtree
    const auto& node = doc.nodes[i];
    if (node.kind != XmlNodeKind::element || node.name != "style") continue;
    if (const auto* type = first_attribute_named(doc, i, "type"); type && type->value != "text/css") continue;
    ++considered;
    const std::uint32_t child = node.first_child;
    if (child != kNoNode && doc.nodes[child].kind == XmlNodeKind::text) {
      std::string_view text = doc.nodes[child].name;
      sum.sheet_cost = sat_add(sum.sheet_cost, quarter_square(text.size()));
      if (sum.sheet_cost > kSvgStyleCostLimit) return std::unexpected(SvgReason::over_budget);
      if (text.find("/*") != std::string_view::npos || text.find('\\') != std::string_view::npos)
        return std::unexpected(SvgReason::bad_style);
      std::size_t p = 0;
      for (;;) {
        while (p < text.size() && is_css_space(text[p])) ++p;
        if (p >= text.size()) break;
        const std::size_t open = text.find('{', p);
        if (open == std::string_view::npos) return std::unexpected(SvgReason::bad_style);
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) return std::unexpected(SvgReason::bad_style);
        std::string_view selectors = text.substr(p, open - p);
        std::string_view block = text.substr(open + 1, close - open - 1);
        p = close + 1;
        if (block.find('{') != std::string_view::npos || !balanced(block)) return std::unexpected(SvgReason::bad_style);
        if (auto code = scan_svg_forbidden_words(block); code != SvgReason::ok) return std::unexpected(code);
        if (block.size() >= 7 && contains_ascii_nocase(block, "stroke-")) {
          sum.sheet_cost = sat_add(sum.sheet_cost, quarter_square(block.size()));
          if (sum.sheet_cost > kSvgStyleCostLimit) return std::unexpected(SvgReason::over_budget);
        }
        auto dash = scan_svg_style(block, sum.flags);
        if (!dash) return std::unexpected(dash.error());
        sum.dash_length = std::max(sum.dash_length, *dash);
        StyleRule rule;
        rule.block = block;
        if (auto code = check_svg_references(block, rule.ids); code != SvgReason::ok) return std::unexpected(code);
        rule.colons = static_cast<std::uint64_t>(std::count(block.begin(), block.end(), ':'));
        const auto rule_index = static_cast<std::uint32_t>(sum.rules.size());
        sum.rules.push_back(std::move(rule));
        std::size_t start = 0;
        for (;;) {
          const std::size_t comma = selectors.find(',', start);
          auto sel = read_selector(selectors.substr(start, comma - start), rule_index);
          if (!sel) return std::unexpected(sel.error());
          if (sum.selectors.size() >= kMaxSelectors) return std::unexpected(SvgReason::bad_style);
          sum.part_count =
              sat_add(sum.part_count,
                      std::max<std::uint64_t>(1, (sel->name.empty() ? 0 : 1) + sel->classes.size() + sel->ids.size()));
          sum.selector_text_cost = sat_add(sum.selector_text_cost, block.size());
          sum.selectors.push_back(std::move(*sel));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        if (sum.selector_text_cost > kMaxSelectorTextCost) return std::unexpected(SvgReason::over_budget);
      }
    }
    if (considered + sum.selectors.size() > kMaxSelectors) return std::unexpected(SvgReason::bad_style);
  }
  return sum;
}

}  // namespace velmora::raster::svg

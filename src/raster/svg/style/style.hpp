#pragma once
// Style text checks and the reader of a document's style sheets into simple
// rules: element names, classes and ids only, no combinators.
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <vector>

#include "raster/svg/document.hpp"
#include "raster/svg/reason.hpp"

namespace velmora::raster::svg {

struct StyleFlags {
  double max_stroke_width = 0;  // pixels
  bool stroked = false;         // the text mentions strokes
  bool rotated = false;         // the text mentions transforms
};

struct StyleRule {
  std::string_view block;  // the bytes between "{" and "}"
  std::uint64_t colons = 0;
  std::vector<std::string_view> ids;  // named by its url( references
};

struct StyleSelector {
  std::string_view name;  // empty: any element
  std::vector<std::string_view> classes;
  std::vector<std::string_view> ids;
  std::uint32_t rule = 0;
};

struct StyleSheetSummary {
  std::vector<StyleSelector> selectors;  // document order, grouped by rule
  std::vector<StyleRule> rules;
  StyleFlags flags;
  std::uint64_t part_count = 0;
  std::uint64_t sheet_cost = 0;
  std::uint64_t selector_text_cost = 0;
  std::uint64_t dash_length = 0;
};

inline constexpr std::uint64_t kSvgStyleCostLimit = 100663296;

// 8 when the text holds "filter" or "inherit" in any letter case.
SvgReason scan_svg_forbidden_words(std::string_view text);
// Updates `flags` from a style text; the byte length of its longest
// stroke-dasharray value (0 when none), or a reason.
std::expected<std::uint64_t, SvgReason> scan_svg_style(std::string_view text, StyleFlags& flags);
// The longest leading run of ASCII letters, digits, "-" and "_", and the rest.
std::pair<std::string_view, std::string_view> read_css_identifier(std::string_view text);
// The style sheets of the root element's subtree. The summary points into
// the document's text.
std::expected<StyleSheetSummary, SvgReason> read_svg_stylesheets(const XmlDocument& doc);

}  // namespace velmora::raster::svg

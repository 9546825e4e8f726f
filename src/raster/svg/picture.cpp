#include "raster/svg/picture.hpp"

#include <algorithm>
#include <cmath>

#include "json/utf8.hpp"
#include "pptx/base/error.hpp"
#include "pptx/xml/parser.hpp"
#include "raster/svg/audit/audit.hpp"
#include "raster/svg/markup/markup.hpp"
#include "raster/svg/markup/rewrite.hpp"
#include "raster/svg/render/build.hpp"
#include "raster/svg/render/estimate.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::size_t kSniffWindow = 1024;

// One parse with the picture settings: no document type declaration, at
// most 131,072 nodes, only the predefined entities.
std::expected<XmlDocument, SvgReason> parse(std::string_view text) {
  pptx::ParseLimits limits;
  pptx::ParseBudget budget(limits);
  auto doc = pptx::xml::parse_xml_document(text, "picture.svg", budget, kSvgMaxNodes);
  if (doc) return std::move(*doc);
  if (doc.error().kind == pptx::PackageErrorKind::UnsafeXml && doc.error().reason() == pptx::kReasonDtd)
    return std::unexpected(SvgReason::declaration);
  return std::unexpected(SvgReason::malformed);
}

bool fits(const SvgRenderCost& c, std::uint64_t allowance) { return c.cost <= kSvgCostLimit && c.pixels <= allowance; }

}  // namespace

bool sniff_svg(std::string_view bytes) {
  std::string_view window = bytes.substr(0, std::min(bytes.size(), kSniffWindow));
  if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) window.remove_prefix(3);
  std::size_t p = 0;
  while (p < window.size() &&
         (window[p] == '\t' || window[p] == '\n' || window[p] == '\f' || window[p] == '\r' || window[p] == ' '))
    ++p;
  if (p >= window.size() || window[p] != '<' || window.size() < 4) return false;
  return window.find("<svg") != std::string_view::npos;
}

bool sniff_svg(std::span<const std::uint8_t> bytes) {
  return sniff_svg(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::expected<SvgRenderSize, SvgReason> choose_svg_render_size(const SvgRenderTree& tree, std::uint64_t allowance) {
  const float w = tree.width, h = tree.height;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return std::unexpected(SvgReason::malformed);
  const double bw = std::max(1.0, std::ceil(static_cast<double>(w))),
               bh = std::max(1.0, std::ceil(static_cast<double>(h)));
  if (bw > kSvgMaxRenderSide || bh > kSvgMaxRenderSide) return std::unexpected(SvgReason::bad_size);
  const auto base_w = static_cast<std::uint32_t>(bw), base_h = static_cast<std::uint32_t>(bh);
  try {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates;
    for (std::uint32_t k : {4u, 3u, 2u})
      if (base_w * k <= kSvgMaxRenderSide && base_h * k <= kSvgMaxRenderSide)
        candidates.emplace_back(base_w * k, base_h * k);
    candidates.emplace_back(base_w, base_h);
    std::pair<std::uint32_t, std::uint32_t> chosen = candidates.back();
    for (const auto& c : candidates) {
      auto cost = estimate_svg_render_cost(tree, c.first, c.second, nullptr);
      if (!cost) return std::unexpected(cost.error());
      if (fits(*cost, allowance) || c == candidates.back()) {
        chosen = c;
        break;
      }
    }
    const bool is_base = chosen == candidates.back();
    double budget = kSvgStrokeBudget;
    auto second = estimate_svg_render_cost(tree, chosen.first, chosen.second, &budget);
    if (!second) return std::unexpected(second.error());
    if (second->cost <= kSvgCostLimit && (second->pixels <= allowance || is_base))
      return SvgRenderSize{chosen.first, chosen.second, second->pixels};
    if (is_base) return std::unexpected(SvgReason::too_costly);
    budget += kSvgStrokeBudget;
    auto third = estimate_svg_render_cost(tree, base_w, base_h, &budget);
    if (!third) return std::unexpected(third.error());
    if (third->cost > kSvgCostLimit) return std::unexpected(SvgReason::too_costly);
    return SvgRenderSize{base_w, base_h, third->pixels};
  } catch (...) {
    return std::unexpected(SvgReason::internal);
  }
}

std::expected<PreparedSvg, SvgReason> render_svg_picture(std::string_view bytes, std::uint64_t allowance) {
  if (bytes.size() > kSvgMaxBytes) return std::unexpected(SvgReason::too_large);
  if (!json::is_valid_utf8(bytes)) return std::unexpected(SvgReason::not_svg);
  if (auto code = check_svg_markup(bytes); code != SvgReason::ok) return std::unexpected(code);
  std::string text;
  // Path data is read once: the rewrite measures what it writes, and the
  // audit takes those measures for the same bytes of the new text.
  std::vector<SvgWrittenPath> paths;
  {
    auto first = parse(bytes);
    if (!first) return std::unexpected(first.error());
    if (first->node(first->root_element).name != "svg") return std::unexpected(SvgReason::not_svg);
    auto rewritten = rewrite_svg_tree(*first, &paths);
    if (!rewritten) return std::unexpected(rewritten.error());
    text = std::move(*rewritten);
  }
  if (auto code = check_svg_markup(text); code != SvgReason::ok) return std::unexpected(code);
  auto second = parse(text);
  if (!second) return std::unexpected(SvgReason::malformed);
  if (auto code = audit_svg(*second, {text, paths}); code != SvgReason::ok) return std::unexpected(code);
  auto tree = build_svg_render_tree(*second);
  if (!tree) return std::unexpected(tree.error());
  auto size = choose_svg_render_size(*tree, allowance);
  if (!size) return std::unexpected(size.error());
  return PreparedSvg{std::move(*tree), *size};
}

void unpremultiply_svg_pixels(std::span<std::uint8_t> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) unpremultiply_svg_pixel(rgba.data() + i);
}

}  // namespace velmora::raster::svg

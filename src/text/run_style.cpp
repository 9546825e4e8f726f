#include "text/run_style.hpp"

#include <algorithm>
#include <cmath>

#include "json/hex.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/style/theme_defaults.hpp"

namespace velmora::text {
namespace {

namespace model = pptx::model;
namespace style = pptx::style;

constexpr std::size_t kMaxFamilyBytes = 256;
constexpr double kDefaultSize = 18;
constexpr double kMaxSize = 4096;
constexpr double kMaxLetterSpacing = 4096;
// Superscript and subscript text is set at 58 % of the size.
constexpr double kShiftedSizeFactor = 0.58;
constexpr double kMaxPixels = 1e12;

static_assert(static_cast<int>(model::TextCaps::none) == 0 && static_cast<int>(model::TextCaps::small) == 1 &&
              static_cast<int>(model::TextCaps::all) == 2);
std::uint8_t caps_byte(model::TextCaps caps) { return static_cast<std::uint8_t>(caps); }

template <typename T>
std::optional<T> first_of(const std::optional<T>& own, const std::optional<T>* inherited) {
  if (own) return own;
  if (inherited) return *inherited;
  return std::nullopt;
}

const std::optional<std::string>* usable_family(const std::optional<std::string>& family) {
  return family && family->size() <= kMaxFamilyBytes ? &family : nullptr;
}

// GCC 12 warns falsely about "#" + std::string.
std::string with_hash(std::string_view digits) {
  std::string text(1, '#');
  text += digits;
  return text;
}

// Six hex digits, with or without a leading "#", as "#" and the digits as
// written.
std::optional<std::string> six_digit_color(std::string_view text) {
  if (!json::read_hex_color(text)) return std::nullopt;
  if (text.starts_with('#')) text.remove_prefix(1);
  return with_hash(text);
}

double finite_or(double value, double replacement) { return std::isfinite(value) ? value : replacement; }

}  // namespace

std::expected<ResolvedRunStyle, LayoutError> resolve_run_font(const FontStore& store, const model::Theme& theme,
                                                              const RunInput& run,
                                                              const model::RunProperties* inherited) {
  ResolvedRunStyle resolved;
  resolved.bold = first_of(run.bold, inherited ? &inherited->bold : nullptr).value_or(false);
  resolved.italic = first_of(run.italic, inherited ? &inherited->italic : nullptr).value_or(false);

  std::string_view family = "+mn-lt";
  if (const auto* own = usable_family(run.family)) {
    family = **own;
  } else if (const auto* from = inherited ? usable_family(inherited->fontFamily) : nullptr) {
    family = **from;
  }
  if (family.starts_with('+')) family = style::resolve_theme_font_ref(&theme, family);
  resolved.family = std::string(family);

  auto face = select_run_face(store, resolved.family, resolved.bold, resolved.italic);
  if (!face) return std::unexpected(std::move(face.error()));
  resolved.face = std::move(*face);

  std::optional<std::string> color;
  if (run.color) color = six_digit_color(*run.color);
  if (!color && inherited) color = style::resolve_color_hex(inherited->color, &theme);
  resolved.color = color ? std::move(*color) : "#000000";

  double size = first_of(run.size, inherited ? &inherited->fontSizePt : nullptr).value_or(kDefaultSize);
  size = std::isfinite(size) && size > 0 ? std::min(size, kMaxSize) : kDefaultSize;

  const double spacing =
      finite_or(first_of(run.letter_spacing, inherited ? &inherited->spacingPt : nullptr).value_or(0), 0);
  resolved.letter_spacing = static_cast<float>(std::clamp(spacing, -kMaxLetterSpacing, kMaxLetterSpacing));

  const double shift =
      finite_or(first_of(run.baseline_shift, inherited ? &inherited->baselinePct : nullptr).value_or(0), 0);
  const double effective_size = shift == 0 ? size : kShiftedSizeFactor * size;
  resolved.size = static_cast<float>(effective_size);
  resolved.line_size = resolved.size;
  // From the size before the reduction; a huge shift is clamped like every
  // other pixel value.
  const double offset = finite_or(size * 96 / 72 * shift / 100, 0);
  resolved.baseline_offset = static_cast<float>(std::clamp(offset, -kMaxPixels, kMaxPixels));

  const auto underline = first_of(run.underline, inherited ? &inherited->underline : nullptr);
  resolved.underline = underline && *underline != "none";

  if (run.caps) {
    resolved.caps = *run.caps;
  } else if (inherited && inherited->caps) {
    resolved.caps = caps_byte(*inherited->caps);
  }
  return resolved;
}

RunInput inherited_run_input(const model::RunProperties& properties, const model::Theme& theme) {
  RunInput input;
  input.color = style::resolve_color_hex(properties.color, &theme);
  const bool hyperlink = properties.hyperlinkRelationshipId.has_value();
  if (!input.color && hyperlink) input.color = with_hash(style::resolve_scheme_color_hex(theme, "hlink"));
  input.family = properties.fontFamily;
  input.size = properties.fontSizePt;
  input.letter_spacing = properties.spacingPt;
  input.baseline_shift = properties.baselinePct;
  input.bold = properties.bold;
  input.italic = properties.italic;
  if (properties.caps) input.caps = caps_byte(*properties.caps);
  input.underline = properties.underline;
  if (!input.underline && hyperlink) input.underline = "sng";
  return input;
}

std::expected<RegisteredFace, LayoutError> select_run_face(const FontStore& store, std::string_view family, bool bold,
                                                           bool italic) {
  const std::string key = normalize_family_key(family);
  if (const RegisteredFace* exact = store.find_family(key, bold, italic)) return *exact;

  // Another style of the family: the right weight first, then the right
  // slant, then regular.
  const RegisteredFace* substitute = italic ? store.find_family(key, bold, false) : nullptr;
  if (!substitute && bold) substitute = store.find_family(key, false, italic);
  if (!substitute) substitute = store.find_family(key, false, false);

  // Else the default family's style with the fewest mismatches, a wrong
  // weight counting two and a wrong slant one: each mismatch count names
  // exactly one style, so the four are tried in that order.
  if (!substitute && store.default_family()) {
    const std::string& fallback = *store.default_family();
    const bool styles[4][2] = {{bold, italic}, {bold, !italic}, {!bold, italic}, {!bold, !italic}};
    for (const auto& [b, i] : styles) {
      substitute = store.find_family(fallback, b, i);
      if (substitute) break;
    }
  }
  if (!substitute) return std::unexpected(LayoutError::no_font());
  return resolve_fallback_face(store, *substitute, key, bold, italic);
}

RegisteredFace resolve_fallback_face(const FontStore& store, const RegisteredFace& substitute,
                                     std::string_view normalized_family, bool bold, bool italic) {
  RegisteredFace face{substitute.family, std::string(normalized_family), nullptr, nullptr, substitute.font_id};
  if (const FontWidthMetrics* row = find_font_width_row(normalized_family, bold, italic)) {
    std::tie(face.width_override, face.metrics_override) = compute_metric_overrides(store, face.font_id, *row);
  }
  return face;
}

std::vector<RunSegment> split_run_by_coverage(const FontStore&, const RegisteredFace&, std::string_view, bool, bool) {
  return {RunSegment{0, std::nullopt}};
}

std::optional<SymbolFontKind> classify_symbol_font(std::string_view family) {
  std::string name(trim_white_space(family));
  std::ranges::transform(name, name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  if (name == "wingdings") return SymbolFontKind::Wingdings;
  if (name == "wingdings 2") return SymbolFontKind::Wingdings2;
  if (name == "wingdings 3") return SymbolFontKind::Wingdings3;
  if (name == "webdings") return SymbolFontKind::Webdings;
  return std::nullopt;
}

}  // namespace velmora::text

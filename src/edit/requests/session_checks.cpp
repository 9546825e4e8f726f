#include "edit/requests/session_checks.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "edit/requests/search.hpp"
#include "json/error.hpp"
#include "json/number.hpp"

namespace velmora::edit::requests {

namespace {

constexpr double kMaxCoordinate = 1e15;

constexpr std::array<std::string_view, 18> kUnderlines{
    "none",      "words",    "sng",           "dbl",     "heavy",        "dotted",     "dottedHeavy",     "dash",
    "dashHeavy", "dashLong", "dashLongHeavy", "dotDash", "dotDashHeavy", "dotDotDash", "dotDotDashHeavy", "wavy",
    "wavyHeavy", "wavyDbl"};

std::string shortest(double value) {
  std::string out;
  json::append_model_double(out, value);
  if (out.ends_with(".0")) out.resize(out.size() - 2);
  return out;
}

bool is_hex6(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

DeckResult<pptx::model::ColorValue> parse_rrggbb_argument(const std::string& text) {
  if (!is_hex6(text))
    return deck_failure(DeckErrorKind::InvalidGeometry, "color " + text + " must be a six-digit hex value");
  std::string rgb = text.starts_with('#') ? text.substr(1) : text;
  for (char& c : rgb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  pptx::model::ColorValue color;
  color.rgb = std::move(rgb);
  return color;
}

bool beyond(std::int64_t v) { return v < -static_cast<std::int64_t>(kMaxCoordinate) || v > kMaxCoordinate; }

}  // namespace

DeckResult<void> validate_text_style_patch(const std::optional<std::string>& font_family,
                                           const std::optional<std::string>& underline,
                                           const std::optional<std::string>& color, std::optional<double> font_size_pt,
                                           std::optional<double> spacing_pt, std::optional<double> baseline_pct) {
  const auto invalid = [](std::string text) { return deck_failure(DeckErrorKind::InvalidText, std::move(text)); };
  if (font_family) {
    if (auto checked = check_xml_text(*font_family); !checked) return std::unexpected(checked.error());
  }
  if (underline && std::find(kUnderlines.begin(), kUnderlines.end(), *underline) == kUnderlines.end())
    return invalid("unrecognized underline type " + *underline);
  if (color && !is_hex6(*color)) return invalid("color " + *color + " must be a six-digit hex value");
  if (font_size_pt && !(std::isfinite(*font_size_pt) && *font_size_pt >= 1 && *font_size_pt <= 4000))
    return invalid("font size " + shortest(*font_size_pt) + "pt is outside the 1-4000pt range");
  if (spacing_pt && !(std::isfinite(*spacing_pt) && *spacing_pt >= -4000 && *spacing_pt <= 4000))
    return invalid("letter spacing " + shortest(*spacing_pt) + "pt is outside the -4000-4000pt range");
  if (baseline_pct &&
      !(std::isfinite(*baseline_pct) && *baseline_pct * 1000 >= -2147483648.0 && *baseline_pct * 1000 <= 2147483647.0))
    return invalid("baseline exceeds the signed percentage range");
  return {};
}

DeckResult<void> check_rect_safe_range(const ShapeRect& rect) {
  const auto exceeds = [](std::int64_t v) {
    return deck_failure(DeckErrorKind::InvalidGeometry, "coordinate " + std::to_string(v) + " exceeds the safe range");
  };
  if (beyond(rect.x)) return exceeds(rect.x);
  if (beyond(rect.y)) return exceeds(rect.y);
  if (rect.width <= 0 || rect.height <= 0)
    return deck_failure(DeckErrorKind::InvalidGeometry, "shape width and height must be positive");
  if (beyond(rect.width)) return exceeds(rect.width);
  if (beyond(rect.height)) return exceeds(rect.height);
  return {};
}

DeckResult<pptx::model::ShapeFill> parse_fill_argument(const std::optional<std::string>& color) {
  pptx::model::ShapeFill fill;
  if (!color) {
    fill.type = "none";
    return fill;
  }
  fill.type = "solid";
  fill.color = VELMORA_TRY(parse_rrggbb_argument(*color));
  return fill;
}

DeckResult<pptx::model::ShapeOutline> outline_from_stroke(std::optional<pptx::model::ShapeOutline> existing,
                                                          const ShapeStroke& stroke) {
  std::optional<pptx::model::ColorValue> color;
  if (stroke.color) color = VELMORA_TRY(parse_rrggbb_argument(*stroke.color));
  if (stroke.widthPt && !(std::isfinite(*stroke.widthPt) && *stroke.widthPt >= 0 && *stroke.widthPt <= 1000)) {
    return deck_failure(DeckErrorKind::InvalidGeometry,
                        "stroke width " + shortest(*stroke.widthPt) + "pt is outside the safe range");
  }
  if (!stroke.color && !stroke.widthPt) return pptx::model::ShapeOutline{};
  pptx::model::ShapeOutline outline = existing.value_or(pptx::model::ShapeOutline{});
  if (color) {
    if (!outline.width) outline.width = 12700.0;
    outline.color = std::move(color);
    outline.gradient.reset();
  } else if (!outline.color && !outline.gradient) {
    outline.color = pptx::model::ColorValue{};
    outline.color->rgb = "000000";
  }
  if (stroke.widthPt) outline.width = *stroke.widthPt * 12700.0;
  return outline;
}

TextStyle style_at_offset(const std::vector<ParagraphSnapshot>& paragraphs, std::uint32_t offset) {
  const TextStyle* last = nullptr;
  std::uint32_t at = 0;
  for (const ParagraphSnapshot& paragraph : paragraphs) {
    for (const RunSnapshot& run : paragraph.runs) {
      const std::uint32_t length = utf16_length(run.text);
      if (length > 0 && offset >= at && offset < at + length) return run.style;
      at += length;
      last = &run.style;
    }
    if (offset == at) return last != nullptr ? *last : TextStyle{};
    ++at;  // the paragraph mark
  }
  return last != nullptr ? *last : TextStyle{};
}

}  // namespace velmora::edit::requests

#include "render/text_body.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

#include "drawingml/style/auto_number.hpp"
#include "json/utf8.hpp"
#include "pptx/style/color_resolution.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::render {
namespace {

using text::next_code_point;
using text::ResolvedRunStyle;

constexpr float kEmuPerPixel = 9525;
constexpr float kMaxPixels = 1e12f;

struct SymbolPair {
  std::uint8_t code;
  char32_t shape;
};

constexpr SymbolPair kWingdings[] = {
    {0x6C, 0x25CF}, {0x6D, 0x25CB}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x70, 0x25A1}, {0x73, 0x2666},
    {0x74, 0x2666}, {0x75, 0x2666}, {0x77, 0x2666}, {0x9E, 0x2022}, {0x9F, 0x2022}, {0xA0, 0x25AA},
    {0xA6, 0x25CB}, {0xA7, 0x25AA}, {0xA8, 0x25A1}, {0xD7, 0x25C4}, {0xD8, 0x25BA}, {0xD9, 0x25B2},
};
constexpr SymbolPair kWingdings2[] = {
    {0x95, 0x2022}, {0x96, 0x2022}, {0x97, 0x25CF}, {0x98, 0x25CF}, {0x9F, 0x25AA}, {0xA0, 0x25AA}, {0xA1, 0x25A0},
    {0xA2, 0x25A0}, {0xA3, 0x25A1}, {0xA4, 0x25A1}, {0xA5, 0x25A1}, {0xA6, 0x25A1}, {0xAB, 0x2666}, {0xAC, 0x2666},
    {0xAD, 0x2666}, {0xAE, 0x2666}, {0xB4, 0x2666}, {0xB5, 0x2666}, {0xB6, 0x2666}, {0xB7, 0x2666}, {0xB8, 0x25CA},
};
constexpr SymbolPair kWingdings3[] = {
    {0x70, 0x25B2}, {0x71, 0x25BC}, {0x72, 0x25B2}, {0x73, 0x25BC}, {0x74, 0x25C4}, {0x75, 0x25BA}, {0x76, 0x25C4},
    {0x77, 0x25BA}, {0x7C, 0x25C4}, {0x7D, 0x25BA}, {0x7E, 0x25B2}, {0x80, 0x25BC}, {0x81, 0x25B2}, {0x82, 0x25BC},
    {0x83, 0x25C4}, {0x84, 0x25BA}, {0x85, 0x25C4}, {0x86, 0x25BA}, {0x87, 0x25B2},
};
constexpr SymbolPair kWebdings[] = {{0x63, 0x25A1}, {0x67, 0x25A0}, {0x6E, 0x25CF}};

std::span<const SymbolPair> symbol_pairs(text::SymbolFontKind kind) {
  switch (kind) {
    case text::SymbolFontKind::Wingdings:
      return kWingdings;
    case text::SymbolFontKind::Wingdings2:
      return kWingdings2;
    case text::SymbolFontKind::Wingdings3:
      return kWingdings3;
    case text::SymbolFontKind::Webdings:
      return kWebdings;
  }
  return {};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool ascii_prefix_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// EMU as pixels; a value past the pixel range is clamped.
float emu_to_pixels(std::int64_t emu) {
  const float pixels = static_cast<float>(static_cast<double>(emu) / kEmuPerPixel);
  return std::isfinite(pixels) ? std::clamp(pixels, -kMaxPixels, kMaxPixels) : 0.0f;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

bool is_small_caps_lower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xAA && text::is_lowercase(c)); }

// The first of the body chain that has a setting.
template <typename Get>
auto first_in_body_chain(const drawingml::ParagraphStyleSources& sources, Get get) -> decltype(get(*sources.own_body)) {
  for (const model::TextBody* body :
       {sources.own_body, sources.layout_placeholder_body, sources.master_placeholder_body}) {
    if (body == nullptr) continue;
    if (auto value = get(*body)) return value;
  }
  return {};
}

float line_spacing_reduction(const drawingml::ParagraphStyleSources& sources) {
  const auto autofit = first_in_body_chain(sources, [](const model::TextBody& b) { return b.autofit; });
  if (!autofit) return 0;
  const auto* normal = std::get_if<model::TextAutofitNormal>(&*autofit);
  if (normal == nullptr) return 0;
  const double reduction = normal->lineSpaceReduction.value_or(0);
  // A NaN reduction fails both bounds and counts as none.
  return static_cast<float>(reduction >= 0 ? std::min(reduction, 0.9) : 0.0);
}

const model::RunProperties* end_properties(const drawingml::ParagraphStyleSources& sources, std::size_t i) {
  for (const model::TextBody* body :
       {sources.own_body, sources.layout_placeholder_body, sources.master_placeholder_body}) {
    if (body && i < body->paragraphs.size() && body->paragraphs[i].endProperties) {
      return &*body->paragraphs[i].endProperties;
    }
  }
  return nullptr;
}

// The styles a paragraph's pieces share: a style equal in every bit to one of
// the last few kept is that one, so the pieces of a run, and runs of one
// style, refer to one entry.
class StyleTable {
 public:
  explicit StyleTable(std::vector<ResolvedRunStyle>& styles) : styles_(styles) {}

  const ResolvedRunStyle& operator[](std::uint32_t index) const { return styles_[index]; }

  std::uint32_t index_of(const ResolvedRunStyle& style) {
    const std::size_t n = styles_.size();
    for (std::size_t i = n; i > 0 && n - i < kLookBack; --i) {
      if (identical(styles_[i - 1], style)) return static_cast<std::uint32_t>(i - 1);
    }
    styles_.push_back(style);
    return static_cast<std::uint32_t>(n);
  }

 private:
  static constexpr std::size_t kLookBack = 8;

  // Equal, with the numbers equal bit for bit: a zero's sign is kept.
  static bool identical(const ResolvedRunStyle& a, const ResolvedRunStyle& b) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return a == b && bits(a.size) == bits(b.size) && bits(a.line_size) == bits(b.line_size) &&
           bits(a.letter_spacing) == bits(b.letter_spacing) && bits(a.baseline_offset) == bits(b.baseline_offset);
  }

  std::vector<ResolvedRunStyle>& styles_;
};

// Cuts styled runs into the paragraph's layout runs, keeping every piece's
// UTF-16 story start.
class RunCutter {
 public:
  RunCutter(const text::FontStore& store, LayoutParagraph& out)
      : store_(store), out_(out.runs), styles_(out.styles), rtl_(out.rtl) {}

  // The index of a style among the paragraph's.
  std::uint32_t style_index(const ResolvedRunStyle& style) { return styles_.index_of(style); }

  // A piece of a run: its text and style (an index of style_index), and its
  // story start.
  void piece(std::string text, std::uint32_t style, std::uint32_t start) {
    if (!rtl_ || text.empty()) return faces(std::move(text), style, start);
    // Cut before every strong character whose direction differs from the
    // last strong direction; neutral characters stay where they are.
    std::size_t piece_start = 0;
    std::uint32_t units = 0;
    std::uint32_t piece_units = 0;
    int last = -1;  // 0 left-to-right, 1 right-to-left
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t at = i;
      const char32_t c = next_code_point(text, i);
      const int direction = text::is_right_to_left(c) ? 1 : text::is_alphanumeric(c) ? 0 : -1;
      if (direction >= 0) {
        if (last >= 0 && direction != last) {
          faces(text.substr(piece_start, at - piece_start), style, saturating_add(start, piece_units));
          piece_start = at;
          piece_units = units;
        }
        last = direction;
      }
      units += c > 0xFFFF ? 2 : 1;
    }
    if (piece_start == 0) return faces(std::move(text), style, start);
    faces(text.substr(piece_start), style, saturating_add(start, piece_units));
  }

 private:
  void faces(std::string text, std::uint32_t style_index, std::uint32_t start) {
    const ResolvedRunStyle& style = styles_[style_index];
    const auto segments = text::split_run_by_coverage(store_, style.face, text, style.bold, style.italic);
    if (segments.size() <= 1 && (segments.empty() || !segments[0].substitute)) {
      out_.push_back({std::move(text), style_index, start});
      return;
    }
    // Copied: the table may grow under a reference into it.
    const ResolvedRunStyle own = style;
    std::uint32_t units = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
      const std::size_t end = s + 1 < segments.size() ? segments[s + 1].start : text.size();
      const std::string_view segment = std::string_view(text).substr(segments[s].start, end - segments[s].start);
      std::uint32_t index = style_index;
      if (segments[s].substitute) {
        ResolvedRunStyle substituted = own;
        substituted.face = *segments[s].substitute;
        index = styles_.index_of(substituted);
      }
      out_.push_back({std::string(segment), index, saturating_add(start, units)});
      units += json::utf16_length(segment);
    }
  }

  const text::FontStore& store_;
  std::vector<LayoutRun>& out_;
  StyleTable styles_;
  bool rtl_;
};

// Splits a small-capitals run into lower-case and other pieces; the
// lower-case ones are set at 0.8 of the size on the full line size.
void small_caps_pieces(RunCutter& cutter, std::string_view text, const ResolvedRunStyle& full, std::uint32_t start,
                       const std::optional<std::string>& language) {
  ResolvedRunStyle reduced = full;
  reduced.size = full.size * 0.8f;
  const std::uint32_t style = cutter.style_index(full);
  std::optional<std::uint32_t> reduced_index;
  // The reduced style joins the table when a piece first takes it.
  const auto lower_style = [&] {
    if (!reduced_index) reduced_index = cutter.style_index(reduced);
    return *reduced_index;
  };
  std::size_t piece_start = 0;
  std::uint32_t units = 0;
  std::uint32_t piece_units = 0;
  bool lower = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t c = next_code_point(text, i);
    const bool is_lower = is_small_caps_lower(c);
    if (at > 0 && is_lower != lower) {
      cutter.piece(uppercase_text(text.substr(piece_start, at - piece_start), language), lower ? lower_style() : style,
                   saturating_add(start, piece_units));
      piece_start = at;
      piece_units = units;
    }
    lower = is_lower;
    units += c > 0xFFFF ? 2 : 1;
  }
  cutter.piece(uppercase_text(text.substr(piece_start), language), lower ? lower_style() : style,
               saturating_add(start, piece_units));
}

std::optional<std::string> bullet_label(drawingml::AutoNumberCounters& counters, const model::ParagraphProperties& p,
                                        const ParagraphInput& paragraph) {
  const bool has_text = std::ranges::any_of(paragraph.runs, [](const InputRun& run) { return !run.text.empty(); });
  const drawingml::AutoNumberLabel label =
      drawingml::next_auto_number_label(counters, p.bullet.to_optional(), paragraph.level, has_text);
  if (const auto* numbered = std::get_if<drawingml::NumberedLabel>(&label)) return numbered->text;
  if (const auto* character = std::get_if<drawingml::CharacterLabel>(&label)) return character->text;
  if (const auto* number = std::get_if<drawingml::NumberOnlyLabel>(&label)) return std::to_string(number->number) + ".";
  return std::nullopt;
}

std::expected<ResolvedRunStyle, LayoutError> bullet_style(const text::FontStore& store, const model::Theme& theme,
                                                          const model::ParagraphProperties& p,
                                                          const ResolvedRunStyle& first, std::string& label) {
  ResolvedRunStyle style = first;
  if (const auto* typeface = p.bulletFont ? std::get_if<model::BulletFontTypeface>(&*p.bulletFont) : nullptr) {
    std::string family = typeface->value;
    if (family.starts_with('+')) family = std::string(pptx::style::resolve_theme_font_ref(&theme, family));
    if (const auto kind = text::classify_symbol_font(family)) label = map_symbol_bullet_text(label, *kind);
    auto face = text::select_run_face(store, family, style.bold, style.italic);
    if (!face) return std::unexpected(std::move(face.error()));
    style.face = std::move(*face);
    style.family = std::move(family);
  }
  if (const auto* color = p.bulletColor ? std::get_if<model::BulletColorValue>(&*p.bulletColor) : nullptr) {
    if (auto hex = pptx::style::resolve_color_hex(color->value, &theme)) style.color = std::move(*hex);
  }
  double size = first.size;
  if (p.bulletSize) {
    if (const auto* percent = std::get_if<model::BulletSizePercent>(&*p.bulletSize)) {
      size = percent->value * first.size;
    } else if (const auto* points = std::get_if<model::BulletSizePoints>(&*p.bulletSize)) {
      size = points->value;
    }
  }
  // A NaN size fails the lower bound and takes it.
  style.size = static_cast<float>(size >= 1 ? std::min(size, 4096.0) : 1.0);
  return style;
}

ParagraphAlignment alignment_of(std::string_view code, bool& justify) {
  justify = false;
  if (code == "ctr") return ParagraphAlignment::Center;
  if (code == "r") return ParagraphAlignment::Right;
  if (code == "just") {
    justify = true;
    return ParagraphAlignment::Justify;
  }
  if (code == "dist" || code == "justLow" || code == "thaiDist") return ParagraphAlignment::Justify;
  return ParagraphAlignment::Left;
}

std::vector<float> tab_stops_of(const model::ParagraphProperties& p, float margin_left) {
  std::vector<float> stops;
  if (p.tabStops) {
    for (std::int64_t stop : *p.tabStops) {
      const float px = emu_to_pixels(stop);
      if (px > 0) stops.push_back(px);
    }
  }
  if (p.indent && *p.indent < 0 && margin_left > 0) stops.push_back(margin_left);
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  return stops;
}

}  // namespace

std::expected<TextBodyLayout, LayoutError> layout_text_body(const text::FontStore& store, const model::Theme& theme,
                                                            std::span<const ParagraphInput> paragraphs,
                                                            const drawingml::ParagraphStyleSources& sources) {
  TextBodyLayout body;
  if (!paragraphs.empty()) {
    std::uint64_t bytes = 0;
    std::uint64_t runs = 0;
    for (const ParagraphInput& p : paragraphs) {
      for (const InputRun& run : p.runs) bytes += run.text.size();
      runs += p.runs.size();
    }
    if (bytes > kMaxTextBytes) {
      return std::unexpected(LayoutError::limit("text exceeds " + std::to_string(kMaxTextBytes) + " bytes"));
    }
    if (paragraphs.size() > kMaxTextParagraphs) {
      return std::unexpected(
          LayoutError::limit("more than " + std::to_string(kMaxTextParagraphs) + " text paragraphs"));
    }
    if (runs > kMaxTextRuns) {
      return std::unexpected(LayoutError::limit("more than " + std::to_string(kMaxTextRuns) + " text runs"));
    }
  }

  const float reduction = line_spacing_reduction(sources);
  drawingml::AutoNumberCounters counters;
  std::uint32_t cursor = 0;
  body.paragraphs.reserve(paragraphs.size());
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const ParagraphInput& input = paragraphs[i];
    const model::Bullet* own_bullet = input.bullet ? &*input.bullet : nullptr;
    const model::ParagraphProperties p =
        drawingml::resolve_inherited_paragraph_style(sources, i, input.level, own_bullet);
    const model::RunProperties* inherited = p.defaultRun ? &*p.defaultRun : nullptr;
    const std::optional<std::string> no_language;
    const std::optional<std::string>& language = inherited ? inherited->language : no_language;

    LayoutParagraph out;
    out.rtl = p.rtl.value_or(false);
    RunCutter cutter(store, out);
    for (const InputRun& run : input.runs) {
      auto style = text::resolve_run_font(store, theme, run.input, inherited);
      if (!style) return std::unexpected(std::move(style.error()));
      const std::uint32_t start = cursor;
      cursor = saturating_add(cursor, json::utf16_length(run.text));
      if (style->caps == 2 && !run.text.empty()) {
        cutter.piece(uppercase_text(run.text, language), cutter.style_index(*style), start);
      } else if (style->caps == 1 && !run.text.empty()) {
        small_caps_pieces(cutter, run.text, *style, start, language);
      } else {
        cutter.piece(run.text, cutter.style_index(*style), start);
      }
    }
    if (input.runs.empty()) {
      const model::RunProperties* end = end_properties(sources, i);
      auto style = text::resolve_run_font(store, theme, end ? text::inherited_run_input(*end, theme) : text::RunInput{},
                                          inherited);
      if (!style) return std::unexpected(std::move(style.error()));
      out.runs.push_back({std::string(), cutter.style_index(*style), cursor});
    }

    out.alignment = alignment_of(input.alignment ? *input.alignment : p.alignment.value_or(""), out.justify);
    out.margin_left = p.marginLeft ? emu_to_pixels(*p.marginLeft) : 0.0f;
    out.margin_right = p.marginRight ? emu_to_pixels(*p.marginRight) : 0.0f;
    out.indent = p.indent ? emu_to_pixels(*p.indent) : 0.0f;
    out.tab_stops = tab_stops_of(p, out.margin_left);
    const float tab_size = p.defaultTabSize ? emu_to_pixels(*p.defaultTabSize) : 0.0f;
    out.default_tab_size = tab_size >= 1 ? tab_size : 96.0f;
    out.line_spacing = p.lineSpacing;
    out.space_before = p.spaceBefore;
    out.space_after = p.spaceAfter;
    out.level = input.level;
    out.line_spacing_reduction = reduction;

    if (auto label = bullet_label(counters, p, input)) {
      auto style = bullet_style(store, theme, p, out.style_of(out.runs.front()), *label);
      if (!style) return std::unexpected(std::move(style.error()));
      out.bullet_text = std::move(*label);
      out.bullet_style = std::move(*style);
    }
    body.paragraphs.push_back(std::move(out));
    cursor = saturating_add(cursor, 1);
  }
  body.space_first_last =
      first_in_body_chain(sources, [](const model::TextBody& b) { return b.spaceFirstLastPara; }).value_or(false);
  return body;
}

VerticalTextKind classify_vertical_text(const std::optional<std::string>& value) {
  if (!value) return VerticalTextKind::Horizontal;
  if (*value == "vert" || *value == "eaVert") return VerticalTextKind::Vertical;
  if (*value == "vert270") return VerticalTextKind::Vertical270;
  if (*value == "mongolianVert") return VerticalTextKind::MongolianVertical;
  if (*value == "wordArtVert" || *value == "wordArtVertRtl") return VerticalTextKind::WordArtVertical;
  return VerticalTextKind::Horizontal;
}

std::string uppercase_text(std::string_view text, const std::optional<std::string>& language) {
  const bool turkic =
      language && (ascii_prefix_ignoring_case(*language, "tr") || ascii_prefix_ignoring_case(*language, "az"));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    if (turkic && c == U'i') {
      c = 0x0130;
    } else if (turkic && c == 0x0131) {
      c = U'I';
    } else if (c <= 0xB4) {
      if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    } else {
      const char32_t upper = text::single_upper_case(c);
      if ((upper > 0xFFFF) == (c > 0xFFFF)) c = upper;
    }
    append_utf8(out, c);
  }
  return out;
}

std::string map_symbol_bullet_text(std::string_view text, text::SymbolFontKind kind) {
  const std::span<const SymbolPair> pairs = symbol_pairs(kind);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    if ((c >= 0x21 && c <= 0xFF) || (c >= 0xF021 && c <= 0xF0FF)) {
      const auto low = static_cast<std::uint8_t>(c & 0xFF);
      const auto found = std::ranges::find(pairs, low, &SymbolPair::code);
      c = found != pairs.end() ? found->shape : 0x2022;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace velmora::render

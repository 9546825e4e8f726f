#pragma once
// Text body preparation: the paragraphs of one story or table cell with their
// inherited properties resolved, their runs styled and cut where the capitals
// or the direction change, their bullets numbered and styled, and margins,
// indents and tab stops in pixels, ready for line layout.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawingml/style/paragraph_inheritance.hpp"
#include "pptx/model/text_bullet.hpp"
#include "pptx/model/text_line_spacing.hpp"
#include "pptx/model/theme.hpp"
#include "text/font_store.hpp"
#include "text/layout_error.hpp"
#include "text/run_style.hpp"

namespace velmora::render {

namespace model = pptx::model;
using text::LayoutError;

// The limits of one text body.
inline constexpr std::uint64_t kMaxTextBytes = 4'194'304;
inline constexpr std::size_t kMaxTextParagraphs = 20'000;
inline constexpr std::size_t kMaxTextRuns = 100'000;

// A run as the story or the package model gives it: its own settings and the
// text it shows.
struct InputRun {
  text::RunInput input;
  std::string text;
};

struct ParagraphInput {
  std::vector<InputRun> runs;
  std::optional<std::string> alignment;
  std::optional<model::Bullet> bullet;
  std::uint32_t level = 0;
};

// One styled piece of a paragraph. Its style is one of the paragraph's
// styles, which pieces of one run (and runs alike in style) share, so that
// code comparing the styles of pieces mostly finds the very same one.
struct LayoutRun {
  std::string text;
  std::uint32_t style = 0;  // index into the paragraph's styles
  std::uint32_t start = 0;  // UTF-16 story offset

  bool operator==(const LayoutRun&) const = default;
};

enum class ParagraphAlignment : std::uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };

struct LayoutParagraph {
  std::optional<model::LineSpacing> line_spacing;
  std::optional<model::LineSpacing> space_before;
  std::optional<model::LineSpacing> space_after;
  std::vector<float> tab_stops;                // ascending, no repeats
  std::vector<LayoutRun> runs;                 // never empty
  std::vector<text::ResolvedRunStyle> styles;  // those of the runs
  std::optional<std::string> bullet_text;
  std::optional<text::ResolvedRunStyle> bullet_style;  // present with the text
  std::uint32_t level = 0;
  float margin_left = 0;
  float margin_right = 0;
  float line_spacing_reduction = 0;  // 0 to 0.9
  float indent = 0;                  // negative for a hanging first line
  float default_tab_size = 96;
  bool justify = false;  // stretched lines ("just" only)
  bool rtl = false;
  ParagraphAlignment alignment = ParagraphAlignment::Left;

  const text::ResolvedRunStyle& style_of(const LayoutRun& run) const { return styles[run.style]; }
};

struct TextBodyLayout {
  std::vector<LayoutParagraph> paragraphs;
  bool space_first_last = false;
};

// Fails with the text limits (bytes, paragraphs, runs, in that order) and
// when no face is registered; nothing partial is returned.
std::expected<TextBodyLayout, LayoutError> layout_text_body(const text::FontStore& store, const model::Theme& theme,
                                                            std::span<const ParagraphInput> paragraphs,
                                                            const drawingml::ParagraphStyleSources& sources);

enum class VerticalTextKind : std::uint8_t {
  Horizontal = 0,
  Vertical = 1,
  Vertical270 = 2,
  MongolianVertical = 3,
  WordArtVertical = 4,
};

// The kind a body's "vert" value names, compared exactly.
VerticalTextKind classify_vertical_text(const std::optional<std::string>& value);

// Upper case that keeps the UTF-16 length, so offsets taken before it stay
// valid: a character whose upper case is longer or several characters stays.
// A Turkish or Azerbaijani language maps i to dotted capital I.
std::string uppercase_text(std::string_view text, const std::optional<std::string>& language);

// Symbol-font bullet characters as the Unicode shapes they draw; an unknown
// symbol becomes U+2022.
std::string map_symbol_bullet_text(std::string_view text, text::SymbolFontKind kind);

}  // namespace velmora::render

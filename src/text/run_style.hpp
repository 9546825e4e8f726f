#pragma once
// A run's style made concrete: the family its theme reference stands for, the
// registered face that draws it, its size, colour, spacing and decorations
// once its own settings are merged with the inherited ones.
//
// The host registers only some faces, so a run asking for a family or style
// without a face still gets one: another style of the family, else a face of
// the default family. Where the width table knows the requested family and
// style, the stand-in face is measured with that family's widths and line
// metrics.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/text_run.hpp"
#include "pptx/model/theme.hpp"
#include "text/font_store.hpp"
#include "text/layout_error.hpp"

namespace velmora::text {

struct ResolvedRunStyle {
  RegisteredFace face;
  std::string family;         // the family looked up, theme references resolved
  std::string color;          // "#" and six hex digits
  float size = 0;             // points: drives shaping and drawing
  float line_size = 0;        // points: drives the line metrics
  float letter_spacing = 0;   // points
  float baseline_offset = 0;  // pixels, positive raises the text
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint8_t caps = 0;  // 0 none, 1 small capitals, 2 all capitals

  bool operator==(const ResolvedRunStyle&) const = default;
};

// A run's own settings as text layout hands them over; absent ones are
// inherited.
struct RunInput {
  std::optional<double> size;            // points
  std::optional<double> letter_spacing;  // points
  std::optional<double> baseline_shift;  // percent of the size, positive raises
  std::optional<std::string> color;      // six hex digits, with or without "#"
  std::optional<std::string> family;     // a typeface or a theme reference ("+mn-lt")
  std::optional<std::string> underline;  // an underline style name; "none" is none
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<std::uint8_t> caps;

  bool operator==(const RunInput&) const = default;
};

// The run's settings over the inherited ones (the paragraph level's run
// properties), with defaults for what neither gives: the theme's minor latin
// typeface, 18 points, black. Out-of-range sizes, spacings and shifts are
// replaced or clamped. Fails only when no face is registered.
std::expected<ResolvedRunStyle, LayoutError> resolve_run_font(const FontStore& store, const pptx::model::Theme& theme,
                                                              const RunInput& run,
                                                              const pptx::model::RunProperties* inherited);

// The run input a set of model run properties stands for, its colour resolved
// against the theme. Hyperlink text without a colour or underline of its own
// takes the theme's hyperlink colour and a single underline.
RunInput inherited_run_input(const pptx::model::RunProperties& properties, const pptx::model::Theme& theme);

// The face for a family and style: the registered face of that family and
// style, else one of the family's other styles, else the default family's
// face nearest in style (a wrong weight counts worse than a wrong slant). A
// stand-in face carries the width-table overrides of the requested family and
// style. Fails only when no face is registered.
std::expected<RegisteredFace, LayoutError> select_run_face(const FontStore& store, std::string_view family, bool bold,
                                                           bool italic);

// A substitute face standing in for (normalized family, bold, italic): its
// family text and id, the requested family as its normalized family, and the
// overrides of that family's width-table row when the table has one.
RegisteredFace resolve_fallback_face(const FontStore& store, const RegisteredFace& substitute,
                                     std::string_view normalized_family, bool bold, bool italic);

// A part of a run to be shaped in one face, from a byte offset of the run's
// text; `substitute` names a face other than the run's.
struct RunSegment {
  std::size_t start = 0;
  std::optional<RegisteredFace> substitute;
};

// The store keeps no per-character fallback faces, so a run is always one
// segment, shaped whole in its own face; characters the face lacks are shaped
// as its missing glyph.
std::vector<RunSegment> split_run_by_coverage(const FontStore& store, const RegisteredFace& face, std::string_view text,
                                              bool bold, bool italic);

enum class SymbolFontKind : std::uint8_t { Wingdings, Wingdings2, Wingdings3, Webdings };

// The symbol font a family names: White_Space trimmed, ASCII letters compared
// without case ("  WINGDINGS 2 " is Wingdings2, "Wingdings2" is none).
std::optional<SymbolFontKind> classify_symbol_font(std::string_view family);

}  // namespace velmora::text

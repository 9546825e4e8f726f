#pragma once
// Runs of paragraph text and their character settings.
#include <optional>
#include <string>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/effects.hpp"

namespace velmora::pptx::model {

// Capitalisation; written as "none", "small", "all".
enum class TextCaps { none, small, all };

// Character settings of a run. Every member is optional: absent means the run
// does not set it (an absent `bold` differs from false, `underline` "none"
// differs from absent). Equality is member by member; doubles compare as
// IEEE values (NaN never equal, 0.0 == -0.0).
struct RunProperties {
  std::optional<double> fontSizePt;   // points
  std::optional<double> spacingPt;    // character spacing, points
  std::optional<double> baselinePct;  // baseline offset, per cent
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<std::string> underline;  // DrawingML underline type, verbatim
  std::optional<TextCaps> caps;
  std::optional<std::string> fontFamily;  // Latin typeface
  Boxed<ColorValue> color;                // out of line: most runs inherit their colour
  std::optional<std::string> language;
  std::optional<std::string> hyperlinkRelationshipId;
  Boxed<ShapeEffects> effects;  // rare on runs: kept out of line
  bool operator==(const RunProperties&) const = default;
};

// One run: plain text, a line break (text "\n", lineBreak true) or a field
// (fieldId / fieldType set).
struct TextRun {
  std::string text;
  RunProperties properties;
  std::optional<std::string> fieldId;
  std::optional<std::string> fieldType;
  bool lineBreak = false;
  bool operator==(const TextRun&) const = default;
};

}  // namespace velmora::pptx::model

// TextCaps: "none", "small", "all" (or {"small":null}).
template <>
struct velmora::json::enum_traits<velmora::pptx::model::TextCaps> {
  static constexpr std::array<std::string_view, 3> variants{"none", "small", "all"};
};

// RunProperties: eight members always written (null when absent); spacingPt,
// baselinePct, caps and effects only when present (and defaulted at the end
// of the array form).
template <>
struct velmora::json::record_traits<velmora::pptx::model::RunProperties> {
  using R = velmora::pptx::model::RunProperties;
  static constexpr std::string_view name = "RunProperties";
  static constexpr auto members = std::tuple{
      json::member("fontSizePt", &R::fontSizePt),
      json::member("spacingPt", &R::spacingPt).omit_absent().defaulted(),
      json::member("baselinePct", &R::baselinePct).omit_absent().defaulted(),
      json::member("bold", &R::bold),
      json::member("italic", &R::italic),
      json::member("underline", &R::underline),
      json::member("caps", &R::caps).omit_absent().defaulted(),
      json::member("fontFamily", &R::fontFamily),
      json::member("color", &R::color),
      json::member("language", &R::language),
      json::member("hyperlinkRelationshipId", &R::hyperlinkRelationshipId),
      json::member("effects", &R::effects).omit_absent().defaulted(),
  };
};

// TextRun: all five members always written; fieldId and fieldType may be
// missing in the object form.
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextRun> {
  using R = velmora::pptx::model::TextRun;
  static constexpr std::string_view name = "TextRun";
  static constexpr auto members = std::tuple{
      json::member("text", &R::text),           json::member("properties", &R::properties),
      json::member("fieldId", &R::fieldId),     json::member("fieldType", &R::fieldType),
      json::member("lineBreak", &R::lineBreak),
  };
};

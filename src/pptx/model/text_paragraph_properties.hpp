#pragma once
// Formatting of one paragraph, or of one level of a list style.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/text_bullet.hpp"
#include "pptx/model/text_line_spacing.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::model {

// Every member but `level` is optional and absent is a value of its own: an
// absent margin is not 0, an absent tab-stop list is not an empty one. The
// default-constructed record is the empty record (level 0, all else absent).
struct ParagraphProperties {
  std::optional<std::string> alignment;  // DrawingML "algn" code, verbatim
  std::uint32_t level = 0;
  std::optional<std::int64_t> marginLeft;   // EMU
  std::optional<std::int64_t> marginRight;  // EMU
  std::optional<std::int64_t> indent;       // EMU
  Boxed<Bullet> bullet;                     // out of line, as the other bullet settings: most levels have none
  std::optional<LineSpacing> lineSpacing;
  std::optional<LineSpacing> spaceBefore;
  std::optional<LineSpacing> spaceAfter;
  Boxed<BulletFont> bulletFont;
  Boxed<BulletColor> bulletColor;  // out of line: rarely set
  std::optional<BulletSize> bulletSize;
  std::optional<std::int64_t> defaultTabSize;         // EMU
  std::optional<std::vector<std::int64_t>> tabStops;  // EMU, kept in the order held
  std::optional<bool> rtl;
  Boxed<RunProperties> defaultRun;  // kept out of line: most paragraphs have none
  bool operator==(const ParagraphProperties&) const = default;
};

// Per-level list: entry i holds the settings of outline level i + 1.
using ParagraphPropertiesList = std::vector<ParagraphProperties>;

}  // namespace velmora::pptx::model

// alignment, marginLeft, indent, bullet and defaultRun are always written
// (null when absent); level always; the other ten only when present, and
// they may be left off the end of the array form.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ParagraphProperties> {
  using R = velmora::pptx::model::ParagraphProperties;
  static constexpr std::string_view name = "ParagraphProperties";
  static constexpr auto members = std::tuple{
      json::member("alignment", &R::alignment),
      json::member("level", &R::level),
      json::member("marginLeft", &R::marginLeft),
      json::member("marginRight", &R::marginRight).omit_absent().defaulted(),
      json::member("indent", &R::indent),
      json::member("bullet", &R::bullet),
      json::member("lineSpacing", &R::lineSpacing).omit_absent().defaulted(),
      json::member("spaceBefore", &R::spaceBefore).omit_absent().defaulted(),
      json::member("spaceAfter", &R::spaceAfter).omit_absent().defaulted(),
      json::member("bulletFont", &R::bulletFont).omit_absent().defaulted(),
      json::member("bulletColor", &R::bulletColor).omit_absent().defaulted(),
      json::member("bulletSize", &R::bulletSize).omit_absent().defaulted(),
      json::member("defaultTabSize", &R::defaultTabSize).omit_absent().defaulted(),
      json::member("tabStops", &R::tabStops).omit_absent().defaulted(),
      json::member("rtl", &R::rtl).omit_absent().defaulted(),
      json::member("defaultRun", &R::defaultRun),
  };
};

#pragma once
// The text content of a shape or a table cell with its body-level settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/text_paragraph.hpp"
#include "pptx/model/text_paragraph_properties.hpp"

namespace velmora::pptx::model {

// Overflow behaviour; written as "overflow", "clip", "ellipsis".
enum class TextOverflow { overflow, clip, ellipsis };

// Autofit, a tagged union on "type". Variant index = declaration order:
// none ("none"), shape ("shape"), normal ("normal").
struct TextAutofitNone {
  bool operator==(const TextAutofitNone&) const = default;
};
struct TextAutofitShape {
  bool operator==(const TextAutofitShape&) const = default;
};
struct TextAutofitNormal {
  std::optional<double> fontScale;           // fraction: 0.9 is 90 %
  std::optional<double> lineSpaceReduction;  // fraction: 0.2 is 20 %
  bool operator==(const TextAutofitNormal&) const = default;
};
using TextAutofit = std::variant<TextAutofitNone, TextAutofitShape, TextAutofitNormal>;

// An absent member means the body does not set it (an absent inset is not 0).
struct TextBody {
  std::optional<std::string> anchor;    // bodyPr "anchor", verbatim
  std::optional<std::string> vertical;  // bodyPr "vert", verbatim
  std::optional<bool> compatLineSpacing;
  std::optional<bool> spaceFirstLastPara;
  std::optional<TextAutofit> autofit;
  std::optional<bool> wrap;
  std::optional<TextOverflow> verticalOverflow;
  std::optional<TextOverflow> horizontalOverflow;
  std::optional<std::int64_t> insetLeft;    // EMU
  std::optional<std::int64_t> insetTop;     // EMU
  std::optional<std::int64_t> insetRight;   // EMU
  std::optional<std::int64_t> insetBottom;  // EMU
  ParagraphPropertiesList listStyle;
  Boxed<ParagraphProperties> defaultListStyle;  // out of line: most bodies have none
  std::vector<TextParagraph> paragraphs;
  bool operator==(const TextBody&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::enum_traits<velmora::pptx::model::TextOverflow> {
  static constexpr std::array<std::string_view, 3> variants{"overflow", "clip", "ellipsis"};
};

// TextAutofit: internally tagged on "type"; normal writes both fractions
// (null when absent) and needs both in the array form.
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextAutofitNone> {
  static constexpr std::string_view name = "TextAutofit::None";
  static constexpr std::string_view expecting = "struct variant TextAutofit::None";
  static constexpr auto members = std::tuple<>{};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextAutofitShape> {
  static constexpr std::string_view name = "TextAutofit::Shape";
  static constexpr std::string_view expecting = "struct variant TextAutofit::Shape";
  static constexpr auto members = std::tuple<>{};
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextAutofitNormal> {
  using R = velmora::pptx::model::TextAutofitNormal;
  static constexpr std::string_view name = "TextAutofit::Normal";
  static constexpr std::string_view expecting = "struct variant TextAutofit::Normal";
  static constexpr auto members = std::tuple{
      json::member("fontScale", &R::fontScale),
      json::member("lineSpaceReduction", &R::lineSpaceReduction),
  };
};
template <>
struct velmora::json::tagged_traits<velmora::pptx::model::TextAutofit> {
  static constexpr std::string_view name = "TextAutofit";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 3> variants{"none", "shape", "normal"};
};

// TextBody: anchor, vertical, autofit and the four insets always written
// (null when absent); the two flags, wrap, the overflows and the default list
// style only when present; listStyle only when not empty (empty when
// missing); paragraphs always, and required.
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextBody> {
  using R = velmora::pptx::model::TextBody;
  static constexpr std::string_view name = "TextBody";
  static constexpr auto members = std::tuple{
      json::member("anchor", &R::anchor),
      json::member("vertical", &R::vertical),
      json::member("compatLineSpacing", &R::compatLineSpacing).omit_absent().defaulted(),
      json::member("spaceFirstLastPara", &R::spaceFirstLastPara).omit_absent().defaulted(),
      json::member("autofit", &R::autofit),
      json::member("wrap", &R::wrap).omit_absent().defaulted(),
      json::member("verticalOverflow", &R::verticalOverflow).omit_absent().defaulted(),
      json::member("horizontalOverflow", &R::horizontalOverflow).omit_absent().defaulted(),
      json::member("insetLeft", &R::insetLeft),
      json::member("insetTop", &R::insetTop),
      json::member("insetRight", &R::insetRight),
      json::member("insetBottom", &R::insetBottom),
      json::member("listStyle", &R::listStyle).omit_empty().defaulted(),
      json::member("defaultListStyle", &R::defaultListStyle).omit_absent().defaulted(),
      json::member("paragraphs", &R::paragraphs),
  };
};

#pragma once
// The text content of a shape or a table cell with its body-level settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
    std::optional<double> fontScale;            // fraction: 0.9 is 90 %
    std::optional<double> lineSpaceReduction;  // fraction: 0.2 is 20 %
    bool operator==(const TextAutofitNormal&) const = default;
};
using TextAutofit = std::variant<TextAutofitNone, TextAutofitShape, TextAutofitNormal>;

// An absent member means the body does not set it (an absent inset is not 0).
struct TextBody {
    std::optional<std::string> anchor;     // bodyPr "anchor", verbatim
    std::optional<std::string> vertical;   // bodyPr "vert", verbatim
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
    std::optional<ParagraphProperties> defaultListStyle;
    std::vector<TextParagraph> paragraphs;
    bool operator==(const TextBody&) const = default;
};

inline bool text_autofit_eq(const TextAutofit& a, const TextAutofit& b) { return a == b; }
inline bool text_body_eq(const TextBody& a, const TextBody& b) { return a == b; }

}  // namespace velmora::pptx::model

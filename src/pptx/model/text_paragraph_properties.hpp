#pragma once
// Formatting of one paragraph, or of one level of a list style.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/text_bullet.hpp"
#include "pptx/model/text_line_spacing.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::model {

// Every member but `level` is optional and absent is a value of its own: an
// absent margin is not 0, an absent tab-stop list is not an empty one. The
// default-constructed record is the empty record (level 0, all else absent).
struct ParagraphProperties {
    std::optional<std::string> alignment;         // DrawingML "algn" code, verbatim
    std::uint32_t level = 0;
    std::optional<std::int64_t> marginLeft;      // EMU
    std::optional<std::int64_t> marginRight;     // EMU
    std::optional<std::int64_t> indent;           // EMU
    std::optional<Bullet> bullet;
    std::optional<LineSpacing> lineSpacing;
    std::optional<LineSpacing> spaceBefore;
    std::optional<LineSpacing> spaceAfter;
    std::optional<BulletFont> bulletFont;
    std::optional<BulletColor> bulletColor;
    std::optional<BulletSize> bulletSize;
    std::optional<std::int64_t> defaultTabSize; // EMU
    std::optional<std::vector<std::int64_t>> tabStops;  // EMU, kept in the order held
    std::optional<bool> rtl;
    std::optional<RunProperties> defaultRun;
    bool operator==(const ParagraphProperties&) const = default;
};

// Per-level list: entry i holds the settings of outline level i + 1.
using ParagraphPropertiesList = std::vector<ParagraphProperties>;

inline bool paragraph_properties_eq(const ParagraphProperties& a, const ParagraphProperties& b) {
    return a == b;
}

}  // namespace velmora::pptx::model

#pragma once
// Runs of paragraph text and their character settings.
#include <optional>
#include <string>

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
    std::optional<double> fontSizePt;     // points
    std::optional<double> spacingPt;       // character spacing, points
    std::optional<double> baselinePct;     // baseline offset, per cent
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<std::string> underline;   // DrawingML underline type, verbatim
    std::optional<TextCaps> caps;
    std::optional<std::string> fontFamily; // Latin typeface
    std::optional<ColorValue> color;
    std::optional<std::string> language;
    std::optional<std::string> hyperlinkRelationshipId;
    std::optional<ShapeEffects> effects;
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

inline bool run_properties_eq(const RunProperties& a, const RunProperties& b) { return a == b; }

}  // namespace velmora::pptx::model

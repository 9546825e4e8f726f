#pragma once
// Paragraphs of a text body and the text style set of a slide master.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "pptx/model/text_paragraph_properties.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::model {

struct TextParagraph {
    ParagraphProperties properties;           // the empty record when the source has none
    std::vector<TextRun> runs;                // reading order
    std::optional<RunProperties> endProperties;  // settings of the end-of-paragraph mark
    bool operator==(const TextParagraph&) const = default;
};

// The three list styles of a slide master (title, body, other text).
struct TextStyleSet {
    ParagraphPropertiesList title;
    ParagraphPropertiesList body;
    ParagraphPropertiesList other;
    bool operator==(const TextStyleSet&) const = default;
};

// Pairwise equality of two paragraph lists of the same length (the caller
// compares the lengths first).
inline bool text_paragraph_slice_eq(std::span<const TextParagraph> a, std::span<const TextParagraph> b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

}  // namespace velmora::pptx::model

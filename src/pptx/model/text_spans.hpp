#pragma once
// Paragraph and field spans of a story's projected text, as read answers list
// them. Offsets count UTF-16 code units of the projected text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::pptx::model {

struct FieldSpan {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::optional<std::string> fieldType;  // left out of the JSON when absent
    bool operator==(const FieldSpan&) const = default;
};

struct ParagraphSpan {
    std::string paragraphId;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::vector<std::uint32_t> lineBreaks;  // ascending offsets of line feeds inside the paragraph
    std::vector<FieldSpan> fields;
    bool editable = false;
    bool operator==(const ParagraphSpan&) const = default;
};

}  // namespace velmora::pptx::model

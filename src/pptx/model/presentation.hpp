#pragma once
// The presentation part: slide size, slide list and masters. `Presentation` is
// the model record, not the Python value class of the same name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/text_paragraph_properties.hpp"

namespace velmora::pptx::model {

// One entry of the presentation's slide list, in deck order.
struct SlideReference {
    std::uint32_t id = 0;
    std::string relationshipId;  // presentation part's relationship to the slide
    std::string partPath;        // the slide part

    bool operator==(const SlideReference&) const = default;
};

struct Presentation {
    std::string partPath;
    std::int64_t widthEmu = 0;
    std::int64_t heightEmu = 0;
    std::int32_t firstSlideNum = 1;
    std::vector<SlideReference> slides;
    std::vector<std::string> masterPartPaths;
    std::vector<ParagraphProperties> defaultTextStyle;  // one per outline level
    std::optional<ParagraphProperties> defaultTextParagraph;

    bool operator==(const Presentation&) const = default;
};

}  // namespace velmora::pptx::model

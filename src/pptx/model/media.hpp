#pragma once
// A media part of the package (an image or another embedded file).
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::pptx::model {

struct MediaPart {
    std::string partPath;
    std::string contentType;
    std::vector<std::uint8_t> bytes;

    bool operator==(const MediaPart&) const = default;
};

}  // namespace velmora::pptx::model

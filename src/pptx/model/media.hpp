#pragma once
// A media part of the package (an image or another embedded file).
#include <cstdint>
#include <string>
#include <vector>

#include "json/record.hpp"
namespace velmora::pptx::model {

struct MediaPart {
  std::string partPath;
  std::string contentType;
  std::vector<std::uint8_t> bytes;

  bool operator==(const MediaPart&) const = default;
};

}  // namespace velmora::pptx::model

// The bytes are written as one Base64 string and read from Base64 or from an
// array of integers 0..255.
template <>
struct velmora::json::record_traits<velmora::pptx::model::MediaPart> {
  using R = velmora::pptx::model::MediaPart;
  static constexpr std::string_view name = "MediaPart";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("contentType", &R::contentType),
      json::member("bytes", &R::bytes),
  };
};

#pragma once
// The presentation part: slide size, slide list and masters. `Presentation` is
// the model record, not the Python value class of the same name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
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

template <>
struct velmora::json::record_traits<velmora::pptx::model::SlideReference> {
  using R = velmora::pptx::model::SlideReference;
  static constexpr std::string_view name = "SlideReference";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("relationshipId", &R::relationshipId),
      json::member("partPath", &R::partPath),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::Presentation> {
  using R = velmora::pptx::model::Presentation;
  static constexpr std::string_view name = "Presentation";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("widthEmu", &R::widthEmu),
      json::member("heightEmu", &R::heightEmu),
      json::member("firstSlideNum", &R::firstSlideNum).omit_if_equal<1>().defaulted(),
      json::member("slides", &R::slides),
      json::member("masterPartPaths", &R::masterPartPaths),
      json::member("defaultTextStyle", &R::defaultTextStyle).omit_empty().defaulted(),
      json::member("defaultTextParagraph", &R::defaultTextParagraph).omit_absent().defaulted(),
  };
};

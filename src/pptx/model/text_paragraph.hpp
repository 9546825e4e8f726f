#pragma once
// Paragraphs of a text body and the text style set of a slide master.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/text_paragraph_properties.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::model {

struct TextParagraph {
  ParagraphProperties properties;      // the empty record when the source has none
  std::vector<TextRun> runs;           // reading order
  Boxed<RunProperties> endProperties;  // settings of the end-of-paragraph mark (out of line)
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

// TextParagraph: all three members always written (endProperties null when
// absent); in the array form all three must be there.
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextParagraph> {
  using R = velmora::pptx::model::TextParagraph;
  static constexpr std::string_view name = "TextParagraph";
  static constexpr auto members = std::tuple{
      json::member("properties", &R::properties),
      json::member("runs", &R::runs),
      json::member("endProperties", &R::endProperties),
  };
};

// TextStyleSet: three level lists, all required, always written ([] when empty).
template <>
struct velmora::json::record_traits<velmora::pptx::model::TextStyleSet> {
  using R = velmora::pptx::model::TextStyleSet;
  static constexpr std::string_view name = "TextStyleSet";
  static constexpr auto members = std::tuple{
      json::member("title", &R::title),
      json::member("body", &R::body),
      json::member("other", &R::other),
  };
};

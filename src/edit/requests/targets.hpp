#pragma once
// The records that address the deck from a JSON request: a slide, a shape of a
// slide, a story of a shape, and a text range given by UTF-16 offsets or by a
// search text. All are strict: an unknown key is refused. A text target is
// tagged on "kind"; the echo of a step's target (EditTarget) adds the story,
// shape and slide forms and is only ever written.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "json/record.hpp"
#include "json/value.hpp"

namespace velmora::edit::requests {

// A UTF-16 range [start, end) of one story.
struct TextRange {
  std::string slideId;
  std::string shapeId;
  std::string storyId;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const TextRange&) const = default;
};

struct SlideTarget {
  std::string slideId;
  bool operator==(const SlideTarget&) const = default;
};

struct ShapeTarget {
  std::string slideId;
  std::string shapeId;
  bool operator==(const ShapeTarget&) const = default;
};

struct StoryTarget {
  std::string slideId;
  std::string shapeId;
  std::string storyId;
  bool operator==(const StoryTarget&) const = default;
};

// The one occurrence of `text` in the story `within`.
struct SearchTarget {
  StoryTarget within;
  std::string text;
  bool operator==(const SearchTarget&) const = default;
};

using TextTargetVariant = std::variant<TextRange, SearchTarget>;
struct TextTarget : TextTargetVariant {
  using TextTargetVariant::TextTargetVariant;
  TextTargetVariant& as_variant() { return *this; }
  const TextTargetVariant& as_variant() const { return *this; }
};

using EditTargetVariant = std::variant<TextRange, SearchTarget, StoryTarget, ShapeTarget, SlideTarget>;
struct EditTarget : EditTargetVariant {
  using EditTargetVariant::EditTargetVariant;
  EditTargetVariant& as_variant() { return *this; }
  const EditTargetVariant& as_variant() const { return *this; }
};

// {"end", "shapeId", "slideId", "start", "storyId"} as a value object, with
// the member "kind" holding the tag when one is given (range anchors and the
// range targets of edit requests give "range").
json::Value text_range_to_json_value(const TextRange& range, std::optional<std::string_view> tag = std::nullopt);
// The echo as a value object tagged by "kind".
json::Value edit_target_to_json_value(const EditTarget& target);

}  // namespace velmora::edit::requests

template <>
struct velmora::json::record_traits<velmora::edit::requests::TextRange> {
  using R = velmora::edit::requests::TextRange;
  static constexpr std::string_view name = "TextRange";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{
      json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId), json::member("storyId", &R::storyId),
      json::member("start", &R::start),     json::member("end", &R::end),
  };
};
template <>
struct velmora::json::record_traits<velmora::edit::requests::SlideTarget> {
  using R = velmora::edit::requests::SlideTarget;
  static constexpr std::string_view name = "SlideTarget";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId)};
};
template <>
struct velmora::json::record_traits<velmora::edit::requests::ShapeTarget> {
  using R = velmora::edit::requests::ShapeTarget;
  static constexpr std::string_view name = "ShapeTarget";
  static constexpr bool deny_unknown = true;
  static constexpr auto members =
      std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId)};
};
template <>
struct velmora::json::record_traits<velmora::edit::requests::StoryTarget> {
  using R = velmora::edit::requests::StoryTarget;
  static constexpr std::string_view name = "StoryTarget";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("slideId", &R::slideId), json::member("shapeId", &R::shapeId),
                                             json::member("storyId", &R::storyId)};
};
template <>
struct velmora::json::record_traits<velmora::edit::requests::SearchTarget> {
  using R = velmora::edit::requests::SearchTarget;
  static constexpr std::string_view name = "SearchTarget";
  static constexpr std::string_view expecting = "struct variant TextTarget::Search";
  static constexpr bool deny_unknown = true;
  static constexpr auto members = std::tuple{json::member("within", &R::within), json::member("text", &R::text)};
};
template <>
struct velmora::json::tagged_traits<velmora::edit::requests::TextTarget> {
  static constexpr std::string_view name = "TextTarget";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> variants{"range", "search"};
  static auto& as_variant(velmora::edit::requests::TextTarget& t) { return t.as_variant(); }
  static const auto& as_variant(const velmora::edit::requests::TextTarget& t) { return t.as_variant(); }
};
template <>
struct velmora::json::tagged_traits<velmora::edit::requests::EditTarget> {
  static constexpr std::string_view name = "EditTarget";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 5> variants{"range", "search", "story", "shape", "slide"};
  static auto& as_variant(velmora::edit::requests::EditTarget& t) { return t.as_variant(); }
  static const auto& as_variant(const velmora::edit::requests::EditTarget& t) { return t.as_variant(); }
};

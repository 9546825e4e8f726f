#pragma once
// The members that every node of a shape tree carries: identity, placeholder
// reference and transform.
#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
namespace velmora::pptx::model {

// Where a node stands and how it is turned. Offsets and sizes are EMU in the
// parent's coordinate space; the child members describe a group's own child
// coordinate space and are absent for other nodes.
struct ShapeTransform {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double rotationDeg = 0.0;  // degrees; always finite
  bool flipH = false;
  bool flipV = false;
  std::optional<std::int64_t> childX;
  std::optional<std::int64_t> childY;
  std::optional<std::int64_t> childWidth;
  std::optional<std::int64_t> childHeight;

  bool operator==(const ShapeTransform&) const = default;
};

// Reference to a placeholder of the slide, layout or master; the strings are
// kept exactly as the source writes them.
struct Placeholder {
  std::optional<std::string> placeholderType;
  std::optional<std::uint32_t> index;
  std::optional<std::string> orientation;
  std::optional<std::string> size;

  bool operator==(const Placeholder&) const = default;
};

// The six members shared by every node kind. In JSON they stand directly in
// the node's own object, after its "kind" tag.
struct ShapeCommon {
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> description;
  bool hidden = false;
  std::optional<Placeholder> placeholder;
  ShapeTransform transform;

  bool operator==(const ShapeCommon&) const = default;
};

}  // namespace velmora::pptx::model

// ShapeTransform: eleven members, the four child members written as null when
// absent (and present, as null, in the array form).
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeTransform> {
  using R = velmora::pptx::model::ShapeTransform;
  static constexpr std::string_view name = "ShapeTransform";
  static constexpr auto members = std::tuple{
      json::member("x", &R::x),
      json::member("y", &R::y),
      json::member("width", &R::width),
      json::member("height", &R::height),
      json::member("rotationDeg", &R::rotationDeg),
      json::member("flipH", &R::flipH),
      json::member("flipV", &R::flipV),
      json::member("childX", &R::childX),
      json::member("childY", &R::childY),
      json::member("childWidth", &R::childWidth),
      json::member("childHeight", &R::childHeight),
  };
};

// Placeholder: four optional members, always written (null when absent).
template <>
struct velmora::json::record_traits<velmora::pptx::model::Placeholder> {
  using R = velmora::pptx::model::Placeholder;
  static constexpr std::string_view name = "Placeholder";
  static constexpr auto members = std::tuple{
      json::member("placeholderType", &R::placeholderType),
      json::member("index", &R::index),
      json::member("orientation", &R::orientation),
      json::member("size", &R::size),
  };
};

// ShapeCommon has no object of its own: node records flatten it into theirs.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ShapeCommon> {
  using R = velmora::pptx::model::ShapeCommon;
  static constexpr std::string_view name = "ShapeCommon";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("name", &R::name),
      json::member("description", &R::description),
      json::member("hidden", &R::hidden),
      json::member("placeholder", &R::placeholder),
      json::member("transform", &R::transform),
  };
};

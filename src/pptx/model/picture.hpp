#pragma once
// A picture of a shape tree (the "picture" node kind), also the fallback
// picture of an unknown graphic frame.
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/adjust_values.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/effects.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture_effects.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/shape_common.hpp"
#include "pptx/model/style.hpp"
namespace velmora::pptx::model {

struct Picture {
  ShapeCommon common;
  std::optional<std::string> relationshipId;  // r:embed of the image
  std::optional<std::string> mediaPartPath;   // resolved part path of the image
  PictureCrop crop;                           // srcRect
  std::vector<BlipEffect> effects;            // in the order they apply
  std::string geometry = "rect";
  AdjustValueMap adjustValues;
  Boxed<ShapeFill> fill;  // out of line: a third of the size of a shape
  Boxed<ShapeOutline> outline;
  Boxed<ShapeEffects> shapeEffects;
  Boxed<ShapeStyle> style;

  bool operator==(const Picture&) const = default;
};

}  // namespace velmora::pptx::model

// Picture: after the common members, relationshipId and mediaPartPath always
// (null when absent), crop always, effects only when not empty, geometry only
// when not "rect", adjustValues only when not empty, fill and outline always,
// shapeEffects and style only when present. Read from an object only.
template <>
struct velmora::json::record_traits<velmora::pptx::model::Picture> {
  using R = velmora::pptx::model::Picture;
  static bool is_rect(const std::string& geometry) { return geometry == "rect"; }
  static constexpr std::string_view name = "Picture";
  static constexpr auto members = std::tuple{
      json::flatten(&R::common),
      json::member("relationshipId", &R::relationshipId),
      json::member("mediaPartPath", &R::mediaPartPath),
      json::member("crop", &R::crop),
      json::member("effects", &R::effects).omit_empty().defaulted(),
      json::member("geometry", &R::geometry).omit_when(&is_rect).defaulted(),
      json::member("adjustValues", &R::adjustValues).omit_empty().defaulted(),
      json::member("fill", &R::fill),
      json::member("outline", &R::outline),
      json::member("shapeEffects", &R::shapeEffects).omit_absent(),
      json::member("style", &R::style).omit_absent(),
  };
};

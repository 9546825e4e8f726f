#pragma once
// An ordinary shape or connector of a shape tree (the "shape" node kind). This
// is the model record, not the Python value class of the same name.
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/adjust_values.hpp"
#include "pptx/model/boxed.hpp"
#include "pptx/model/custom_geometry.hpp"
#include "pptx/model/effects.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/shape_common.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/text_body.hpp"
namespace velmora::pptx::model {

// The large optional members are boxed so that shapes without them stay small.
struct Shape {
  ShapeCommon common;
  // Preset geometry name as the source gives it; "custom" for a custom
  // geometry; "rect" when the source names none.
  std::string geometry = "rect";
  // The source carries a preset geometry element (where adjust values are
  // written back on saving).
  bool hasPresetGeometry = true;
  std::vector<CustomGeometryPath> paths;  // custom geometry only
  Boxed<ShapeStyle> style;
  AdjustValueMap adjustValues;
  Boxed<ShapeFill> fill;  // out of line: a third of the size of a shape
  Boxed<PictureFill> pictureFill;
  Boxed<ShapeOutline> outline;
  Boxed<ShapeEffects> effects;
  Boxed<TextBody> text;

  bool operator==(const Shape&) const = default;
};

}  // namespace velmora::pptx::model

// Shape: "kind" and the common members come first (written by the node);
// then geometry always, hasPresetGeometry only when false, paths only when
// not empty, style only when present, adjustValues always ({} when empty),
// fill and outline and text always (null when absent), pictureFill and
// effects only when present. Read from an object only.
template <>
struct velmora::json::record_traits<velmora::pptx::model::Shape> {
  using R = velmora::pptx::model::Shape;
  static constexpr std::string_view name = "Shape";
  static constexpr auto members = std::tuple{
      json::flatten(&R::common),
      json::member("geometry", &R::geometry),
      json::member("hasPresetGeometry", &R::hasPresetGeometry).omit_if_equal<true>().defaulted(),
      json::member("paths", &R::paths).omit_empty().defaulted(),
      json::member("style", &R::style).omit_absent(),
      json::member("adjustValues", &R::adjustValues).defaulted(),
      json::member("fill", &R::fill),
      json::member("pictureFill", &R::pictureFill).omit_absent(),
      json::member("outline", &R::outline),
      json::member("effects", &R::effects).omit_absent(),
      json::member("text", &R::text),
  };
};

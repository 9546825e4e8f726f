#pragma once
// Slides, slide layouts and slide masters: the parts that carry a shape tree.
// Records refer to one another by part path only. `Slide` is the model record
// of a slide part, not the Python value class of the same name.
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/color_map.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/text_paragraph.hpp"
namespace velmora::pptx::model {

struct Slide {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> layoutPartPath;
  bool showMasterShapes = true;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;  // drawing order
  // The slide's own colour mapping; present (even empty) exactly when the
  // part carries an override.
  std::optional<ColorMap> colorMapOverride;
  std::string notes;  // plain notes text; empty when there are none
  std::optional<bool> hidden;

  bool operator==(const Slide&) const = default;
};

struct SlideLayout {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> layoutType;  // verbatim layout type attribute
  std::optional<std::string> masterPartPath;
  bool showMasterShapes = true;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;
  std::optional<ColorMap> colorMapOverride;

  bool operator==(const SlideLayout&) const = default;
};

struct SlideMaster {
  std::string partPath;
  std::optional<std::string> name;
  std::optional<std::string> themePartPath;
  std::vector<std::string> layoutPartPaths;
  std::optional<ShapeFill> background;
  std::optional<PictureFill> backgroundPicture;
  std::optional<StyleReference> backgroundReference;
  std::vector<ShapeNode> shapes;
  TextStyleSet textStyles;
  ColorMap colorMap;

  bool operator==(const SlideMaster&) const = default;
};

}  // namespace velmora::pptx::model

template <>
struct velmora::json::record_traits<velmora::pptx::model::Slide> {
  using R = velmora::pptx::model::Slide;
  static constexpr std::string_view name = "Slide";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("layoutPartPath", &R::layoutPartPath),
      json::member("showMasterShapes", &R::showMasterShapes),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("colorMapOverride", &R::colorMapOverride).omit_absent().defaulted(),
      json::member("notes", &R::notes).omit_empty().defaulted(),
      json::member("hidden", &R::hidden).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::SlideLayout> {
  using R = velmora::pptx::model::SlideLayout;
  static constexpr std::string_view name = "SlideLayout";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("layoutType", &R::layoutType),
      json::member("masterPartPath", &R::masterPartPath),
      json::member("showMasterShapes", &R::showMasterShapes),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("colorMapOverride", &R::colorMapOverride).omit_absent().defaulted(),
  };
};
template <>
struct velmora::json::record_traits<velmora::pptx::model::SlideMaster> {
  using R = velmora::pptx::model::SlideMaster;
  static constexpr std::string_view name = "SlideMaster";
  static constexpr auto members = std::tuple{
      json::member("partPath", &R::partPath),
      json::member("name", &R::name),
      json::member("themePartPath", &R::themePartPath),
      json::member("layoutPartPaths", &R::layoutPartPaths),
      json::member("background", &R::background),
      json::member("backgroundPicture", &R::backgroundPicture).omit_absent().defaulted(),
      json::member("backgroundReference", &R::backgroundReference).omit_absent().defaulted(),
      json::member("shapes", &R::shapes),
      json::member("textStyles", &R::textStyles),
      json::member("colorMap", &R::colorMap).omit_empty().defaulted(),
  };
};

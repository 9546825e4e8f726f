#pragma once
// The display list: the result of laying out one slide. Its size in pixels,
// its background paint and the items to paint in order, each positioned in
// f32 pixels (96 per inch, y down) with its outline paths, paint, stroke,
// shadow, transform or laid-out text. Hosts read it as compact JSON text, whose
// form is fixed byte for byte by the record descriptions below (members in
// text order, with their omission rules); the rasteriser reads it in memory.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "pptx/model/geometry_path_command.hpp"
#include "text/text_line.hpp"

namespace velmora::render {

using pptx::model::GeometryPathCommand;
using text::CaretStop;
using text::GlyphRun;
using text::PositionedGlyph;
using text::TextLine;

// An outline: commands in the item's unit square or box, f64 coordinates.
using DisplayPath = std::vector<GeometryPathCommand>;

inline constexpr std::uint32_t display_list_contract_version = 2;

enum class GradientType : std::uint8_t { linear, radial, rectangular, path };

struct PaintStop {
  std::string color;
  float position = 0;  // 0..1 along the gradient
  bool operator==(const PaintStop&) const = default;
};

struct SolidPaint {
  std::string color;
  bool operator==(const SolidPaint&) const = default;
};

struct GradientPaint {
  GradientType gradient_type = GradientType::linear;
  std::optional<float> angle_deg;
  std::vector<PaintStop> stops;
  bool operator==(const GradientPaint&) const = default;
};

// Tagged on "kind": solid, gradient.
using Paint = std::variant<SolidPaint, GradientPaint>;

struct StrokeEnd {
  std::string kind;  // the line-end type name
  float width = 0;
  float length = 0;
  bool operator==(const StrokeEnd&) const = default;
};

struct StrokeStyle {
  std::string color;
  std::optional<std::string> join;
  std::optional<StrokeEnd> head_end;
  std::optional<StrokeEnd> tail_end;
  std::optional<Paint> paint;  // a gradient outline, drawn instead of `color`
  float width = 0;
  bool dashed = false;
  bool operator==(const StrokeStyle&) const = default;
};

struct ShadowPath {
  DisplayPath path;
  std::optional<StrokeStyle> stroke;
  bool fill = false;  // the path is filled with the shadow colour
  bool operator==(const ShadowPath&) const = default;
};

struct DropShadow {
  std::string color;
  std::vector<ShadowPath> paths;
  float blur = 0;
  float dx = 0;
  float dy = 0;
  float scale_x = 1;
  float scale_y = 1;
  bool operator==(const DropShadow&) const = default;
};

struct BiLevelEffect {
  float threshold = 0;
  bool operator==(const BiLevelEffect&) const = default;
};
struct GrayscaleEffect {
  bool operator==(const GrayscaleEffect&) const = default;
};
struct AlphaEffect {
  float amount = 0;
  bool operator==(const AlphaEffect&) const = default;
};
struct LuminanceEffect {
  float brightness = 0;
  float contrast = 0;
  bool operator==(const LuminanceEffect&) const = default;
};
struct DuotoneEffect {
  std::string shadow;
  std::string highlight;
  bool operator==(const DuotoneEffect&) const = default;
};
struct ColorChangeEffect {
  std::string from;
  std::string to;
  bool use_alpha = true;
  bool operator==(const ColorChangeEffect&) const = default;
};

// Tagged on "kind", variants in this order.
using PictureEffect =
    std::variant<BiLevelEffect, GrayscaleEffect, AlphaEffect, LuminanceEffect, DuotoneEffect, ColorChangeEffect>;

// Rotation clockwise on the y-down page and mirroring, all about the centre
// of the item's box.
struct ItemTransform {
  float rotation_deg = 0;
  bool flip_h = false;
  bool flip_v = false;
  // NaN counts as a set rotation, so it is written (as null).
  bool is_identity() const { return rotation_deg == 0 && !flip_h && !flip_v; }
  bool operator==(const ItemTransform&) const = default;
};

enum class TextAlign : std::uint8_t { left, center, right, justify };
enum class TextAnchor : std::uint8_t { top, center, bottom };

struct DisplaySpan {
  std::string text;
  std::string font_family;
  std::string color;
  float font_size_pt = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const DisplaySpan&) const = default;
};

struct DisplayParagraph {
  std::vector<DisplaySpan> runs;
  std::uint32_t level = 0;
  std::optional<TextAlign> align;
  bool operator==(const DisplayParagraph&) const = default;
};

// Fractions (0..1) cut from each edge of the source picture.
struct ImageCrop {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  bool is_zero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const ImageCrop&) const = default;
};

struct ImageTile {
  float scale_x = 1;
  float scale_y = 1;
  bool operator==(const ImageTile&) const = default;
};

// Members every item has. `object_id` is the source shape's non-visual id
// (0 for the slide background picture); `shape_id` the deck, master or layout
// shape id, absent for items without such a source.
struct ItemBase {
  std::uint32_t object_id = 0;
  std::optional<std::string> shape_id;
  std::string name;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  ItemTransform transform;
  bool operator==(const ItemBase&) const = default;
};

struct ShapeItem : ItemBase {
  std::string geometry;
  DisplayPath path;
  bool geometry_fallback = false;  // the outline stands in for geometry without one
  std::optional<DisplayPath> clip;
  bool even_odd = false;
  std::map<std::string, float> adjust_values;  // ordered by name, byte-wise
  std::optional<Paint> fill;
  std::optional<StrokeStyle> stroke;
  std::optional<DropShadow> shadow;
  bool operator==(const ShapeItem&) const = default;
};

// The asset id of a picture whose media the package does not hold yet: this
// prefix, then the shape's id; the bytes are the shape's pending media.
inline constexpr std::string_view kPendingMediaPrefix = "pending-media:";

struct ImageItem : ItemBase {
  std::optional<std::string> asset_id;  // media part path, or kPendingMediaPrefix + shape id
  std::vector<PictureEffect> effects;   // in application order
  ImageCrop crop;
  std::optional<ImageTile> tile;
  std::optional<DisplayPath> path;  // clip outline
  bool geometry_fallback = false;
  std::optional<StrokeStyle> stroke;
  std::optional<DropShadow> shadow;
  bool operator==(const ImageItem&) const = default;
};

// Laid-out text; `name` is not written.
struct TextBoxItem : ItemBase {
  std::optional<DropShadow> text_shadow;
  std::optional<std::string> story_id;
  TextAnchor anchor = TextAnchor::top;
  std::vector<DisplayParagraph> paragraphs;
  std::vector<TextLine> lines;
  bool overflow = false;  // the text is taller than its area
  bool operator==(const TextBoxItem&) const = default;
};

// An empty frame standing in for content that cannot be drawn.
struct PlaceholderItem : ItemBase {
  std::optional<std::string> label;
  bool operator==(const PlaceholderItem&) const = default;
};

struct DisplayItem;

// Children painted in order, with a spoken description.
struct GroupItemBase : ItemBase {
  std::string label;
  std::vector<DisplayItem> primitives;
};
struct ChartItem : GroupItemBase {
  bool operator==(const ChartItem&) const;
};
struct TableItem : GroupItemBase {
  bool operator==(const TableItem&) const;
};

// Tagged on "kind": shape, image, textBox, placeholder, chart, table.
struct DisplayItem {
  std::variant<ShapeItem, ImageItem, TextBoxItem, PlaceholderItem, ChartItem, TableItem> value;
  bool operator==(const DisplayItem&) const = default;
};

inline bool ChartItem::operator==(const ChartItem& o) const {
  return static_cast<const ItemBase&>(*this) == o && label == o.label && primitives == o.primitives;
}
inline bool TableItem::operator==(const TableItem& o) const {
  return static_cast<const ItemBase&>(*this) == o && label == o.label && primitives == o.primitives;
}

struct DisplayList {
  std::uint32_t contract_version = display_list_contract_version;
  float width = 0;
  float height = 0;
  std::optional<Paint> background;  // slide layout always sets it
  std::vector<DisplayItem> primitives;
  bool operator==(const DisplayList&) const = default;
};

// Appends the compact JSON text of `list` to `out`. Never fails.
void write_display_list_json(const DisplayList& list, std::string& out);

}  // namespace velmora::render

// --- JSON form ------------------------------------------------------------------------------

namespace velmora::render::json_form {

bool is_zero(const float& v);
bool is_one(const float& v);
bool is_false(const bool& v);
bool is_true(const bool& v);
bool is_identity(const ItemTransform& t);
bool crop_is_zero(const ImageCrop& c);

// One path command: tagged on "type", coordinates under the path rule
// (shortest f64 digits, whole numbers with ".0", null when not finite).
struct path_command_codec {
  template <class Sink>
  static void write(Sink& s, const GeometryPathCommand& command) {
    static constexpr std::array<std::string_view, 5> tags{"move", "line", "quad", "cubic", "close"};
    s.begin_object();
    s.plain_key("type");
    s.string(tags[command.index()]);
    auto coordinate = [&](std::string_view key, double v) {
      s.plain_key(key);
      json::path_f64_codec::write(s, v);
    };
    std::visit(
        [&](const auto& c) {
          using C = std::remove_cvref_t<decltype(c)>;
          if constexpr (std::is_same_v<C, pptx::model::PathQuad>) {
            coordinate("cpx", c.cpx);
            coordinate("cpy", c.cpy);
          } else if constexpr (std::is_same_v<C, pptx::model::PathCubic>) {
            coordinate("cp1x", c.cp1x);
            coordinate("cp1y", c.cp1y);
            coordinate("cp2x", c.cp2x);
            coordinate("cp2y", c.cp2y);
          }
          if constexpr (!std::is_same_v<C, pptx::model::PathClose>) {
            coordinate("x", c.x);
            coordinate("y", c.y);
          }
        },
        command);
    s.end_object();
  }
};
using path_codec = json::list_codec<GeometryPathCommand, path_command_codec>;
using optional_path_codec = json::optional_codec<DisplayPath, path_codec>;

}  // namespace velmora::render::json_form

template <>
struct velmora::json::enum_traits<velmora::render::GradientType> {
  static constexpr std::string_view name = "GradientType";
  static constexpr std::array<std::string_view, 4> variants{"linear", "radial", "rectangular", "path"};
};
template <>
struct velmora::json::enum_traits<velmora::render::TextAlign> {
  static constexpr std::string_view name = "TextAlign";
  static constexpr std::array<std::string_view, 4> variants{"left", "center", "right", "justify"};
};
template <>
struct velmora::json::enum_traits<velmora::render::TextAnchor> {
  static constexpr std::string_view name = "TextAnchor";
  static constexpr std::array<std::string_view, 3> variants{"top", "center", "bottom"};
};

template <>
struct velmora::json::record_traits<velmora::render::PaintStop> {
  using R = velmora::render::PaintStop;
  static constexpr std::string_view name = "PaintStop";
  static constexpr auto members = std::tuple{json::member("position", &R::position), json::member("color", &R::color)};
};
template <>
struct velmora::json::record_traits<velmora::render::SolidPaint> {
  using R = velmora::render::SolidPaint;
  static constexpr std::string_view name = "variant Paint::Solid";
  static constexpr auto members = std::tuple{json::member("color", &R::color)};
};
template <>
struct velmora::json::record_traits<velmora::render::GradientPaint> {
  using R = velmora::render::GradientPaint;
  static constexpr std::string_view name = "variant Paint::Gradient";
  static constexpr auto members = std::tuple{
      json::member("gradientType", &R::gradient_type),
      json::member("angleDeg", &R::angle_deg).omit_absent(),
      json::member("stops", &R::stops),
  };
};
template <>
struct velmora::json::tagged_traits<velmora::render::Paint> {
  static constexpr std::string_view name = "Paint";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> variants{"solid", "gradient"};
};

template <>
struct velmora::json::record_traits<velmora::render::StrokeEnd> {
  using R = velmora::render::StrokeEnd;
  static constexpr std::string_view name = "StrokeEnd";
  static constexpr auto members = std::tuple{
      json::member("kind", &R::kind),
      json::member("width", &R::width),
      json::member("length", &R::length),
  };
};
template <>
struct velmora::json::record_traits<velmora::render::StrokeStyle> {
  using R = velmora::render::StrokeStyle;
  static constexpr std::string_view name = "StrokeStyle";
  static constexpr auto members = std::tuple{
      json::member("color", &R::color),
      json::member("width", &R::width),
      json::member("dashed", &R::dashed).omit_when(velmora::render::json_form::is_false),
      json::member("paint", &R::paint).omit_absent(),
      json::member("join", &R::join).omit_absent(),
      json::member("headEnd", &R::head_end).omit_absent(),
      json::member("tailEnd", &R::tail_end).omit_absent(),
  };
};
template <>
struct velmora::json::record_traits<velmora::render::ShadowPath> {
  using R = velmora::render::ShadowPath;
  static constexpr std::string_view name = "ShadowPath";
  static constexpr auto members = std::tuple{
      json::member("path", &R::path).with_codec<velmora::render::json_form::path_codec>(),
      json::member("fill", &R::fill),
      json::member("stroke", &R::stroke).omit_absent(),
  };
};
template <>
struct velmora::json::record_traits<velmora::render::DropShadow> {
  using R = velmora::render::DropShadow;
  static constexpr std::string_view name = "DropShadow";
  static constexpr auto members = std::tuple{
      json::member("color", &R::color),
      json::member("blur", &R::blur).omit_when(velmora::render::json_form::is_zero),
      json::member("dx", &R::dx).omit_when(velmora::render::json_form::is_zero),
      json::member("dy", &R::dy).omit_when(velmora::render::json_form::is_zero),
      json::member("scaleX", &R::scale_x).omit_when(velmora::render::json_form::is_one),
      json::member("scaleY", &R::scale_y).omit_when(velmora::render::json_form::is_one),
      json::member("paths", &R::paths).omit_empty(),
  };
};

template <>
struct velmora::json::record_traits<velmora::render::BiLevelEffect> {
  using R = velmora::render::BiLevelEffect;
  static constexpr std::string_view name = "variant PictureEffect::BiLevel";
  static constexpr auto members = std::tuple{json::member("threshold", &R::threshold)};
};
template <>
struct velmora::json::record_traits<velmora::render::GrayscaleEffect> {
  static constexpr std::string_view name = "variant PictureEffect::Grayscale";
  static constexpr auto members = std::tuple{};
};
template <>
struct velmora::json::record_traits<velmora::render::AlphaEffect> {
  using R = velmora::render::AlphaEffect;
  static constexpr std::string_view name = "variant PictureEffect::Alpha";
  static constexpr auto members = std::tuple{json::member("amount", &R::amount)};
};
template <>
struct velmora::json::record_traits<velmora::render::LuminanceEffect> {
  using R = velmora::render::LuminanceEffect;
  static constexpr std::string_view name = "variant PictureEffect::Luminance";
  static constexpr auto members =
      std::tuple{json::member("brightness", &R::brightness), json::member("contrast", &R::contrast)};
};
template <>
struct velmora::json::record_traits<velmora::render::DuotoneEffect> {
  using R = velmora::render::DuotoneEffect;
  static constexpr std::string_view name = "variant PictureEffect::Duotone";
  static constexpr auto members =
      std::tuple{json::member("shadow", &R::shadow), json::member("highlight", &R::highlight)};
};
template <>
struct velmora::json::record_traits<velmora::render::ColorChangeEffect> {
  using R = velmora::render::ColorChangeEffect;
  static constexpr std::string_view name = "variant PictureEffect::ColorChange";
  // useAlpha is true unless written.
  static constexpr auto members = std::tuple{
      json::member("from", &R::from),
      json::member("to", &R::to),
      json::member("useAlpha", &R::use_alpha).omit_when(velmora::render::json_form::is_true),
  };
};
template <>
struct velmora::json::tagged_traits<velmora::render::PictureEffect> {
  static constexpr std::string_view name = "PictureEffect";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 6> variants{"biLevel",   "grayscale", "alpha",
                                                            "luminance", "duotone",   "colorChange"};
};

template <>
struct velmora::json::record_traits<velmora::render::ItemTransform> {
  using R = velmora::render::ItemTransform;
  static constexpr std::string_view name = "ItemTransform";
  static constexpr auto members = std::tuple{
      json::member("rotationDeg", &R::rotation_deg).omit_when(velmora::render::json_form::is_zero),
      json::member("flipH", &R::flip_h).omit_when(velmora::render::json_form::is_false),
      json::member("flipV", &R::flip_v).omit_when(velmora::render::json_form::is_false),
  };
};

template <>
struct velmora::json::record_traits<velmora::render::DisplaySpan> {
  using R = velmora::render::DisplaySpan;
  static constexpr std::string_view name = "DisplaySpan";
  static constexpr auto members = std::tuple{
      json::member("text", &R::text),
      json::member("fontFamily", &R::font_family),
      json::member("fontSizePt", &R::font_size_pt),
      json::member("bold", &R::bold).omit_when(velmora::render::json_form::is_false),
      json::member("italic", &R::italic).omit_when(velmora::render::json_form::is_false),
      json::member("underline", &R::underline).omit_when(velmora::render::json_form::is_false),
      json::member("color", &R::color),
  };
};
template <>
struct velmora::json::record_traits<velmora::render::DisplayParagraph> {
  using R = velmora::render::DisplayParagraph;
  static constexpr std::string_view name = "DisplayParagraph";
  static constexpr auto members = std::tuple{
      json::member("align", &R::align).omit_absent(),
      json::member("level", &R::level),
      json::member("runs", &R::runs),
  };
};

template <>
struct velmora::json::record_traits<velmora::text::PositionedGlyph> {
  using R = velmora::text::PositionedGlyph;
  static constexpr std::string_view name = "PositionedGlyph";
  static constexpr auto members = std::tuple{
      json::member("glyphId", &R::glyph_id),
      json::member("cluster", &R::cluster),
      json::member("x", &R::x),
      json::member("advance", &R::advance),
      json::member("xOffset", &R::x_offset),
      json::member("yOffset", &R::y_offset),
  };
};
template <>
struct velmora::json::record_traits<velmora::text::GlyphRun> {
  using R = velmora::text::GlyphRun;
  static constexpr std::string_view name = "GlyphRun";
  static constexpr auto members = std::tuple{
      json::member("text", &R::text),
      json::member("start", &R::start),
      json::member("end", &R::end),
      json::member("x", &R::x),
      json::member("width", &R::width),
      json::member("fontId", &R::font_id),
      json::member("fontFamily", &R::font_family),
      json::member("fontSizePx", &R::font_size_px),
      json::member("bold", &R::bold),
      json::member("italic", &R::italic),
      json::member("underline", &R::underline),
      json::member("color", &R::color),
      json::member("letterSpacingPx", &R::letter_spacing_px).omit_when(velmora::render::json_form::is_zero),
      json::member("baselineOffsetPx", &R::baseline_offset_px).omit_when(velmora::render::json_form::is_zero),
      json::member("glyphs", &R::glyphs),
  };
};
template <>
struct velmora::json::record_traits<velmora::text::CaretStop> {
  using R = velmora::text::CaretStop;
  static constexpr std::string_view name = "CaretStop";
  static constexpr auto members = std::tuple{json::member("position", &R::position), json::member("x", &R::x)};
};
template <>
struct velmora::json::record_traits<velmora::text::TextLine> {
  using R = velmora::text::TextLine;
  static constexpr std::string_view name = "TextLine";
  static constexpr auto members = std::tuple{
      json::member("x", &R::x),
      json::member("y", &R::y),
      json::member("width", &R::width),
      json::member("height", &R::height),
      json::member("baseline", &R::baseline),
      json::member("start", &R::start),
      json::member("end", &R::end),
      json::member("runs", &R::runs),
      json::member("caretStops", &R::caret_stops),
  };
};

template <>
struct velmora::json::record_traits<velmora::render::ImageCrop> {
  using R = velmora::render::ImageCrop;
  static constexpr std::string_view name = "ImageCrop";
  static constexpr auto members = std::tuple{
      json::member("left", &R::left).omit_when(velmora::render::json_form::is_zero),
      json::member("top", &R::top).omit_when(velmora::render::json_form::is_zero),
      json::member("right", &R::right).omit_when(velmora::render::json_form::is_zero),
      json::member("bottom", &R::bottom).omit_when(velmora::render::json_form::is_zero),
  };
};
template <>
struct velmora::json::record_traits<velmora::render::ImageTile> {
  using R = velmora::render::ImageTile;
  static constexpr std::string_view name = "ImageTile";
  static constexpr auto members = std::tuple{json::member("scaleX", &R::scale_x), json::member("scaleY", &R::scale_y)};
};

// The items. Each lists its members in text order: the common head, the
// variant's own members, and the transform last, only when it is not the
// identity.
namespace velmora::render::json_form {

// A member of a base record, described as a member of the item R.
template <class R, class Base, class M>
constexpr json::Member<R, M> base_member(std::string_view key, M Base::* ptr) {
  return json::member<R, M>(key, static_cast<M R::*>(ptr));
}
template <class R>
constexpr auto item_head() {
  return std::tuple{
      base_member<R>("objectId", &ItemBase::object_id),
      base_member<R>("shapeId", &ItemBase::shape_id).omit_absent(),
      base_member<R>("name", &ItemBase::name),
      base_member<R>("x", &ItemBase::x),
      base_member<R>("y", &ItemBase::y),
      base_member<R>("w", &ItemBase::w),
      base_member<R>("h", &ItemBase::h),
  };
}
template <class R>
constexpr auto item_transform() {
  return std::tuple{base_member<R>("transform", &ItemBase::transform).omit_when(is_identity)};
}
template <class R>
constexpr auto group_item_members() {
  return std::tuple_cat(item_head<R>(),
                        std::tuple{base_member<R>("label", &GroupItemBase::label),
                                   base_member<R>("primitives", &GroupItemBase::primitives)},
                        item_transform<R>());
}

}  // namespace velmora::render::json_form

template <>
struct velmora::json::record_traits<velmora::render::ShapeItem> {
  using R = velmora::render::ShapeItem;
  static constexpr std::string_view name = "variant DisplayItem::Shape";
  static constexpr auto members = std::tuple_cat(
      velmora::render::json_form::item_head<R>(),
      std::tuple{
          json::member("geometry", &R::geometry),
          json::member("path", &R::path).with_codec<velmora::render::json_form::path_codec>(),
          json::member("geometryFallback", &R::geometry_fallback).omit_when(velmora::render::json_form::is_false),
          json::member("clip", &R::clip).omit_absent().with_codec<velmora::render::json_form::optional_path_codec>(),
          json::member("evenOdd", &R::even_odd).omit_when(velmora::render::json_form::is_false),
          json::member("adjustValues", &R::adjust_values).omit_empty(),
          json::member("fill", &R::fill).omit_absent(),
          json::member("stroke", &R::stroke).omit_absent(),
          json::member("shadow", &R::shadow).omit_absent(),
      },
      velmora::render::json_form::item_transform<R>());
};
template <>
struct velmora::json::record_traits<velmora::render::ImageItem> {
  using R = velmora::render::ImageItem;
  static constexpr std::string_view name = "variant DisplayItem::Image";
  static constexpr auto members = std::tuple_cat(
      velmora::render::json_form::item_head<R>(),
      std::tuple{
          json::member("assetId", &R::asset_id).omit_absent(),
          json::member("effects", &R::effects).omit_empty(),
          json::member("crop", &R::crop).omit_when(velmora::render::json_form::crop_is_zero),
          json::member("tile", &R::tile).omit_absent(),
          json::member("path", &R::path).omit_absent().with_codec<velmora::render::json_form::optional_path_codec>(),
          json::member("geometryFallback", &R::geometry_fallback).omit_when(velmora::render::json_form::is_false),
          json::member("stroke", &R::stroke).omit_absent(),
          json::member("shadow", &R::shadow).omit_absent(),
      },
      velmora::render::json_form::item_transform<R>());
};
template <>
struct velmora::json::record_traits<velmora::render::TextBoxItem> {
  using R = velmora::render::TextBoxItem;
  using B = velmora::render::ItemBase;
  static constexpr std::string_view name = "variant DisplayItem::TextBox";
  static constexpr auto members = std::tuple_cat(
      std::tuple{
          json::member("textShadow", &R::text_shadow).omit_absent(),
          velmora::render::json_form::base_member<R>("objectId", &B::object_id),
          velmora::render::json_form::base_member<R>("shapeId", &B::shape_id).omit_absent(),
          json::member("storyId", &R::story_id).omit_absent(),
          velmora::render::json_form::base_member<R>("x", &B::x),
          velmora::render::json_form::base_member<R>("y", &B::y),
          velmora::render::json_form::base_member<R>("w", &B::w),
          velmora::render::json_form::base_member<R>("h", &B::h),
          json::member("anchor", &R::anchor),
          json::member("paragraphs", &R::paragraphs),
          json::member("lines", &R::lines).omit_empty(),
          json::member("overflow", &R::overflow).omit_when(velmora::render::json_form::is_false),
      },
      velmora::render::json_form::item_transform<R>());
};
template <>
struct velmora::json::record_traits<velmora::render::PlaceholderItem> {
  using R = velmora::render::PlaceholderItem;
  static constexpr std::string_view name = "variant DisplayItem::Placeholder";
  static constexpr auto members = std::tuple_cat(velmora::render::json_form::item_head<R>(),
                                                 std::tuple{json::member("label", &R::label).omit_absent()},
                                                 velmora::render::json_form::item_transform<R>());
};
template <>
struct velmora::json::record_traits<velmora::render::ChartItem> {
  static constexpr std::string_view name = "variant DisplayItem::Chart";
  static constexpr auto members = velmora::render::json_form::group_item_members<velmora::render::ChartItem>();
};
template <>
struct velmora::json::record_traits<velmora::render::TableItem> {
  static constexpr std::string_view name = "variant DisplayItem::Table";
  static constexpr auto members = velmora::render::json_form::group_item_members<velmora::render::TableItem>();
};
template <>
struct velmora::json::tagged_traits<velmora::render::DisplayItem> {
  static constexpr std::string_view name = "DisplayItem";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 6> variants{"shape",       "image", "textBox",
                                                            "placeholder", "chart", "table"};
  static auto& as_variant(velmora::render::DisplayItem& i) { return i.value; }
  static const auto& as_variant(const velmora::render::DisplayItem& i) { return i.value; }
};

template <>
struct velmora::json::record_traits<velmora::render::DisplayList> {
  using R = velmora::render::DisplayList;
  static constexpr std::string_view name = "DisplayList";
  static constexpr auto members = std::tuple{
      json::member("contractVersion", &R::contract_version),
      json::member("width", &R::width),
      json::member("height", &R::height),
      json::member("background", &R::background).omit_absent(),
      json::member("primitives", &R::primitives),
  };
};

#pragma once
// The DrawingML readers of slide content, beside the entry points that the
// package loader calls (slide_content.hpp). Every reader is a pure function of
// the element tree it is given; the shape and text readers also count shapes,
// paragraphs and runs against the package's parse budget, which is their only
// way to fail.
#include <cstdint>
#include <cstring>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/try.hpp"
#include "pptx/base/error.hpp"
#include "pptx/base/limits.hpp"
#include "pptx/content/slide_content.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/custom_geometry.hpp"
#include "pptx/model/effects.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture.hpp"
#include "pptx/model/picture_effects.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/shape.hpp"
#include "pptx/model/shape_common.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/style.hpp"
#include "pptx/model/text_body.hpp"
#include "pptx/model/text_paragraph_properties.hpp"
#include "pptx/model/text_run.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::content {

template <class T>
using Read = std::expected<T, PackageError>;

// ---- attribute values ----------------------------------------------------

// Largest magnitude accepted for a coordinate or extent in EMU.
inline constexpr std::int64_t kMaxEmuMagnitude = 1'000'000'000'000'000;

// Decimal integers: optional sign, ASCII digits only, no white space, and the
// value must fit the target type.
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
// A signed 64-bit value whose magnitude is at most 10^15 (EMU).
std::optional<std::int64_t> parse_emu(std::string_view text);
// A decimal floating-point number; inf, infinity and nan (any case, optional
// sign) parse too, so callers that need a finite value check for it.
std::optional<double> parse_number(std::string_view text);
// The common short forms of parse_number, converted without the general
// routine: an optional '-', then at most kPlainDecimalDigits digits with at
// most one '.' between two of them. Nothing for any other text, which may
// still be a number. Where it gives a value it is parse_number's, bit for bit.
inline constexpr int kPlainDecimalDigits = 15;
std::optional<double> parse_plain_decimal(std::string_view text);
std::optional<double> parse_finite(std::string_view text);
// Leading and trailing ASCII white space removed.
std::string_view trim_white_space(std::string_view text);

// The boolean rule: true exactly for "1", "on" and "true".
bool is_true_text(std::string_view text);

// Attribute helpers over an element that may be absent; always inlined, so
// that the name, known where they are called, is compared without a call.
[[gnu::always_inline]] inline const xml::XmlName* attr(const xml::XmlElement* element, std::string_view name) {
  return element ? xml::attribute(*element, name) : nullptr;
}
// The same reads of an attribute value that may be absent, for a reader
// that has found the value already.
[[gnu::always_inline]] inline std::optional<std::string> value_copy(const xml::XmlName* v) {
  if (v) return std::optional<std::string>(std::in_place, v->view());
  return std::nullopt;
}
// Writes a value that is present into `member`, building the text in its
// place; an absent one leaves the member as it is. For readers filling a
// record that holds nothing yet.
[[gnu::always_inline]] inline void put_value(std::optional<std::string>& member, const xml::XmlName* v) {
  if (v) member.emplace(v->view());
}
[[gnu::always_inline]] inline void put_value(std::optional<std::string>& member, std::optional<std::string_view> v) {
  if (v) member.emplace(*v);
}
[[gnu::always_inline]] inline std::optional<std::int64_t> value_emu(const xml::XmlName* v) {
  return v ? parse_emu(*v) : std::nullopt;
}
[[gnu::always_inline]] inline std::optional<std::uint32_t> value_u32(const xml::XmlName* v) {
  return v ? parse_u32(*v) : std::nullopt;
}
[[gnu::always_inline]] inline std::optional<double> value_finite(const xml::XmlName* v) {
  return v ? parse_finite(*v) : std::nullopt;
}
// A boolean that stays absent when the value is missing.
[[gnu::always_inline]] inline std::optional<bool> value_opt_bool(const xml::XmlName* v) {
  if (!v) return std::nullopt;
  return is_true_text(*v);
}

[[gnu::always_inline]] inline std::optional<std::string> attr_copy(const xml::XmlElement* element,
                                                                   std::string_view name) {
  return value_copy(attr(element, name));
}
[[gnu::always_inline]] inline std::optional<std::int64_t> attr_emu(const xml::XmlElement* element,
                                                                   std::string_view name) {
  return value_emu(attr(element, name));
}
[[gnu::always_inline]] inline std::optional<std::uint32_t> attr_u32(const xml::XmlElement* element,
                                                                    std::string_view name) {
  return value_u32(attr(element, name));
}
[[gnu::always_inline]] inline std::optional<double> attr_finite(const xml::XmlElement* element, std::string_view name) {
  return value_finite(attr(element, name));
}
[[gnu::always_inline]] inline bool attr_true(const xml::XmlElement* element, std::string_view name) {
  const xml::XmlName* v = attr(element, name);
  return v && is_true_text(*v);
}
[[gnu::always_inline]] inline std::optional<bool> attr_opt_bool(const xml::XmlElement* element, std::string_view name) {
  return value_opt_bool(attr(element, name));
}

// Whether a local name is `name`; always inlined, so that a name known where
// it is called is compared without a call.
[[gnu::always_inline]] inline bool local_is(std::string_view local, std::string_view name) {
  return local.size() == name.size() && std::memcmp(local.data(), name.data(), name.size()) == 0;
}

// A local name and where the first child element of that name goes.
struct FirstChild {
  std::string_view local;
  const xml::XmlElement** slot;
};

// Points each slot at the first child element of its local name, found in one
// pass over the children; a slot whose name no child has is left as it is.
[[gnu::always_inline]] inline void find_first_children(const xml::XmlElement& element,
                                                       std::initializer_list<FirstChild> wanted) {
  for (const xml::XmlNode& node : element.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    for (const FirstChild& w : wanted) {
      if (!local_is(local, w.local)) continue;
      if (!*w.slot) *w.slot = e;
      break;
    }
  }
}

// The first child element with that local name, of an element that may be
// absent.
[[gnu::always_inline]] inline const xml::XmlElement* child(const xml::XmlElement* element, std::string_view local) {
  return element ? xml::child_by_local_name(*element, local) : nullptr;
}

// The resolved target of the first relationship whose id equals `id`.
std::optional<std::string> resolved_target_of(const RelationshipList& relationships, std::string_view id);

// ---- colours ---------------------------------------------------------------

std::optional<model::ColorValue> first_child_color(const xml::XmlElement& element);
// The first child element that read_color reads, and read_color of such a
// colour element written into an empty `color` in place.
const xml::XmlElement* first_color_child(const xml::XmlElement& element);
void read_color_into(const xml::XmlElement& color_element, model::ColorValue& color);
std::optional<double> read_transform_fraction(const xml::XmlElement& element);

// ---- fills and outlines ------------------------------------------------------

bool is_fill_element(std::string_view qualified_name);
model::ShapeFill read_gradient_fill(std::span<const xml::XmlNode> children);
// Appends the stop of a "gs" element, read in place, when it has a position
// within 0..100000 and a colour.
void append_gradient_stop(const xml::XmlElement& gs, std::vector<model::GradientStop>& stops);
std::optional<model::ColorValue> first_gradient_stop_color(std::span<const xml::XmlNode> children);
std::optional<std::string> read_blip_embed(const xml::XmlElement& blip, const RelationshipList& relationships);
std::optional<std::int32_t> read_crop_edge(const xml::XmlElement& element, std::string_view name);
model::PictureCrop read_crop(const xml::XmlElement* element);
model::LineEnd read_line_end(const xml::XmlElement& element);
std::optional<model::GradientFill> read_line_gradient(std::span<const xml::XmlNode> children);
// The first present `read_fill` among the element's children.
std::optional<model::ShapeFill> first_child_fill(const xml::XmlElement* element);
// `read_blip_fill` of the first fill element among the element's children.
std::optional<model::PictureFill> first_child_picture_fill(const xml::XmlElement* element,
                                                           const RelationshipList& relationships);

// ---- effects and style references ---------------------------------------------

std::optional<model::ShapeEffects> read_shape_effects(std::span<const xml::XmlNode> children);
// The same from the first "effectLst" child, found already (or absent).
std::optional<model::ShapeEffects> read_effect_list(const xml::XmlElement* effect_lst);
double read_scale_attribute(const xml::XmlElement& element, std::string_view name);
std::optional<model::BlipEffect> read_blip_effects(const xml::XmlElement& element);
model::StyleReference read_style_reference(const xml::XmlElement& element);
// The style references and the fill and line switches of a shape or picture,
// moved into the record's (empty) box when there is any.
void read_style_references_into(const xml::XmlElement* style, const xml::XmlElement* sp_pr,
                                model::Boxed<model::ShapeStyle>& into);

// ---- paragraph and run properties ------------------------------------------------

model::ParagraphProperties read_paragraph_properties_opt(const xml::XmlElement* element);
model::RunProperties read_run_properties(const xml::XmlElement* element);
// The same, read into an empty record in place (the records are large: a
// copy of one on its way into a list or box would cost as much as reading
// many of its members).
void read_paragraph_properties_into(const xml::XmlElement& element, model::ParagraphProperties& properties);
void read_run_properties_into(const xml::XmlElement& element, model::RunProperties& properties);
std::optional<model::LineSpacing> read_spacing(std::span<const xml::XmlNode> children);
std::vector<std::int64_t> read_tab_stops(const xml::XmlElement& tab_lst);

// ---- text bodies -----------------------------------------------------------------

Read<model::TextBody> read_text_body(std::span<const xml::XmlNode> children, std::string_view part_path,
                                     ParseBudget& budget);
// The same into an empty body in place; on failure the body is left part
// read, for the caller to drop with the failed read.
Read<void> read_text_body_into(std::span<const xml::XmlNode> children, std::string_view part_path, ParseBudget& budget,
                               model::TextBody& body);

// ---- geometry -----------------------------------------------------------------

struct ShapeSize {
  double width = 0;
  double height = 0;
};

// Custom paths share this many commands per shape.
inline constexpr std::size_t kPathCommandBudget = 2048;

std::string read_geometry(const xml::XmlElement* sp_pr);
model::AdjustValueMap read_adjust_values(const xml::XmlElement* sp_pr, std::optional<ShapeSize> size);
std::vector<model::CustomGeometryPath> read_custom_geometry_paths(const xml::XmlElement& cust_geom,
                                                                  std::optional<ShapeSize> default_size);

// ---- shape trees and graphic frames ------------------------------------------------

model::ShapeCommon read_nonvisual_and_transform(const xml::XmlElement* nv, const xml::XmlElement* xfrm);
// The same read into an empty record.
void read_nonvisual_and_transform_into(const xml::XmlElement* nv, const xml::XmlElement* xfrm,
                                       model::ShapeCommon& common);
// A "sp" or "cxnSp" element, counted first, read into an empty shape.
CountResult read_shape(const xml::XmlElement& element, const RelationshipList& relationships,
                       std::string_view part_path, ParseBudget& budget, model::Shape& shape);
Read<model::Picture> read_picture(const xml::XmlElement& element, const RelationshipList& relationships,
                                  std::string_view part_path, ParseBudget& budget);
Read<model::GraphicFrame> read_graphic_frame(const xml::XmlElement& element, const RelationshipList& relationships,
                                             std::string_view part_path, ParseBudget& budget);
void resolve_group_fills(std::vector<model::ShapeNode>& shapes, const std::optional<model::ShapeFill>& group_fill);
std::vector<std::string> collect_relationship_ids(const xml::XmlElement& rel_ids);
std::optional<std::string> find_diagram_drawing_path(const RelationshipList& relationships, std::string_view id);

// ---- comments ------------------------------------------------------------------------

model::Comment read_modern_comment(const xml::XmlElement& element, std::string_view slide_part_path,
                                   std::optional<std::string> parent_id);
std::int64_t read_position_coordinate(const xml::XmlElement* element, std::string_view name);
// Legacy positions (1/576 inch) in EMU: times 1587.5, halves away from zero,
// clamped to the 64-bit range.
std::int64_t legacy_position_to_emu(std::int64_t value);

}  // namespace velmora::pptx::content

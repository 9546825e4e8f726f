#pragma once
// The JSON form of the deck view's records, as hosts receive them in read
// answers and proposal previews. Each record is declared once here; that one
// declaration drives the compact text (json::write_json), the key-ordered
// value tree (json::to_json_value) and the byte count under a budget
// (json::measure_json), so the three forms cannot drift apart. Floats use the
// package rule (shortest round trip, ".0" on integral values, null when not
// finite).
#include <array>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "pptx/view/deck_view.hpp"

template <>
struct velmora::json::enum_traits<velmora::pptx::view::ShapeKind> {
  static constexpr std::array<std::string_view, 4> variants{"shape", "picture", "graphicFrame", "group"};
};

// Six members always (null when absent); spacing, baseline and caps only
// when present.
template <>
struct velmora::json::record_traits<velmora::pptx::view::TextStyle> {
  using R = velmora::pptx::view::TextStyle;
  static constexpr std::string_view name = "TextStyle";
  static constexpr auto members = std::tuple{
      json::member("bold", &R::bold),
      json::member("italic", &R::italic),
      json::member("fontSizePt", &R::fontSizePt),
      json::member("color", &R::color),
      json::member("fontFamily", &R::fontFamily),
      json::member("underline", &R::underline),
      json::member("spacingPt", &R::spacingPt).omit_absent(),
      json::member("baselinePct", &R::baselinePct).omit_absent(),
      json::member("caps", &R::caps).omit_absent(),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::view::RunSnapshot> {
  using R = velmora::pptx::view::RunSnapshot;
  static constexpr std::string_view name = "RunSnapshot";
  static constexpr auto members = std::tuple{json::member("text", &R::text), json::member("style", &R::style)};
};

// The bullet stays the stored JSON text, written as a string.
template <>
struct velmora::json::record_traits<velmora::pptx::view::ParagraphSnapshot> {
  using R = velmora::pptx::view::ParagraphSnapshot;
  static constexpr std::string_view name = "ParagraphSnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),       json::member("alignment", &R::alignment),
      json::member("level", &R::level), json::member("bulletJson", &R::bulletJson),
      json::member("runs", &R::runs),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::view::StorySnapshot> {
  using R = velmora::pptx::view::StorySnapshot;
  static constexpr std::string_view name = "StorySnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("length", &R::length),
      json::member("paragraphs", &R::paragraphs),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::view::InheritedTransform> {
  using R = velmora::pptx::view::InheritedTransform;
  static constexpr std::string_view name = "InheritedTransform";
  static constexpr auto members = std::tuple{
      json::member("x", &R::x),
      json::member("y", &R::y),
      json::member("width", &R::width),
      json::member("height", &R::height),
      json::member("rotationDeg", &R::rotationDeg),
      json::member("flipH", &R::flipH),
      json::member("flipV", &R::flipV),
  };
};

template <>
struct velmora::json::record_traits<velmora::pptx::view::PendingMedia> {
  using R = velmora::pptx::view::PendingMedia;
  static constexpr std::string_view name = "PendingMedia";
  static constexpr auto members =
      std::tuple{json::member("contentType", &R::contentType), json::member("base64", &R::base64)};
};

// "inherited" and "pendingMedia" only when present, "hidden" only when true,
// "blipEffects" only when not empty; everything else always.
template <>
struct velmora::json::record_traits<velmora::pptx::view::ShapeSnapshot> {
  using R = velmora::pptx::view::ShapeSnapshot;
  static constexpr std::string_view name = "ShapeSnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("sourceId", &R::sourceId),
      json::member("kind", &R::kind),
      json::member("name", &R::name),
      json::member("x", &R::x),
      json::member("y", &R::y),
      json::member("width", &R::width),
      json::member("height", &R::height),
      json::member("rotationDeg", &R::rotationDeg),
      json::member("flipH", &R::flipH),
      json::member("flipV", &R::flipV),
      json::member("inherited", &R::inherited).omit_absent(),
      json::member("hidden", &R::hidden).omit_if_equal<false>(),
      json::member("geometry", &R::geometry),
      json::member("adjustValues", &R::adjustValues),
      json::member("placeholder", &R::placeholder),
      json::member("fill", &R::fill),
      json::member("resolvedFillColor", &R::resolvedFillColor),
      json::member("outline", &R::outline),
      json::member("resolvedOutlineColor", &R::resolvedOutlineColor),
      json::member("mediaPartPath", &R::mediaPartPath),
      json::member("pendingMedia", &R::pendingMedia).omit_absent(),
      json::member("blipEffects", &R::blipEffects).omit_empty(),
      json::member("graphic", &R::graphic),
      json::member("textStories", &R::textStories),
      json::member("children", &R::children),
  };
};

// "notes" only when not empty.
template <>
struct velmora::json::record_traits<velmora::pptx::view::SlideSnapshot> {
  using R = velmora::pptx::view::SlideSnapshot;
  static constexpr std::string_view name = "SlideSnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("sourcePartPath", &R::sourcePartPath),
      json::member("layoutPartPath", &R::layoutPartPath),
      json::member("name", &R::name),
      json::member("notes", &R::notes).omit_empty(),
      json::member("shapes", &R::shapes),
  };
};

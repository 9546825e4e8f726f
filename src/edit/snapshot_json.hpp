#pragma once
// The JSON form of the deck snapshots, as hosts receive them in proposal
// previews, proposal changes and read-content answers. Each record is
// declared once here; that one declaration drives the compact text
// (json::write_json), the key-ordered value tree (json::to_json_value) and
// the byte count under a budget (json::measure_json), so the three forms
// cannot drift apart. Floats use the package rule (shortest round trip, ".0"
// on integral values, null when not finite).
#include <array>
#include <string>
#include <string_view>
#include <tuple>

#include "edit/snapshot.hpp"
#include "json/record.hpp"

template <>
struct velmora::json::enum_traits<velmora::edit::ShapeKind> {
  static constexpr std::array<std::string_view, 4> variants{"shape", "picture", "graphicFrame", "group"};
};

// Six members always (null when absent); spacing, baseline and caps only
// when present.
template <>
struct velmora::json::record_traits<velmora::edit::TextStyle> {
  using R = velmora::edit::TextStyle;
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
struct velmora::json::record_traits<velmora::edit::RunSnapshot> {
  using R = velmora::edit::RunSnapshot;
  static constexpr std::string_view name = "RunSnapshot";
  static constexpr auto members = std::tuple{json::member("text", &R::text), json::member("style", &R::style)};
};

// The bullet stays the stored JSON text, written as a string.
template <>
struct velmora::json::record_traits<velmora::edit::ParagraphSnapshot> {
  using R = velmora::edit::ParagraphSnapshot;
  static constexpr std::string_view name = "ParagraphSnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),       json::member("alignment", &R::alignment),
      json::member("level", &R::level), json::member("bulletJson", &R::bulletJson),
      json::member("runs", &R::runs),
  };
};

template <>
struct velmora::json::record_traits<velmora::edit::StorySnapshot> {
  using R = velmora::edit::StorySnapshot;
  static constexpr std::string_view name = "StorySnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("length", &R::length),
      json::member("paragraphs", &R::paragraphs),
  };
};

template <>
struct velmora::json::record_traits<velmora::edit::InheritedTransform> {
  using R = velmora::edit::InheritedTransform;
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
struct velmora::json::record_traits<velmora::edit::PendingMedia> {
  using R = velmora::edit::PendingMedia;
  static constexpr std::string_view name = "PendingMedia";
  static constexpr auto members =
      std::tuple{json::member("contentType", &R::contentType), json::member("base64", &R::base64)};
};

// "inherited" and "pendingMedia" only when present, "hidden" only when true,
// "blipEffects" only when not empty; everything else always.
template <>
struct velmora::json::record_traits<velmora::edit::ShapeSnapshot> {
  using R = velmora::edit::ShapeSnapshot;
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
struct velmora::json::record_traits<velmora::edit::SlideSnapshot> {
  using R = velmora::edit::SlideSnapshot;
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

template <>
struct velmora::json::record_traits<velmora::edit::CommentSnapshot> {
  using R = velmora::edit::CommentSnapshot;
  static constexpr std::string_view name = "CommentSnapshot";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("slideId", &R::slideId),
      json::member("author", &R::author),
      json::member("initials", &R::initials),
      json::member("text", &R::text),
      json::member("created", &R::created),
      json::member("xEmu", &R::x),
      json::member("yEmu", &R::y),
      json::member("parentId", &R::parentId),
      json::member("resolved", &R::resolved),
  };
};

// "commentFlavor" only for modern comments, "comments" only when there are
// any.
template <>
struct velmora::json::record_traits<velmora::edit::DeckSnapshot> {
  using R = velmora::edit::DeckSnapshot;
  static constexpr std::string_view name = "DeckSnapshot";
  static constexpr auto members = std::tuple{
      json::member("widthEmu", &R::widthEmu),
      json::member("heightEmu", &R::heightEmu),
      json::member("slides", &R::slides),
      json::member("commentFlavor", &R::commentFlavor).omit_when([](const velmora::pptx::model::CommentFlavor& f) {
        return f != velmora::pptx::model::CommentFlavor::modern;
      }),
      json::member("comments", &R::comments).omit_empty(),
  };
};

namespace velmora::edit {

// Appends the style's compact JSON object (the form every snapshot and edit
// request writes) to the buffer.
inline void write_text_style_json(const TextStyle& style, std::string& out) { json::write_json(out, style); }

}  // namespace velmora::edit

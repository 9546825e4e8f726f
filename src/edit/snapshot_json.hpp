#pragma once
// The JSON form of the deck snapshots, as hosts receive them in proposal
// previews, proposal changes and read-content answers: the deck view's
// records (pptx/view/deck_view_json.hpp) and the session's comments and
// whole deck, each declared once.
#include <array>
#include <string>
#include <string_view>
#include <tuple>

#include "edit/snapshot.hpp"
#include "json/record.hpp"
#include "pptx/view/deck_view_json.hpp"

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

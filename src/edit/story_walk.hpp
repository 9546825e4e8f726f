#pragma once
// One pass over a story's live items in order, without building the text:
// each string piece with its UTF-16 length, each paragraph mark (an embedded
// map) and each other embedded value counting one unit. Formatting items
// count nothing and are not reported.
#include <cstdint>
#include <string_view>

#include "crdt/block.hpp"
#include "crdt/crdt.hpp"

namespace velmora::edit {

struct StoryPiece {
  enum class Kind : std::uint8_t { string, mark, other };
  Kind kind = Kind::other;
  std::uint32_t offset = 0;  // UTF-16 units before the piece
  std::uint32_t units = 0;   // 1 for a mark or another embed
  std::string_view text;     // Kind::string: UTF-8
  crdt::Branch* mark = nullptr;
};

// Calls visit(piece) for every piece in story order until it returns false.
template <class F>
void walk_story(const crdt::SharedText& story, F&& visit) {
  std::uint32_t offset = 0;
  for (const crdt::Item* i = story.branch()->start; i; i = i->right) {
    if (!i->live_countable()) continue;
    if (i->partly_deleted()) {
      // One string piece for each live part of the item.
      bool go_on = true;
      crdt::for_each_piece(*i, 0, [&](const crdt::ItemPiece& p) {
        if (p.deleted || !go_on) return;
        StoryPiece piece;
        piece.kind = StoryPiece::Kind::string;
        piece.offset = offset;
        piece.units = p.end - p.start;
        piece.text = p.text;
        offset += piece.units;
        go_on = visit(piece);
      });
      if (!go_on) return;
      continue;
    }
    StoryPiece piece;
    piece.offset = offset;
    piece.units = i->len;
    if (i->content.kind == crdt::ContentKind::String) {
      piece.kind = StoryPiece::Kind::string;
      piece.text = i->content.text.view();
    } else if (i->content.kind == crdt::ContentKind::NestedType && i->content.branch() &&
               i->content.branch()->kind == crdt::BranchKind::Map) {
      piece.kind = StoryPiece::Kind::mark;
      piece.mark = i->content.branch();
    }
    offset += piece.units;
    if (!visit(piece)) return;
  }
}

}  // namespace velmora::edit

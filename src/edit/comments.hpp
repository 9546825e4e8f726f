#pragma once
// Comment records: reading them into snapshots in a fixed order, which
// parent links count, the deck's comment flavour, the slide and reply
// filters, and the records the comment part writers receive on saving.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/comments.hpp"

namespace velmora::edit {

// One comment as the comment part writers receive it.
struct SavedComment {
  std::string id;
  std::string authorId;
  std::string text;
  std::vector<SavedComment> replies;
  std::optional<std::string> created;
  std::optional<std::string> status;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint32_t index = 0;
  bool operator==(const SavedComment&) const = default;
};

// A finite position truncated toward zero and held within the safe range of
// +-10^15 EMU, as a comment's "x" and "y" read (a peer or a source file may
// hold anything larger).
std::int64_t comment_position(double value);

// Modern when the meta record's "commentFlavor" is "modern", else legacy.
DeckResult<pptx::model::CommentFlavor> read_comment_flavor(const crdt::BlockStore& store);
// InvalidComment unless the deck's flavour is modern.
DeckResult<void> require_modern_comments(const crdt::BlockStore& store);
// CommentNotFound unless the id holds a nested map.
DeckResult<crdt::SharedMap> get_comment_map(const crdt::SharedMap& comments, const std::string& comment_id);
// (comment id, slide id) of every comment on an existing slide, ordered by
// creation time (absent first) and then id.
DeckResult<std::vector<std::pair<std::string, std::string>>> read_comments(const crdt::BlockStore& store);
DeckResult<CommentSnapshot> read_comment_record(const crdt::SharedMap& comments, const std::string& comment_id);
DeckResult<std::vector<CommentSnapshot>> list_comments(const crdt::BlockStore& store);
// The record's parent id when the link counts: the chain above the comment,
// followed for at most 128 steps without revisiting an id, has an odd number
// of existing comments. A direct reply to a top-level comment keeps its link.
std::optional<std::string> resolve_comment_root(const crdt::SharedMap& comments, const crdt::SharedMap& record);
// The entry's key when its value is a comment on the slide.
std::optional<std::string> comment_on_slide(const std::string& slide_id,
                                            const std::pair<std::string, crdt::SharedValue>& entry);
// The entry's key when its value is a direct reply to the comment.
std::optional<std::string> collect_reply_ids(const std::string& comment_id,
                                             const std::pair<std::string, crdt::SharedValue>& entry);

// Package comments by deck comment id.
using PackageCommentMap = std::map<std::string, const pptx::model::Comment*>;

SavedComment make_saved_comment(const CommentSnapshot& snapshot, std::string author_id, std::uint32_t index);
// A source comment keeps its id, author and index; a comment made in the
// deck finds or appends its author and takes the author's next index.
SavedComment write_comment_parts(std::vector<pptx::model::CommentAuthor>& authors, pptx::model::CommentFlavor flavor,
                                 const CommentSnapshot& snapshot, const PackageCommentMap& package_comments);

}  // namespace velmora::edit

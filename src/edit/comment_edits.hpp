#pragma once
// Writing comments: adding one to a slide, replying, resolving, removing and
// choosing the deck's comment flavour. Each is one write transaction with the
// caller's origin and one undo step of its own (the step is closed before
// and after); every check runs before the first write.
#include <cstdint>
#include <optional>
#include <string>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "pptx/model/comments.hpp"

namespace velmora::edit {

struct CommentEdit {
  std::string commentId;
  std::string slideId;
  std::optional<std::string> parentId;
  bool resolved = false;
  bool operator==(const CommentEdit&) const = default;
};

// Who wrote a comment and when; `created` is stored as given.
struct CommentAuthorship {
  std::string author;
  std::string initials;
  std::string created;
};

// A new unresolved top-level comment anchored at (x, y) EMU, each within
// 10^15 in magnitude.
DeckResult<CommentEdit> edit_add_comment(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                         const std::string& text, const CommentAuthorship& by, std::int64_t x,
                                         std::int64_t y);
// Modern decks only; replies are one level deep and take the parent's slide.
DeckResult<CommentEdit> edit_reply_to_comment(DeckSession& session, EditOrigin origin, const std::string& comment_id,
                                              const std::string& text, const CommentAuthorship& by);
// Modern decks only.
DeckResult<CommentEdit> edit_set_comment_status(DeckSession& session, EditOrigin origin, const std::string& comment_id,
                                                bool resolved);
// The comment with its direct replies; reports its former resolved value.
DeckResult<CommentEdit> edit_remove_comment(DeckSession& session, EditOrigin origin, const std::string& comment_id);
// Only while the deck has no comments; returns the flavour in force after.
DeckResult<pptx::model::CommentFlavor> edit_set_comment_flavor(DeckSession& session, EditOrigin origin,
                                                               pptx::model::CommentFlavor flavor);

}  // namespace velmora::edit

#include "edit/comment_edits.hpp"

#include <string_view>
#include <unordered_set>

#include "edit/comments.hpp"
#include "edit/digest.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/shape_edits.hpp"
#include "edit/story.hpp"

namespace velmora::edit {

namespace {

std::unexpected<DeckError> comment_error(std::string text) {
  return deck_failure(DeckErrorKind::InvalidComment, std::move(text));
}

DeckResult<void> check_authorship(const std::string& text, const CommentAuthorship& by) {
  VELMORA_TRY(check_xml_text(by.author));
  VELMORA_TRY(check_xml_text(by.initials));
  VELMORA_TRY(check_xml_text(text));
  return check_xml_text(by.created);
}

DeckResult<void> write_comment(crdt::WriteTransaction& txn, crdt::SharedMap& comments, const std::string& id,
                               const std::string& slide_id, const std::string& text, const CommentAuthorship& by,
                               std::int64_t x, std::int64_t y, const std::optional<std::string>& parent_id) {
  crdt::SharedMap record = VELMORA_TRY(deck_result(comments.insert_new_map(txn, id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "id", id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "slideId", slide_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "author", by.author)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "initials", by.initials)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "text", text)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "created", by.created)));
  VELMORA_TRY(deck_result(record.insert_number(txn, "x", static_cast<double>(x))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "y", static_cast<double>(y))));
  if (parent_id) VELMORA_TRY(deck_result(record.insert_str(txn, "parentId", *parent_id)));
  VELMORA_TRY(deck_result(record.insert_bool(txn, "resolved", false)));
  return {};
}

// A fresh comment id whose GUID, the id a comment made in the deck takes in
// its part when saved, no comment of the source package holds: a deck saved
// and opened again restarts the numbering, and a new comment must not take
// the place of one it reads back.
std::string new_comment_id(DeckSession& session, const crdt::SharedMap& comments) {
  std::unordered_set<std::string_view> used;
  if (session.package)
    for (const pptx::model::Comment& comment : session.package->comments) used.insert(comment.id);
  while (true) {
    std::string id = new_local_id(session, "comment", &comments);
    if (used.empty() || !used.contains(comment_guid_from_text(id))) return id;
  }
}

// Runs the edit as an undo step of its own: the step is closed before the
// transaction opens and after it has committed.
template <class Edit>
auto own_undo_step(DeckSession& session, Edit&& edit) {
  undo_barrier(session);
  auto result = edit();
  undo_barrier(session);
  return result;
}

}  // namespace

DeckResult<CommentEdit> edit_add_comment(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                         const std::string& text, const CommentAuthorship& by, std::int64_t x,
                                         std::int64_t y) {
  VELMORA_TRY(check_authorship(text, by));
  if (text.empty()) return comment_error("comment text is empty");
  for (std::int64_t v : {x, y}) {
    if (outside_safe_range(v)) {
      return comment_error("coordinate " + std::to_string(v) + " exceeds the safe range");
    }
  }
  return own_undo_step(session, [&]() -> DeckResult<CommentEdit> {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    crdt::SharedMap comments = VELMORA_TRY(get_root_map(txn.store(), kCommentsRoot));
    const std::string id = new_comment_id(session, comments);
    VELMORA_TRY(get_slide_map(txn.store(), slide_id));
    VELMORA_TRY(write_comment(txn, comments, id, slide_id, text, by, x, y, std::nullopt));
    return CommentEdit{id, slide_id, std::nullopt, false};
  });
}

DeckResult<CommentEdit> edit_reply_to_comment(DeckSession& session, EditOrigin origin, const std::string& comment_id,
                                              const std::string& text, const CommentAuthorship& by) {
  VELMORA_TRY(check_authorship(text, by));
  if (text.empty()) return comment_error("reply text is empty");
  return own_undo_step(session, [&]() -> DeckResult<CommentEdit> {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    crdt::SharedMap comments = VELMORA_TRY(get_root_map(txn.store(), kCommentsRoot));
    const std::string id = new_comment_id(session, comments);
    VELMORA_TRY(require_modern_comments(txn.store()));
    const crdt::SharedMap parent = VELMORA_TRY(get_comment_map(comments, comment_id));
    if (resolve_comment_root(comments, parent)) return comment_error("replies cannot be nested below a reply");
    const std::string slide_id = get_map_string(parent, "slideId").value_or("");
    VELMORA_TRY(write_comment(txn, comments, id, slide_id, text, by, 0, 0, comment_id));
    return CommentEdit{id, slide_id, comment_id, false};
  });
}

DeckResult<CommentEdit> edit_set_comment_status(DeckSession& session, EditOrigin origin, const std::string& comment_id,
                                                bool resolved) {
  return own_undo_step(session, [&]() -> DeckResult<CommentEdit> {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    VELMORA_TRY(require_modern_comments(txn.store()));
    const crdt::SharedMap comments = VELMORA_TRY(get_root_map(txn.store(), kCommentsRoot));
    crdt::SharedMap record = VELMORA_TRY(get_comment_map(comments, comment_id));
    CommentEdit edit{comment_id, get_map_string(record, "slideId").value_or(""), resolve_comment_root(comments, record),
                     resolved};
    VELMORA_TRY(deck_result(record.insert_bool(txn, "resolved", resolved)));
    return edit;
  });
}

DeckResult<CommentEdit> edit_remove_comment(DeckSession& session, EditOrigin origin, const std::string& comment_id) {
  return own_undo_step(session, [&]() -> DeckResult<CommentEdit> {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    crdt::SharedMap comments = VELMORA_TRY(get_root_map(txn.store(), kCommentsRoot));
    const crdt::SharedMap record = VELMORA_TRY(get_comment_map(comments, comment_id));
    CommentEdit edit{comment_id, get_map_string(record, "slideId").value_or(""), resolve_comment_root(comments, record),
                     get_map_bool(record, "resolved").value_or(false)};
    std::vector<std::string> replies;
    for (const auto& entry : comments.entries()) {
      if (auto id = collect_reply_ids(comment_id, entry)) replies.push_back(std::move(*id));
    }
    for (const std::string& id : replies) comments.remove(txn, id);
    comments.remove(txn, comment_id);
    return edit;
  });
}

DeckResult<pptx::model::CommentFlavor> edit_set_comment_flavor(DeckSession& session, EditOrigin origin,
                                                               pptx::model::CommentFlavor flavor) {
  VELMORA_TRY(own_undo_step(session, [&]() -> DeckResult<void> {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    const crdt::SharedMap comments = VELMORA_TRY(get_root_map(txn.store(), kCommentsRoot));
    if (!comments.entries().empty()) return comment_error("the comment flavour is fixed once a deck has comments");
    crdt::SharedMap meta = VELMORA_TRY(get_root_map(txn.store(), kMetaRoot));
    const bool modern = flavor == pptx::model::CommentFlavor::modern;
    VELMORA_TRY(deck_result(meta.insert_str(txn, "commentFlavor", modern ? "modern" : "legacy")));
    return {};
  }));
  auto txn = VELMORA_TRY(deck_result(session.document.transact()));
  return read_comment_flavor(txn.store());
}

}  // namespace velmora::edit

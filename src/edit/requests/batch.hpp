#pragma once
// The edit batch entries: a request text in, the answer text out (or the
// reader's error, or a deck error). Validation plans and stages and commits
// nothing; applying commits the staged update to the live deck in one
// transaction, as one undo step (history "separate") or outside the undo
// history ("none").
#include <string>
#include <string_view>

#include "edit/requests/read_find.hpp"
#include "edit/session.hpp"

namespace velmora::edit::requests {

RequestAnswer validate_edits_json(DeckSession& session, std::string_view request);

struct AppliedAnswer {
  std::string text;
  bool applied = false;  // the deck changed: the presentation is now edited
};
std::expected<AppliedAnswer, RequestFailure> apply_edits_json(DeckSession& session, std::string_view request);

}  // namespace velmora::edit::requests

#include "edit/comments.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "edit/digest.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"

namespace velmora::edit {

namespace {

using pptx::model::CommentFlavor;

std::optional<crdt::SharedMap> value_map(const crdt::SharedValue& value) {
  if (value.kind != crdt::SharedValue::Kind::Map || !value.branch) return std::nullopt;
  return crdt::SharedMap(value.branch);
}

std::optional<crdt::SharedMap> comment_record(const crdt::SharedMap& comments, const std::string& id) {
  auto value = comments.get(id);
  return value ? value_map(*value) : std::nullopt;
}

// A finite number read as a comment position, else 0.
std::int64_t read_position(const crdt::SharedMap& record, const std::string& key) {
  const auto value = get_map_finite_number(record, key);
  return value ? comment_position(*value) : 0;
}

// An unsigned 32-bit decimal: optional "+", then digits only.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 4294967295ULL) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The number after the last ":" of a comment id (the whole id without one).
std::optional<std::uint32_t> trailing_index(std::string_view id) {
  const auto colon = id.rfind(':');
  return parse_u32(colon == std::string_view::npos ? id : id.substr(colon + 1));
}

}  // namespace

std::int64_t comment_position(double value) {
  return static_cast<std::int64_t>(std::clamp(std::trunc(value), -kMaxIntegerMagnitude, kMaxIntegerMagnitude));
}

DeckResult<CommentFlavor> read_comment_flavor(const crdt::BlockStore& store) {
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  return get_map_string(meta, "commentFlavor") == "modern" ? CommentFlavor::modern : CommentFlavor::legacy;
}

DeckResult<void> require_modern_comments(const crdt::BlockStore& store) {
  if (VELMORA_TRY(read_comment_flavor(store)) != CommentFlavor::modern) {
    return deck_failure(DeckErrorKind::InvalidComment,
                        "legacy comments carry no replies or status; switch the deck to modern comments");
  }
  return {};
}

DeckResult<crdt::SharedMap> get_comment_map(const crdt::SharedMap& comments, const std::string& comment_id) {
  if (auto record = comment_record(comments, comment_id)) return *record;
  return deck_failure(DeckErrorKind::CommentNotFound, comment_id);
}

DeckResult<std::vector<std::pair<std::string, std::string>>> read_comments(const crdt::BlockStore& store) {
  const crdt::SharedMap comments = VELMORA_TRY(get_root_map(store, kCommentsRoot));
  const crdt::SharedMap slides = VELMORA_TRY(get_root_map(store, kSlidesRoot));
  const auto entries = comments.entries();
  if (entries.empty()) return std::vector<std::pair<std::string, std::string>>{};
  // A comment belongs to the deck while its slide does: the slide record
  // lives and the slide order lists it. Concurrent edits by peers can leave
  // a live slide record that the order no longer lists; the deck shows no
  // such slide and a save writes nothing of it, so its comments are not
  // listed either.
  const std::vector<std::string> listed = live_array_ids(VELMORA_TRY(get_slide_order(store)), slides);
  const std::unordered_set<std::string_view> in_deck(listed.begin(), listed.end());
  struct Entry {
    std::optional<std::string> created;
    std::string id;
    std::string slide;
  };
  std::vector<Entry> kept;
  for (const auto& [key, value] : entries) {
    auto record = value_map(value);
    if (!record) return invalid_deck_state("comment " + key + " is not a map");
    std::string slide = get_map_string(*record, "slideId").value_or("");
    if (!in_deck.contains(slide)) continue;
    kept.push_back({get_map_string(*record, "created"), key, std::move(slide)});
  }
  std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
    if (a.created != b.created) return a.created < b.created;  // absent sorts first
    return a.id < b.id;
  });
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(kept.size());
  for (Entry& e : kept) out.emplace_back(std::move(e.id), std::move(e.slide));
  return out;
}

DeckResult<CommentSnapshot> read_comment_record(const crdt::SharedMap& comments, const std::string& comment_id) {
  auto record = comment_record(comments, comment_id);
  if (!record) return invalid_deck_state("comment " + comment_id + " is not a map");
  CommentSnapshot c;
  c.id = comment_id;
  c.slideId = get_map_string(*record, "slideId").value_or("");
  c.author = get_map_string(*record, "author").value_or("");
  c.initials = get_map_string(*record, "initials").value_or("");
  c.text = get_map_string(*record, "text").value_or("");
  c.created = get_map_string(*record, "created");
  c.x = read_position(*record, "x");
  c.y = read_position(*record, "y");
  c.parentId = resolve_comment_root(comments, *record);
  c.resolved = get_map_bool(*record, "resolved").value_or(false);
  return c;
}

DeckResult<std::vector<CommentSnapshot>> list_comments(const crdt::BlockStore& store) {
  const auto listing = VELMORA_TRY(read_comments(store));
  const crdt::SharedMap comments = VELMORA_TRY(get_root_map(store, kCommentsRoot));
  std::vector<CommentSnapshot> out;
  out.reserve(listing.size());
  for (const auto& [id, slide] : listing) out.push_back(VELMORA_TRY(read_comment_record(comments, id)));
  return out;
}

std::optional<std::string> resolve_comment_root(const crdt::SharedMap& comments, const crdt::SharedMap& record) {
  auto parent = get_map_string(record, "parentId");
  if (!parent) return std::nullopt;
  SeenSet seen;
  std::size_t steps = 0;
  std::string current = *parent;
  while (true) {
    if (insert_unique_id(seen, current) || steps == kMaxCommentChain) return std::nullopt;
    auto above = comment_record(comments, current);
    if (!above) break;
    ++steps;
    auto next = get_map_string(*above, "parentId");
    if (!next) break;
    current = std::move(*next);
  }
  // Odd chains keep the link, so deck and source comments compare equal.
  if (steps % 2 == 1) return parent;
  return std::nullopt;
}

std::optional<std::string> comment_on_slide(const std::string& slide_id,
                                            const std::pair<std::string, crdt::SharedValue>& entry) {
  auto record = value_map(entry.second);
  if (record && get_map_string(*record, "slideId") == slide_id) return entry.first;
  return std::nullopt;
}

std::optional<std::string> collect_reply_ids(const std::string& comment_id,
                                             const std::pair<std::string, crdt::SharedValue>& entry) {
  auto record = value_map(entry.second);
  if (record && get_map_string(*record, "parentId") == comment_id) return entry.first;
  return std::nullopt;
}

SavedComment make_saved_comment(const CommentSnapshot& snapshot, std::string author_id, std::uint32_t index) {
  SavedComment saved;
  saved.id = comment_guid_from_text(snapshot.id);
  saved.authorId = std::move(author_id);
  saved.text = snapshot.text;
  saved.created = snapshot.created;
  saved.x = snapshot.x;
  saved.y = snapshot.y;
  if (snapshot.resolved) saved.status = "resolved";
  saved.index = index;
  return saved;
}

SavedComment write_comment_parts(std::vector<pptx::model::CommentAuthor>& authors, CommentFlavor flavor,
                                 const CommentSnapshot& snapshot, const PackageCommentMap& package_comments) {
  if (auto it = package_comments.find(snapshot.id); it != package_comments.end()) {
    const pptx::model::Comment& source = *it->second;
    SavedComment saved = make_saved_comment(snapshot, source.authorId, trailing_index(source.id).value_or(0));
    saved.id = source.id;
    if (snapshot.resolved) {
      saved.status = "resolved";
    } else if (!source.status) {
      saved.status = std::nullopt;
    } else {
      saved.status = *source.status == "resolved" ? std::string("active") : *source.status;
    }
    return saved;
  }
  for (pptx::model::CommentAuthor& author : authors) {
    std::uint32_t last = author.lastIndex.value_or(0);
    for (const auto& [id, comment] : package_comments) {
      if (comment->authorId != author.id) continue;
      if (auto n = trailing_index(comment->id); n && comment->id.find(':') != std::string::npos) {
        last = std::max(last, *n);
      }
    }
    author.lastIndex = last;
  }
  auto author = std::find_if(authors.begin(), authors.end(), [&](const pptx::model::CommentAuthor& a) {
    return a.name == snapshot.author && a.initials == snapshot.initials;
  });
  if (author == authors.end()) {
    // A new author's id is one that no author of the list and no comment of
    // the package names yet, so that no comment changes hands.
    const auto used = [&](const std::string& id) {
      return std::ranges::any_of(authors, [&](const pptx::model::CommentAuthor& a) { return a.id == id; }) ||
             std::ranges::any_of(package_comments, [&](const auto& entry) { return entry.second->authorId == id; });
    };
    pptx::model::CommentAuthor added;
    if (flavor == CommentFlavor::legacy) {
      std::optional<std::uint32_t> largest;
      for (const auto& a : authors) {
        if (auto n = parse_u32(a.id)) largest = std::max(largest.value_or(0), *n);
      }
      std::uint64_t next = largest ? static_cast<std::uint64_t>(*largest) + 1 : 0;
      while (used(std::to_string(next))) ++next;
      added.id = std::to_string(next);
    } else {
      const std::string name = "author:" + snapshot.author + ":" + snapshot.initials;
      added.id = comment_guid_from_text(name);
      for (std::uint64_t n = 1; used(added.id); ++n) added.id = comment_guid_from_text(name + ":" + std::to_string(n));
    }
    added.name = snapshot.author;
    added.initials = snapshot.initials;
    added.lastIndex = 0;
    added.colorIndex = static_cast<std::uint32_t>(authors.size());
    authors.push_back(std::move(added));
    author = std::prev(authors.end());
  }
  author->lastIndex = author->lastIndex.value_or(0) + 1;
  return make_saved_comment(snapshot, author->id, *author->lastIndex);
}

}  // namespace velmora::edit

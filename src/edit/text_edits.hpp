#pragma once
// Edits of story text and slide notes. Each edit is one write transaction
// with the caller's origin; the checks that need no document run before it
// opens, and every check that can fail runs before the first change, so a
// refused edit leaves the deck as it was. Offsets count UTF-16 units, a
// paragraph mark one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "edit/snapshot.hpp"
#include "json/utf8.hpp"

namespace velmora::edit {

// The properties a format edit sets: the run style's members, where an
// absent one leaves the property as it is (a patch cannot remove one). Being
// the style itself, a style hands every member to a format edit unchanged.
// The edit requests' form of a patch carries every member but caps.
struct TextStylePatch : TextStyle {};

// The range an edit touched and its text: the text the range held before a
// format, alignment or delete; the inserted text for an insert.
struct TextEdit {
  std::string storyId;
  std::string text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const TextEdit&) const = default;
};

// InvalidText for a family that XML cannot carry, an unknown underline name,
// a colour that is not six hex digits (one "#" allowed), a size outside
// 1-4000pt, a spacing outside -4000-4000pt or a baseline whose thousandths
// leave the signed 32-bit range.
DeckResult<void> validate_text_style_patch(const std::optional<std::string>& font_family,
                                           const std::optional<std::string>& underline,
                                           const std::optional<std::string>& color, std::optional<double> font_size_pt,
                                           std::optional<double> spacing_pt, std::optional<double> baseline_pct);

DeckResult<TextEdit> edit_format_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t start, std::uint32_t end, const TextStylePatch& patch);
// Without an alignment the paragraphs fall back to the inherited one.
DeckResult<TextEdit> edit_set_paragraph_alignment(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                                  std::uint32_t start, std::uint32_t end,
                                                  const std::optional<std::string>& alignment);
// The text goes in at the index (at most the final mark's offset) carrying
// exactly the style's set properties; line feeds stay characters of the run.
DeckResult<TextEdit> edit_insert_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t index, std::string_view text, const TextStyle& style);
// Never removes a paragraph mark.
DeckResult<TextEdit> edit_delete_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t start, std::uint32_t end);
// Always an undo step of its own.
DeckResult<void> edit_set_slide_notes(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                      std::string_view text);

// A story stays addressable in unsigned 32-bit offsets: IndexOutOfRange when
// inserting `units` more would take its length past 4,294,967,295.
DeckResult<void> check_story_room(std::uint32_t story_length, std::uint64_t units, std::uint32_t index);
// IndexOutOfRange naming the story when start or end falls between the two
// units of a surrogate pair (a character above U+FFFF): every edit refuses
// such an offset before it changes anything.
DeckResult<void> check_whole_characters(const crdt::SharedText& story, const std::string& story_id, std::uint32_t start,
                                        std::uint32_t end);
// UTF-16 units of valid UTF-8 text, without the 32-bit limit.
inline std::uint64_t utf16_units(std::string_view text) { return json::utf16_length<std::uint64_t>(text); }

// The style of the run holding the offset or starting there; at a
// paragraph's end its last run's style.
TextStyle style_at_story_offset(const std::vector<ParagraphSnapshot>& paragraphs, std::uint32_t offset);

// The text of [start, end) without the marks; a surrogate half cut off by the
// range reads as U+FFFD.
std::string read_range_text(const crdt::SharedText& story, std::uint32_t start, std::uint32_t end);
// The non-empty pieces of [start, end) that lie inside one paragraph's
// characters, in story order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> paragraph_spans_in_range(const crdt::SharedText& story,
                                                                              std::uint32_t start, std::uint32_t end);
// The marks of every paragraph the range touches; an empty range selects the
// paragraph holding its offset.
std::vector<crdt::SharedMap> paragraph_marks_in_range(const crdt::SharedText& story, std::uint32_t start,
                                                      std::uint32_t end);
// The offset of the story's final mark, after the mark checks (the story is
// named "requested" in their messages). A story without any mark has none.
DeckResult<std::uint32_t> final_mark_offset(const crdt::SharedText& story);

}  // namespace velmora::edit

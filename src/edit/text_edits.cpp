#include "edit/text_edits.hpp"

#include <algorithm>
#include <cmath>

#include "edit/records.hpp"
#include "edit/story.hpp"
#include "edit/story_walk.hpp"
#include "edit/value_rules.hpp"
#include "json/hex.hpp"
#include "json/number.hpp"

namespace velmora::edit {

namespace {

using crdt::AnyValue;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::unexpected<DeckError> invalid_text(std::string text) {
  return deck_failure(DeckErrorKind::InvalidText, std::move(text));
}

std::string shown(double value) {
  std::string out;
  json::append_repr_double(out, value);
  return out;
}

DeckResult<void> check_range(const crdt::SharedText& story, const std::string& story_id, std::uint32_t start,
                             std::uint32_t end) {
  const std::uint32_t length = story.len();
  if (start <= end && end <= length) return check_whole_characters(story, story_id, start, end);
  return std::unexpected(DeckError::index_out_of_range(end < start ? start : end, length));
}

// Appends the UTF-8 text of units [from, to) of a piece whose UTF-16 units
// start at 0; a character above U+FFFF with one unit inside gives U+FFFD.
void append_unit_slice(std::string& out, std::string_view text, std::uint32_t units, std::uint32_t from,
                       std::uint32_t to) {
  if (from == 0 && to >= units) {
    out += text;
    return;
  }
  std::uint32_t unit = 0;
  std::size_t pos = 0;
  while (pos < text.size() && unit < to) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::uint32_t width = bytes == 4 ? 2 : 1;
    const bool first_in = unit >= from;
    const bool last_in = unit + width - 1 >= from && unit + width - 1 < to;
    if (first_in && last_in) {
      out.append(text.substr(pos, bytes));
    } else if (first_in || last_in) {
      out += kReplacement;
    }
    unit += width;
    pos += bytes;
  }
}

}  // namespace

DeckResult<void> check_whole_characters(const crdt::SharedText& story, const std::string& story_id, std::uint32_t start,
                                        std::uint32_t end) {
  std::optional<std::uint32_t> split;
  walk_story(story, [&](const StoryPiece& piece) {
    if (piece.offset >= end) return false;
    if (piece.kind != StoryPiece::Kind::string) return true;
    for (const std::uint32_t offset : {start, end}) {
      if (offset > piece.offset && offset - piece.offset < piece.units &&
          crdt::splits_surrogate_pair(piece.text, offset - piece.offset)) {
        split = offset;
        return false;
      }
    }
    return true;
  });
  if (split) return std::unexpected(DeckError::splits_surrogate_pair(*split, story_id));
  return {};
}

DeckResult<void> check_story_room(std::uint32_t story_length, std::uint64_t units, std::uint32_t index) {
  constexpr std::uint64_t kMaxUnits = 4294967295ULL;
  if (units <= kMaxUnits - story_length) return {};
  DeckError error = DeckError::index_out_of_range(index, story_length);
  error.first = static_cast<std::uint64_t>(index) + units;
  error.second = kMaxUnits;
  return std::unexpected(std::move(error));
}

DeckResult<void> validate_text_style_patch(const std::optional<std::string>& font_family,
                                           const std::optional<std::string>& underline,
                                           const std::optional<std::string>& color, std::optional<double> font_size_pt,
                                           std::optional<double> spacing_pt, std::optional<double> baseline_pct) {
  if (font_family) VELMORA_TRY(check_xml_text(*font_family));
  if (underline && !is_underline_name(*underline)) return invalid_text("unrecognized underline type " + *underline);
  if (color && !json::read_hex_color(*color)) return invalid_text("color " + *color + " must be a six-digit hex value");
  if (font_size_pt && !(std::isfinite(*font_size_pt) && *font_size_pt >= 1.0 && *font_size_pt <= 4000.0)) {
    return invalid_text("font size " + shown(*font_size_pt) + "pt is outside the 1-4000pt range");
  }
  if (spacing_pt && !(std::isfinite(*spacing_pt) && *spacing_pt >= -4000.0 && *spacing_pt <= 4000.0)) {
    return invalid_text("letter spacing " + shown(*spacing_pt) + "pt is outside the -4000-4000pt range");
  }
  if (baseline_pct) {
    const double thousandths = *baseline_pct * 1000.0;
    if (!std::isfinite(*baseline_pct) || thousandths < -2147483648.0 || thousandths > 2147483647.0) {
      return invalid_text("baseline exceeds the signed percentage range");
    }
  }
  return {};
}

std::string read_range_text(const crdt::SharedText& story, std::uint32_t start, std::uint32_t end) {
  std::string out;
  walk_story(story, [&](const StoryPiece& piece) {
    if (piece.offset >= end) return false;
    if (piece.kind == StoryPiece::Kind::string) {
      const std::uint32_t from = start > piece.offset ? start - piece.offset : 0;
      const std::uint32_t to = std::min(end - piece.offset, piece.units);
      if (from < to) append_unit_slice(out, piece.text, piece.units, from, to);
    }
    return true;
  });
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> paragraph_spans_in_range(const crdt::SharedText& story,
                                                                              std::uint32_t start, std::uint32_t end) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
  std::uint32_t paragraph = 0;
  walk_story(story, [&](const StoryPiece& piece) {
    if (piece.kind != StoryPiece::Kind::mark) return true;
    const std::uint32_t from = std::max(start, paragraph);
    const std::uint32_t to = std::min(piece.offset, end);
    if (from < to) spans.emplace_back(from, to);
    paragraph = piece.offset + 1;
    return paragraph < end;
  });
  return spans;
}

std::vector<crdt::SharedMap> paragraph_marks_in_range(const crdt::SharedText& story, std::uint32_t start,
                                                      std::uint32_t end) {
  const std::uint32_t length = story.len();
  const std::uint32_t s = length == 0 ? 0 : std::min(start, length - 1);
  std::vector<crdt::SharedMap> marks;
  std::uint32_t paragraph = 0;
  walk_story(story, [&](const StoryPiece& piece) {
    if (piece.kind != StoryPiece::Kind::mark) return true;
    if (piece.offset >= s && (paragraph < end || (s == end && paragraph <= s))) {
      marks.emplace_back(piece.mark);
    }
    paragraph = piece.offset + 1;
    return paragraph <= end;
  });
  return marks;
}

DeckResult<std::uint32_t> final_mark_offset(const crdt::SharedText& story) {
  VELMORA_TRY(check_story_marks(story, "requested"));
  // An empty story passes the mark checks but has no final mark to insert
  // before; refusing it keeps every offset handed on inside the story.
  if (story.len() == 0) return invalid_deck_state("story requested has no final pilcrow");
  return story.len() - 1;
}

TextStyle style_at_story_offset(const std::vector<ParagraphSnapshot>& paragraphs, std::uint32_t offset) {
  std::uint64_t o = 0;
  const TextStyle* remembered = nullptr;
  for (const ParagraphSnapshot& paragraph : paragraphs) {
    for (const RunSnapshot& run : paragraph.runs) {
      o += utf16_units(run.text);
      if (offset < o) return run.style;
      remembered = &run.style;
    }
    if (offset == o) break;
    o += 1;
  }
  return remembered ? *remembered : TextStyle{};
}

DeckResult<TextEdit> edit_format_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t start, std::uint32_t end, const TextStylePatch& patch) {
  VELMORA_TRY(validate_text_style_patch(patch.fontFamily, patch.underline, patch.color, patch.fontSizePt,
                                        patch.spacingPt, patch.baselinePct));
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedText story = VELMORA_TRY(get_story_text(txn.store(), story_id));
  VELMORA_TRY(check_range(story, story_id, start, end));
  TextEdit edit{story_id, read_range_text(story, start, end), start, end};
  crdt::AttributeMap attributes;
  for (auto& [key, value] : run_attributes(patch))
    if (!value.is_null()) attributes.emplace(key, std::move(value));
  if (attributes.empty()) return edit;
  for (const auto& [from, to] : paragraph_spans_in_range(story, start, end)) {
    VELMORA_TRY(deck_result(story.format(txn, from, to - from, attributes)));
  }
  return edit;
}

DeckResult<TextEdit> edit_set_paragraph_alignment(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                                  std::uint32_t start, std::uint32_t end,
                                                  const std::optional<std::string>& alignment) {
  if (alignment && !is_alignment_name(*alignment)) {
    return invalid_text("unrecognized paragraph alignment " + *alignment);
  }
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedText story = VELMORA_TRY(get_story_text(txn.store(), story_id));
  VELMORA_TRY(check_range(story, story_id, start, end));
  TextEdit edit{story_id, read_range_text(story, start, end), start, end};
  for (crdt::SharedMap& mark : paragraph_marks_in_range(story, start, end)) {
    if (alignment) {
      VELMORA_TRY(deck_result(mark.insert_str(txn, "alignment", *alignment)));
    } else {
      mark.remove(txn, "alignment");
    }
  }
  return edit;
}

DeckResult<TextEdit> edit_insert_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t index, std::string_view text, const TextStyle& style) {
  VELMORA_TRY(check_xml_text(text));
  VELMORA_TRY(validate_text_style_patch(style.fontFamily, style.underline, style.color, style.fontSizePt,
                                        style.spacingPt, style.baselinePct));
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedText story = VELMORA_TRY(get_story_text(txn.store(), story_id));
  if (story.len() == 0) return invalid_deck_state("story " + story_id + " has no final pilcrow");
  const std::uint32_t final_mark = VELMORA_TRY(final_mark_offset(story));
  if (index > final_mark) return std::unexpected(DeckError::index_out_of_range(index, final_mark));
  VELMORA_TRY(check_whole_characters(story, story_id, index, index));
  const std::uint64_t units = utf16_units(text);
  VELMORA_TRY(check_story_room(story.len(), units, index));
  if (!text.empty()) VELMORA_TRY(insert_formatted_run(story, txn, index, text, style));
  return TextEdit{story_id, std::string(text), index, static_cast<std::uint32_t>(index + units)};
}

DeckResult<TextEdit> edit_delete_text(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                      std::uint32_t start, std::uint32_t end) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedText story = VELMORA_TRY(get_story_text(txn.store(), story_id));
  VELMORA_TRY(check_range(story, story_id, start, end));
  bool crosses = false;
  walk_story(story, [&](const StoryPiece& piece) {
    if (piece.offset >= end) return false;
    crosses = piece.kind == StoryPiece::Kind::mark && piece.offset >= start;
    return !crosses;
  });
  if (crosses) return std::unexpected(DeckError::crosses_paragraph(start, end));
  TextEdit edit{story_id, read_range_text(story, start, end), start, end};
  if (start < end) VELMORA_TRY(deck_result(story.remove_range(txn, start, end - start)));
  return edit;
}

DeckResult<void> edit_set_slide_notes(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                      std::string_view text) {
  VELMORA_TRY(check_xml_text(text));
  undo_barrier(session);
  {
    auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
    crdt::SharedMap slide = VELMORA_TRY(get_slide_map(txn.store(), slide_id));
    VELMORA_TRY(deck_result(slide.insert_str(txn, "notes", std::string(text))));
  }
  undo_barrier(session);
  return {};
}

}  // namespace velmora::edit

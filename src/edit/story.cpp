#include "edit/story.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/story_walk.hpp"
#include "json/record.hpp"
#include "pptx/style/color_resolution.hpp"

namespace velmora::edit {

namespace {

using crdt::AnyValue;
using crdt::SharedValue;

// The members of a paragraph mark, each name made once: every mark's entries
// share their key instead of each copying it, and a reader finds each by the
// hash the name keeps.
const struct MarkKeys {
  crdt::SharedString kind = crdt::make_shared_string("_kind");
  crdt::SharedString paraId = crdt::make_shared_string("paraId");
  crdt::SharedString level = crdt::make_shared_string("level");
  crdt::SharedString alignment = crdt::make_shared_string("alignment");
  crdt::SharedString bulletJson = crdt::make_shared_string("bulletJson");
} kMarkKeys;

bool is_string_chunk(const SharedValue& insert) {
  return insert.is_any() && insert.value.kind() == AnyValue::Kind::String;
}

std::string_view caps_name(pptx::model::TextCaps caps) {
  switch (caps) {
    case pptx::model::TextCaps::none:
      return "none";
    case pptx::model::TextCaps::small:
      return "small";
    case pptx::model::TextCaps::all:
      return "all";
  }
  return "none";
}

template <class T, class F>
AnyValue optional_value(const std::optional<T>& value, F make) {
  return value ? make(*value) : AnyValue::null();
}

const AnyValue* attribute(const crdt::AttributeMap& attributes, const std::string& key) {
  auto it = attributes.find(key);
  return it == attributes.end() ? nullptr : &it->second;
}

std::optional<double> finite_attribute(const crdt::AttributeMap& attributes, const std::string& key) {
  const AnyValue* v = attribute(attributes, key);
  if (!v) return std::nullopt;
  if (v->kind() == AnyValue::Kind::BigInt) return static_cast<double>(v->as_bigint());
  if (v->kind() == AnyValue::Kind::Number && std::isfinite(v->as_number())) return v->as_number();
  return std::nullopt;
}

std::optional<std::string> string_attribute(const crdt::AttributeMap& attributes, const std::string& key) {
  const AnyValue* v = attribute(attributes, key);
  if (!v || v->kind() != AnyValue::Kind::String) return std::nullopt;
  return v->as_string();
}

std::optional<bool> bool_attribute(const crdt::AttributeMap& attributes, const std::string& key) {
  const AnyValue* v = attribute(attributes, key);
  if (!v || v->kind() != AnyValue::Kind::Bool) return std::nullopt;
  return v->as_bool();
}

TextStyle style_from_attributes(const crdt::AttributeMap* attributes) {
  TextStyle style;
  if (!attributes) return style;
  const crdt::AttributeMap& a = *attributes;
  style.bold = bool_attribute(a, "bold");
  style.italic = bool_attribute(a, "italic");
  style.fontSizePt = finite_attribute(a, "fontSize");
  style.color = string_attribute(a, "color");
  style.fontFamily = string_attribute(a, "fontFamily");
  style.underline = string_attribute(a, "underline");
  style.spacingPt = finite_attribute(a, "spacing");
  style.baselinePct = finite_attribute(a, "baseline");
  if (auto caps = string_attribute(a, "caps")) {
    for (auto c : {pptx::model::TextCaps::none, pptx::model::TextCaps::small, pptx::model::TextCaps::all}) {
      if (*caps == caps_name(c)) style.caps = c;
    }
  }
  return style;
}

// A mark's level: a finite number or integer clamped to the u32 range and
// truncated toward zero; anything else 0.
std::uint32_t mark_level(const crdt::SharedMap& mark) {
  const auto level = get_map_finite_number(mark, kMarkKeys.level);
  if (!level) return 0;
  return static_cast<std::uint32_t>(std::trunc(std::clamp(*level, 0.0, 4294967295.0)));
}

std::optional<double> finite_or_unset(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? v : std::nullopt;
}

std::optional<std::string> bullet_json(const pptx::model::ParagraphProperties& properties) {
  if (!properties.bullet) return std::nullopt;
  return json::to_json(*properties.bullet);
}

}  // namespace

DeckError engine_error(const crdt::Error& error) {
  return DeckError::with_text(DeckErrorKind::InvalidDeckState, error.display());
}

DeckResult<crdt::SharedText> get_story_text(const crdt::BlockStore& store, const std::string& story_id) {
  auto stories = get_root_map(store, kStoriesRoot);
  if (stories) {
    if (auto value = stories->get(story_id); value && value->kind == SharedValue::Kind::Text && value->branch) {
      return crdt::SharedText(value->branch);
    }
  }
  return deck_failure(DeckErrorKind::StoryNotFound, story_id);
}

DeckError story_not_text_error(std::string_view story_id) {
  return DeckError::with_text(DeckErrorKind::InvalidDeckState, "story " + std::string(story_id) + " is not text");
}

std::optional<std::string> get_mark_string(const crdt::SharedMap& mark, crdt::MapKey key) {
  return get_map_string(mark, key);
}

DeckResult<void> check_story_marks(const crdt::SharedText& text, std::string_view story_id) {
  std::optional<std::uint32_t> last_mark;
  bool foreign = false;
  walk_story(text, [&](const StoryPiece& piece) {
    if (piece.kind != StoryPiece::Kind::mark) return true;
    if (!map_string_equals(crdt::SharedMap(piece.mark), kMarkKeys.kind, "pilcrow")) {
      foreign = true;
      return false;
    }
    last_mark = piece.offset;
    return true;
  });
  if (foreign) return invalid_deck_state("story " + std::string(story_id) + " contains a non-pilcrow embed");
  const std::uint32_t length = text.len();
  const bool valid = last_mark ? length != 0 && *last_mark == length - 1 : length == 0;
  if (!valid) return invalid_deck_state("story " + std::string(story_id) + " has no final pilcrow");
  return {};
}

namespace {

// Inserts a run and formats its characters one attribute at a time, in a
// fixed order. `set_keys`, when given, holds one bit per attribute (in that
// order) that some earlier run of the text has set. An attribute that no run
// of the text has set has no format item in it, so formatting the run with
// its null value would find the attribute neither in force nor inside the
// run and would write nothing: such calls are skipped.
DeckResult<void> insert_run(crdt::SharedText& text, crdt::WriteTransaction& txn, std::uint32_t index,
                            std::string_view run_text, const TextStyle& style, std::uint16_t* set_keys) {
  if (auto r = text.insert(txn, index, run_text); !r) return std::unexpected(engine_error(r.error()));
  const std::uint32_t n = crdt::utf16_length(run_text);
  const RunAttributes attributes = run_attributes(style);
  for (std::size_t k = 0; k < std::size(attributes); ++k) {
    const auto& [key, value] = attributes[k];
    const auto bit = static_cast<std::uint16_t>(1u << k);
    if (set_keys && value.is_null() && !(*set_keys & bit)) continue;
    if (set_keys && !value.is_null()) *set_keys |= bit;
    if (auto r = text.format(txn, index, n, crdt::AttributeMap{{key, value}}); !r) {
      return std::unexpected(engine_error(r.error()));
    }
  }
  return {};
}

}  // namespace

RunAttributes run_attributes(const TextStyle& style) {
  // Binding every member by name: a member added to the style stops the
  // build here until it has its attribute.
  const auto& [bold, italic, size, color, family, underline, spacing, baseline, caps] = style;
  const auto number = [](double v) { return AnyValue::number(v); };
  const auto string = [](const std::string& v) { return AnyValue::string(v); };
  const auto boolean = [](bool v) { return AnyValue::boolean(v); };
  return {{
      {"bold", optional_value(bold, boolean)},
      {"italic", optional_value(italic, boolean)},
      {"fontSize", optional_value(size, number)},
      {"color", optional_value(color, string)},
      {"fontFamily", optional_value(family, string)},
      {"underline", optional_value(underline, string)},
      {"spacing", optional_value(spacing, number)},
      {"baseline", optional_value(baseline, number)},
      {"caps", optional_value(caps, [](auto c) { return AnyValue::string(std::string(caps_name(c))); })},
  }};
}

DeckResult<void> insert_formatted_run(crdt::SharedText& text, crdt::WriteTransaction& txn, std::uint32_t index,
                                      std::string_view run_text, const TextStyle& style) {
  return insert_run(text, txn, index, run_text, style, nullptr);
}

DeckResult<crdt::SharedMap> insert_pilcrow_mark(crdt::SharedText& text, crdt::WriteTransaction& txn,
                                                std::string paragraph_id, const std::optional<std::string>& alignment,
                                                std::uint32_t level, std::optional<std::string> bullet_json) {
  const MarkKeys& k = kMarkKeys;
  // Every mark's kind is the one value, made once and shared.
  static const AnyValue pilcrow = AnyValue::string("pilcrow");
  crdt::MapEntry entries[5] = {
      {k.kind, pilcrow},
      {k.paraId, AnyValue::string(std::move(paragraph_id))},
      {k.level, AnyValue::number(level)},
      {k.alignment, {}},
      {k.bulletJson, {}},
  };
  std::size_t count = 3;
  if (alignment) entries[count++] = {k.alignment, AnyValue::string(*alignment)};
  if (bullet_json) entries[count++] = {k.bulletJson, AnyValue::string(std::move(*bullet_json))};
  auto mark = text.insert_embed_with_attributes(txn, text.len(), std::span(entries, count), {});
  if (!mark) return std::unexpected(engine_error(mark.error()));
  return *mark;
}

TextStyle style_from_run(const pptx::model::RunProperties& p, const RunTheme& theme) {
  TextStyle style;
  style.bold = p.bold;
  style.italic = p.italic;
  style.fontSizePt = p.fontSizePt;
  if (p.color) style.color = pptx::style::resolve_color_hex(*p.color, theme.for_color(*p.color));
  style.fontFamily = p.fontFamily;
  style.underline = p.underline;
  style.spacingPt = p.spacingPt;
  style.baselinePct = p.baselinePct;
  style.caps = p.caps;
  return style;
}

DeckResult<void> write_story_text(crdt::SharedMap& stories, crdt::WriteTransaction& txn, const std::string& story_id,
                                  const std::vector<pptx::model::TextParagraph>& paragraphs, const RunTheme& theme) {
  auto created = stories.insert_new_text(txn, story_id);
  if (!created) return std::unexpected(engine_error(created.error()));
  crdt::SharedText text = *created;
  if (paragraphs.empty()) {
    VELMORA_TRY(insert_pilcrow_mark(text, txn, source_paragraph_id(story_id, 0), std::nullopt, 0, std::nullopt));
    return {};
  }
  // The text is new: no attribute is set in it yet.
  std::uint16_t set_keys = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const pptx::model::TextParagraph& paragraph = paragraphs[i];
    for (const pptx::model::TextRun& run : paragraph.runs) {
      if (run.text.empty()) continue;
      VELMORA_TRY(insert_run(text, txn, text.len(), run.text, style_from_run(run.properties, theme), &set_keys));
    }
    const auto& properties = paragraph.properties;
    VELMORA_TRY(insert_pilcrow_mark(text, txn, source_paragraph_id(story_id, i), properties.alignment, properties.level,
                                    bullet_json(properties)));
  }
  return {};
}

DeckResult<crdt::SharedText> create_text_story(crdt::SharedMap& stories, crdt::WriteTransaction& txn,
                                               const std::string& story_id, const std::string& paragraph_id,
                                               std::string_view initial_text, const TextStyle& style) {
  auto created = stories.insert_new_text(txn, story_id);
  if (!created) return std::unexpected(engine_error(created.error()));
  crdt::SharedText text = *created;
  if (!initial_text.empty()) VELMORA_TRY(insert_formatted_run(text, txn, 0, initial_text, style));
  VELMORA_TRY(insert_pilcrow_mark(text, txn, paragraph_id, std::nullopt, 0, std::nullopt));
  return text;
}

DeckResult<StorySnapshot> read_story_snapshot(const crdt::SharedText& text, std::string_view story_id) {
  VELMORA_TRY(check_story_marks(text, story_id));
  StorySnapshot story;
  story.id = story_id;
  story.length = text.len();
  std::vector<RunSnapshot> runs;
  text.visit_delta(
      [&](std::string& run, const crdt::AttributeMap* attributes) {
        runs.push_back({std::move(run), style_from_attributes(attributes)});
      },
      [&](const SharedValue& insert, const crdt::AttributeMap* attributes) {
        if (is_string_chunk(insert)) {
          runs.push_back({insert.value.as_string(), style_from_attributes(attributes)});
          return;
        }
        if (insert.kind != SharedValue::Kind::Map || !insert.branch) return;
        const crdt::SharedMap mark(insert.branch);
        ParagraphSnapshot paragraph;
        paragraph.id = get_mark_string(mark, kMarkKeys.paraId).value_or("");
        paragraph.alignment = get_mark_string(mark, kMarkKeys.alignment);
        paragraph.level = mark_level(mark);
        paragraph.bulletJson = get_mark_string(mark, kMarkKeys.bulletJson);
        paragraph.runs = std::move(runs);
        runs.clear();
        story.paragraphs.push_back(std::move(paragraph));
      });
  return story;
}

StorySnapshot story_snapshot_from_paragraphs(const std::string& story_id,
                                             const std::vector<pptx::model::TextParagraph>& paragraphs,
                                             const pptx::model::Theme& theme) {
  StorySnapshot story;
  story.id = story_id;
  if (paragraphs.empty()) {
    story.paragraphs.push_back({source_paragraph_id(story_id, 0), std::nullopt, 0, std::nullopt, {}});
    story.length = 1;
    return story;
  }
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const pptx::model::TextParagraph& source = paragraphs[i];
    ParagraphSnapshot paragraph;
    for (const pptx::model::TextRun& run : source.runs) {
      if (run.text.empty()) continue;
      TextStyle style = style_from_run(run.properties, theme);
      style.fontSizePt = finite_or_unset(style.fontSizePt);
      style.spacingPt = finite_or_unset(style.spacingPt);
      style.baselinePct = finite_or_unset(style.baselinePct);
      length += crdt::utf16_length(run.text);
      if (!paragraph.runs.empty() && paragraph.runs.back().style == style) {
        paragraph.runs.back().text += run.text;
      } else {
        paragraph.runs.push_back({run.text, std::move(style)});
      }
    }
    paragraph.id = source_paragraph_id(story_id, i);
    paragraph.level = source.properties.level;
    paragraph.alignment = source.properties.alignment;
    paragraph.bulletJson = bullet_json(source.properties);
    story.paragraphs.push_back(std::move(paragraph));
    length += 1;
  }
  story.length = static_cast<std::uint32_t>(length);
  return story;
}

}  // namespace velmora::edit

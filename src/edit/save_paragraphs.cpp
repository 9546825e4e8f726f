#include "edit/save_paragraphs.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

#include "json/record_text_reading.hpp"
#include "pptx/model/text_bullet.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::edit {

namespace model = pptx::model;
namespace writer = pptx::writer;

namespace {

std::string upper_rgb(std::string_view color) {
  if (color.starts_with('#')) color.remove_prefix(1);
  std::string rgb(color);
  for (char& c : rgb)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return rgb;
}

// The index of "para:{story}:{index}", the id opening gives the paragraph
// at that index of the source text body.
std::optional<std::size_t> source_index_of(std::string_view paragraph_id, std::string_view prefix) {
  if (!paragraph_id.starts_with(prefix)) return std::nullopt;
  auto index = writer::parse_plain_u64(paragraph_id.substr(prefix.size()));
  if (!index) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

}  // namespace

model::RunProperties run_properties_of(const TextStyle& style) {
  // Binding every member by name: a member added to the style stops the
  // build here until the save writes it.
  const auto& [bold, italic, size, color, family, underline, spacing, baseline, caps] = style;
  model::RunProperties properties;
  properties.fontSizePt = size;
  properties.spacingPt = spacing;
  properties.baselinePct = baseline;
  properties.bold = bold;
  properties.italic = italic;
  properties.caps = caps;
  properties.underline = underline;
  properties.fontFamily = family;
  if (color) {
    model::ColorValue value;
    value.rgb = upper_rgb(*color);
    properties.color = std::move(value);
  }
  return properties;
}

DeckResult<std::vector<writer::ParagraphPatch>> write_story_paragraphs(const StorySnapshot& story,
                                                                       const std::optional<StorySnapshot>& source) {
  std::unordered_map<std::string_view, const ParagraphSnapshot*> source_paragraphs;
  if (source)
    for (const ParagraphSnapshot& paragraph : source->paragraphs) source_paragraphs[paragraph.id] = &paragraph;
  const std::string prefix = "para:" + story.id + ":";

  std::vector<writer::ParagraphPatch> patches;
  patches.reserve(story.paragraphs.size());
  for (const ParagraphSnapshot& paragraph : story.paragraphs) {
    writer::ParagraphPatch patch;
    patch.sourceIndex = source_index_of(paragraph.id, prefix);
    auto found = source_paragraphs.find(paragraph.id);
    const ParagraphSnapshot* before = found == source_paragraphs.end() ? nullptr : found->second;
    if (patch.sourceIndex && before && *before == paragraph) {
      patches.push_back(std::move(patch));
      continue;
    }
    patch.changed = true;
    patch.propertiesChanged = !before || before->alignment != paragraph.alignment || before->level != paragraph.level ||
                              before->bulletJson != paragraph.bulletJson;
    if (paragraph.bulletJson) {
      auto bullet = json::parse_json<model::Bullet>(*paragraph.bulletJson);
      if (!bullet) return deck_failure(DeckErrorKind::JsonBoundary, bullet.error().display());
      patch.bullet = std::move(*bullet);
    }
    patch.alignment = paragraph.alignment;
    patch.level = paragraph.level;
    patch.runs.reserve(paragraph.runs.size());
    for (const RunSnapshot& run : paragraph.runs) patch.runs.push_back({run_properties_of(run.style), run.text});
    patches.push_back(std::move(patch));
  }
  return patches;
}

}  // namespace velmora::edit

#include "render/paragraph_input.hpp"

#include <string>

#include "json/record.hpp"
#include "pptx/model/text_bullet.hpp"
#include "text/run_style.hpp"

namespace velmora::render {

namespace {

text::RunInput run_input_of(const pptx::view::TextStyle& style) {
  // Binding every member by name: a member added to the style stops the
  // build here until layout takes it.
  const auto& [bold, italic, size, color, family, underline, spacing, baseline, caps] = style;
  text::RunInput input;
  input.size = size;
  input.letter_spacing = spacing;
  input.baseline_shift = baseline;
  input.color = color;
  input.family = family;
  input.underline = underline;
  input.bold = bold;
  input.italic = italic;
  if (caps) input.caps = static_cast<std::uint8_t>(*caps);
  return input;
}

}  // namespace

std::vector<ParagraphInput> parse_bullet_json_for_layout(std::span<const pptx::view::ParagraphSnapshot> paragraphs) {
  std::vector<ParagraphInput> out;
  out.reserve(paragraphs.size());
  for (const pptx::view::ParagraphSnapshot& paragraph : paragraphs) {
    ParagraphInput& input = out.emplace_back();
    input.alignment = paragraph.alignment;
    input.level = paragraph.level;
    if (paragraph.bulletJson) {
      if (auto bullet = json::parse_json<model::Bullet>(*paragraph.bulletJson)) input.bullet = std::move(*bullet);
    }
    input.runs.reserve(paragraph.runs.size());
    for (const pptx::view::RunSnapshot& run : paragraph.runs) input.runs.push_back({run_input_of(run.style), run.text});
  }
  return out;
}

std::vector<ParagraphInput> prepare_paragraph_runs(std::span<const model::TextParagraph> paragraphs,
                                                   std::int64_t slide_number, const model::Theme& theme) {
  std::vector<ParagraphInput> out;
  out.reserve(paragraphs.size());
  for (const model::TextParagraph& paragraph : paragraphs) {
    ParagraphInput& input = out.emplace_back();
    input.alignment = paragraph.properties.alignment;
    input.bullet = paragraph.properties.bullet.to_optional();
    input.level = paragraph.properties.level;
    input.runs.reserve(paragraph.runs.size());
    for (const model::TextRun& run : paragraph.runs) {
      input.runs.push_back({text::inherited_run_input(run.properties, theme),
                            run.fieldType == "slidenum" ? std::to_string(slide_number) : run.text});
    }
  }
  return out;
}

}  // namespace velmora::render

#include "drawingml/style/paragraph_inheritance.hpp"

#include <string_view>
#include <variant>

namespace velmora::drawingml {

namespace {

template <class Optional>
void set_if_present(Optional& target, const Optional& value) {
  if (value) target = value;
}

// The master text style list a shape's placeholder kind selects.
const model::ParagraphPropertiesList& master_style_list(const model::TextStyleSet& styles,
                                                        const model::Placeholder* placeholder) {
  if (!placeholder) return styles.other;
  if (!placeholder->placeholderType) return styles.body;
  const std::string_view type = *placeholder->placeholderType;
  if (type == "title" || type == "ctrTitle") return styles.title;
  if (type == "body" || type == "obj" || type == "subTitle") return styles.body;
  return styles.other;
}

// The entry at the level, else the first entry, else nothing.
const model::ParagraphProperties* level_or_first(std::span<const model::ParagraphProperties> levels,
                                                 std::uint32_t level) {
  if (levels.empty()) return nullptr;
  return level < levels.size() ? &levels[level] : &levels.front();
}

// The body's paragraph at the index, else the one at the index equal to the level.
const model::TextParagraph* sample_paragraph(const model::TextBody& body, std::size_t index, std::uint32_t level) {
  if (index < body.paragraphs.size()) return &body.paragraphs[index];
  if (level < body.paragraphs.size()) return &body.paragraphs[level];
  return nullptr;
}

const model::BulletAutoNumber* auto_number_of(const model::Boxed<model::Bullet>& bullet) {
  return bullet ? std::get_if<model::BulletAutoNumber>(&*bullet) : nullptr;
}

}  // namespace

void merge_text_style_level(model::ParagraphProperties& target, const model::ParagraphProperties& overlay) {
  set_if_present(target.alignment, overlay.alignment);
  set_if_present(target.marginLeft, overlay.marginLeft);
  set_if_present(target.marginRight, overlay.marginRight);
  set_if_present(target.indent, overlay.indent);
  set_if_present(target.bullet, overlay.bullet);
  set_if_present(target.lineSpacing, overlay.lineSpacing);
  set_if_present(target.spaceBefore, overlay.spaceBefore);
  set_if_present(target.spaceAfter, overlay.spaceAfter);
  set_if_present(target.bulletFont, overlay.bulletFont);
  set_if_present(target.bulletColor, overlay.bulletColor);
  set_if_present(target.bulletSize, overlay.bulletSize);
  set_if_present(target.defaultTabSize, overlay.defaultTabSize);
  set_if_present(target.tabStops, overlay.tabStops);
  set_if_present(target.rtl, overlay.rtl);
  if (!overlay.defaultRun) return;
  const model::RunProperties& from = *overlay.defaultRun;
  model::RunProperties& run = target.defaultRun ? *target.defaultRun : target.defaultRun.emplace();
  set_if_present(run.fontSizePt, from.fontSizePt);
  set_if_present(run.bold, from.bold);
  set_if_present(run.italic, from.italic);
  set_if_present(run.underline, from.underline);
  set_if_present(run.fontFamily, from.fontFamily);
  set_if_present(run.color, from.color);
  set_if_present(run.language, from.language);
  set_if_present(run.spacingPt, from.spacingPt);
  set_if_present(run.baselinePct, from.baselinePct);
  set_if_present(run.caps, from.caps);
}

model::ParagraphProperties resolve_inherited_paragraph_style(const ParagraphStyleSources& sources,
                                                             std::size_t paragraph_index, std::uint32_t level,
                                                             const model::Bullet* explicit_bullet) {
  model::ParagraphProperties out;
  if (sources.master)
    if (const auto* base = level_or_first(master_style_list(sources.master->textStyles, sources.placeholder), level))
      out = *base;

  if (!sources.placeholder) {
    if (sources.presentation_default_paragraph) merge_text_style_level(out, *sources.presentation_default_paragraph);
    if (const auto* defaults = level_or_first(sources.presentation_default_levels, level))
      merge_text_style_level(out, *defaults);
  }

  if (sources.style_font_color) {
    if (!out.defaultRun) out.defaultRun.emplace();
    out.defaultRun->color = *sources.style_font_color;
  }

  for (const model::TextBody* body :
       {sources.master_placeholder_body, sources.layout_placeholder_body, sources.own_body}) {
    if (!body) continue;
    if (body->defaultListStyle) merge_text_style_level(out, *body->defaultListStyle);
    if (level < body->listStyle.size()) merge_text_style_level(out, body->listStyle[level]);
    if (const auto* sample = sample_paragraph(*body, paragraph_index, level))
      merge_text_style_level(out, sample->properties);
  }

  if (auto* inherited = out.bullet ? std::get_if<model::BulletAutoNumber>(&*out.bullet) : nullptr) {
    const model::BulletAutoNumber* own = nullptr;
    if (sources.own_body && paragraph_index < sources.own_body->paragraphs.size())
      own = auto_number_of(sources.own_body->paragraphs[paragraph_index].properties.bullet);
    inherited->restart = own && (own->restart || own->startAt >= 2);
  }

  if (const auto* number = explicit_bullet ? std::get_if<model::BulletAutoNumber>(explicit_bullet) : nullptr) {
    model::BulletAutoNumber replaced = *number;
    replaced.restart = number->restart || number->startAt != 1;
    out.bullet = replaced;
  }
  return out;
}

}  // namespace velmora::drawingml

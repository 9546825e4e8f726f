// Stories: paragraphs with their ids, anchors, list markers and runs. Three
// views are combined: the deck's story (paragraphs and styled runs), its text
// projection (UTF-16 ranges, line breaks, fields) and the source text body
// (hyperlinks, fields and inline elements the deck does not store), placed in
// the current text by the common prefix and suffix of the two texts.
#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "drawingml/style/auto_number.hpp"
#include "edit/export/contexts.hpp"
#include "edit/story.hpp"
#include "json/number.hpp"
#include "json/utf8.hpp"
#include "pptx/model/text_bullet.hpp"

namespace velmora::edit::structured {

namespace {

namespace model = pptx::model;

using json::utf16_length;

struct LinkSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  ExportLink link;
};

struct InlineMark {
  std::uint32_t offset = 0;
  std::string element;
};

struct RunRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  const TextStyle* style = nullptr;
};

// Everything one paragraph's runs are built from.
struct ParagraphInputs {
  const requests::ParagraphProjection* projection = nullptr;
  const model::RunProperties* effectiveRun = nullptr;
  std::vector<RunRange> runRanges;
  std::vector<LinkSpan> links;
  std::vector<InlineMark> inlineMarks;
  bool formatting = true;
  // Whether the link spans and the projection's fields each stand in text
  // order without overlapping (as placed they always do), so that the span
  // holding an offset is found by a binary search.
  bool linksInOrder = false;
  bool fieldsInOrder = false;
  // The zero-width runs by offset, each list in its own order where offsets
  // are equal, and how far the walk along the boundaries has taken them.
  std::vector<const InlineMark*> marksByOffset;
  std::vector<const requests::FieldSpan*> emptyFieldsByOffset;
  std::size_t nextMark = 0;
  std::size_t nextEmptyField = 0;
};

template <class Span>
bool spans_in_order(const std::vector<Span>& spans) {
  return std::adjacent_find(spans.begin(), spans.end(),
                            [](const Span& a, const Span& b) { return a.start > a.end || a.end > b.start; }) ==
             spans.end() &&
         (spans.empty() || spans.back().start <= spans.back().end);
}

// The first span that holds the offset: by a binary search over spans in
// order, else by a scan.
template <class Span>
const Span* span_holding(const std::vector<Span>& spans, bool in_order, std::uint32_t offset) {
  if (in_order) {
    const auto it = std::partition_point(spans.begin(), spans.end(), [&](const Span& s) { return s.end <= offset; });
    return it != spans.end() && it->start <= offset ? &*it : nullptr;
  }
  for (const Span& span : spans)
    if (span.start <= offset && offset < span.end) return &span;
  return nullptr;
}

std::optional<std::vector<ExportMark>> marks_at_offset(const ParagraphInputs& in, std::uint32_t offset) {
  if (!in.formatting) return std::nullopt;
  std::vector<ExportMark> marks;
  // The run ranges lie end to end in order.
  const RunRange* run = span_holding(in.runRanges, true, offset);
  if (run == nullptr) return marks;
  const TextStyle& style = *run->style;
  const model::RunProperties* fallback = in.effectiveRun;
  const auto pick = [&](const auto& own, const auto& inherited) {
    return own ? own : (fallback != nullptr ? inherited : std::nullopt);
  };
  const auto bold = pick(style.bold, fallback ? fallback->bold : std::nullopt);
  const auto italic = pick(style.italic, fallback ? fallback->italic : std::nullopt);
  const auto underline = pick(style.underline, fallback ? fallback->underline : std::nullopt);
  const auto baseline = pick(style.baselinePct, fallback ? fallback->baselinePct : std::nullopt);
  const auto caps = pick(style.caps, fallback ? fallback->caps : std::nullopt);
  if (bold.value_or(false)) marks.emplace_back(BoldMark{});
  if (italic.value_or(false)) marks.emplace_back(ItalicMark{});
  if (underline && *underline != "none") marks.emplace_back(UnderlineMark{*underline});
  if (baseline && *baseline > 0) marks.emplace_back(SuperscriptMark{});
  if (baseline && *baseline < 0) marks.emplace_back(SubscriptMark{});
  if (caps == model::TextCaps::small) marks.emplace_back(SmallCapsMark{});
  if (caps == model::TextCaps::all) marks.emplace_back(AllCapsMark{});
  return marks;
}

std::optional<ExportLink> link_at(const ParagraphInputs& in, std::uint32_t offset) {
  if (const LinkSpan* span = span_holding(in.links, in.linksInOrder, offset)) return span->link;
  return std::nullopt;
}

std::optional<std::vector<ExportMark>> no_marks(const ParagraphInputs& in) {
  if (!in.formatting) return std::nullopt;
  return std::vector<ExportMark>{};
}

// Called at offsets that only grow: each takes the zero-width runs from where
// the one before left off.
void push_zero_width_runs(const SlideContext& slide, const StoryContext& context, const std::string& story_id,
                          ParagraphInputs& in, std::vector<ExportRun>& runs, std::uint32_t at) {
  while (in.nextMark < in.marksByOffset.size() && in.marksByOffset[in.nextMark]->offset < at) ++in.nextMark;
  for (; in.nextMark < in.marksByOffset.size() && in.marksByOffset[in.nextMark]->offset == at; ++in.nextMark) {
    runs.emplace_back(
        UnsupportedRun{{make_range_anchor(slide, *context.shape, story_id, at, at), no_marks(in), std::nullopt},
                       in.marksByOffset[in.nextMark]->element});
  }
  while (in.nextEmptyField < in.emptyFieldsByOffset.size() && in.emptyFieldsByOffset[in.nextEmptyField]->start < at)
    ++in.nextEmptyField;
  for (; in.nextEmptyField < in.emptyFieldsByOffset.size() && in.emptyFieldsByOffset[in.nextEmptyField]->start == at;
       ++in.nextEmptyField) {
    const requests::FieldSpan& field = *in.emptyFieldsByOffset[in.nextEmptyField];
    runs.emplace_back(
        FieldRun{{make_range_anchor(slide, *context.shape, story_id, at, at), marks_at_offset(in, at), link_at(in, at)},
                 field.fieldType,
                 {}});
  }
}

}  // namespace

PptxAnchor make_range_anchor(const SlideContext& slide, const ShapeSnapshot& shape, const std::string& story_id,
                             std::uint32_t start, std::uint32_t end) {
  return TextRange{slide.slide.id, shape.id, story_id, start, end};
}

std::optional<requests::StoryProjection> project_story_for_export(WalkState& state, const SlideContext& slide,
                                                                  const ShapeSnapshot& shape,
                                                                  const StorySnapshot& snapshot) {
  if (state.stopped || !state.visit()) return std::nullopt;
  auto projection = requests::project_story_text(state.index, slide.slide, shape, snapshot);
  if (projection) return std::move(*projection);
  state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, ShapeAnchor{slide.slide.id, shape.id},
             projection.error());
  state.failedStories.emplace(snapshot.id, std::move(projection.error()));
  return std::nullopt;
}

DeckResult<void> export_shape_story(WalkState& state, const SlideContext& slide, std::vector<ExportStory>& stories,
                                    const std::string& story_id, StoryContext context) {
  // A story that failed before fails again: the warning, not the work.
  if (auto failed = state.failedStories.find(story_id); failed != state.failedStories.end()) {
    if (state.visit())
      state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning,
                 ShapeAnchor{slide.slide.id, context.shape->id}, failed->second);
    return {};
  }
  const std::uint64_t length = VELMORA_TRY(state.records.story_length(story_id));
  if (!state.fits(length) || !state.read_text(length)) return {};
  std::optional<StorySnapshot> holder;
  const StorySnapshot* snapshot = VELMORA_TRY(state.records.story(story_id, holder));
  auto projection = project_story_for_export(state, slide, *context.shape, *snapshot);
  if (!projection) return {};
  ExportStory story{
      context.exportId,
      make_range_anchor(slide, *context.shape, story_id, 0, static_cast<std::uint32_t>(projection->text.size())),
      {}};
  if (!state.admit(measured_size(story), !stories.empty(), false)) return {};
  stories.push_back(std::move(story));
  export_story(state, slide, stories.back(), *projection, context);
  return {};
}

void export_story(WalkState& state, const SlideContext& slide, ExportStory& story,
                  const requests::StoryProjection& projection, const StoryContext& context) {
  const StorySnapshot& snapshot = *projection.story;
  const std::string& deck_story_id = snapshot.id;
  drawingml::AutoNumberCounters counters;
  bool cached_field_reported = state.onceCodes[static_cast<std::size_t>(DiagnosticCode::field_cached_result)];
  const std::size_t count = std::min(projection.paragraphs.size(), snapshot.paragraphs.size());
  // The story's inline elements by source paragraph, each list in the story's order.
  using InlineElements = std::vector<const pptx::content::UnsupportedInlineElement*>;
  const InlineElements no_elements;
  std::unordered_map<std::uint64_t, InlineElements> inline_elements;
  for (const pptx::content::UnsupportedInlineElement* element : context.inlineElements)
    inline_elements[element->paragraph].push_back(element);
  for (std::size_t i = 0; i < count; ++i) {
    if (state.stopped || !state.visit()) return;
    const requests::ParagraphProjection& para = projection.paragraphs[i];
    const ParagraphSnapshot& source_para = snapshot.paragraphs[i];
    std::uint64_t escaped = 0;
    bool has_text = false;
    std::string current;
    for (const RunSnapshot& run : source_para.runs) {
      escaped += json::escaped_string_length(run.text) - 2;
      has_text = has_text || !run.text.empty();
      current += run.text;
    }
    if (!state.fits(escaped)) return;

    const PptxAnchor anchor = make_range_anchor(slide, *context.shape, deck_story_id, para.start, para.end);
    std::vector<ExportDiagnostic> pending;
    const auto pend = [&](DiagnosticCode code, DiagnosticSeverity severity, PptxAnchor at, std::string message) {
      pending.push_back({code, severity, std::move(at), std::move(message)});
    };

    std::optional<model::Bullet> own_bullet;
    if (source_para.bulletJson) {
      auto parsed = json::parse_json<model::Bullet>(*source_para.bulletJson);
      if (parsed)
        own_bullet = std::move(*parsed);
      else
        pend(DiagnosticCode::unsupported_numbering, DiagnosticSeverity::warning, anchor,
             "The paragraph's stored bullet could not be read; it is treated as inherited.");
    }
    const model::ParagraphProperties effective = drawingml::resolve_inherited_paragraph_style(
        context.styles, i, source_para.level, own_bullet ? &*own_bullet : nullptr);

    std::optional<ExportList> list;
    const auto label =
        drawingml::next_auto_number_label(counters, effective.bullet.to_optional(), source_para.level, has_text);
    if (const auto* character = std::get_if<drawingml::CharacterLabel>(&label)) {
      std::optional<std::string> font;
      if (effective.bulletFont)
        if (const auto* face = std::get_if<model::BulletFontTypeface>(&*effective.bulletFont)) font = face->value;
      list = BulletList{character->text, std::move(font)};
    } else if (std::holds_alternative<drawingml::NumberedLabel>(label) ||
               std::holds_alternative<drawingml::NumberOnlyLabel>(label)) {
      const auto* auto_number = std::get_if<model::BulletAutoNumber>(&*effective.bullet);
      NumberList number{auto_number->scheme, auto_number->startAt, 0, std::nullopt};
      if (const auto* numbered = std::get_if<drawingml::NumberedLabel>(&label)) {
        number.value = numbered->number;
        number.marker = numbered->text;
      } else {
        number.value = std::get<drawingml::NumberOnlyLabel>(label).number;
        pend(DiagnosticCode::unsupported_numbering, DiagnosticSeverity::warning, anchor,
             "The numbering scheme " + number.scheme + " cannot be formatted; the list marker is left unresolved.");
      }
      list = std::move(number);
    }

    ParagraphInputs in;
    in.projection = &para;
    in.formatting = state.options.includeFormatting;
    in.effectiveRun = effective.defaultRun ? &*effective.defaultRun : nullptr;
    {
      std::uint32_t at = para.start;
      for (const RunSnapshot& run : source_para.runs) {
        const std::uint32_t length = utf16_length(run.text);
        in.runRanges.push_back({at, at + length, &run.style});
        at += length;
      }
    }

    // Source paragraph: links and inline elements placed in the current text.
    const model::TextParagraph* source =
        context.sourceBody == nullptr
            ? nullptr
            : requests::parse_paragraph_id(context.sourceBody->paragraphs, deck_story_id, para.paragraphId);
    if (source != nullptr) {
      std::string source_text;
      bool has_field = false;
      for (const model::TextRun& run : source->runs) {
        source_text += run.text;
        has_field = has_field || run.fieldId || run.fieldType;
      }
      const requests::AffixLengths affix = requests::common_affix_lengths(source_text, current);
      const std::size_t p = affix.prefix;
      const std::size_t sm = source_text.size() - affix.suffix;
      const std::size_t cm = current.size() - affix.suffix;
      json::Utf16Offsets units_in_current(current);
      const auto to_units = [&](std::size_t byte) { return para.start + units_in_current.at(byte); };
      if (para.fields.empty() && has_field)
        pend(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, anchor,
             "Fields in this paragraph could not be located after edits; their cached text is exported as plain "
             "text.");
      if (!para.fields.empty())
        pend(
            DiagnosticCode::field_cached_result, DiagnosticSeverity::info,
            make_range_anchor(slide, *context.shape, deck_story_id, para.fields.front().start, para.fields.front().end),
            "Fields are exported with their cached results and never evaluated.");
      bool links_lost = false;
      // run_starts[r]: the byte offset of source run r in S (the last entry S's length).
      std::vector<std::size_t> run_starts{0};
      run_starts.reserve(source->runs.size() + 1);
      std::size_t a = 0;
      for (const model::TextRun& run : source->runs) {
        const std::size_t b = a + run.text.size();
        run_starts.push_back(b);
        const auto& rid = run.properties.hyperlinkRelationshipId;
        if (rid) {
          const model::Relationship* rel = find_slide_relationship(slide, *rid);
          if (rel == nullptr) {
            pend(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, anchor,
                 "A hyperlink's relationship could not be resolved; its text is exported without it.");
          } else {
            const bool external = rel->targetMode == model::TargetMode::external;
            ExportLink link{external ? rel->target : rel->resolvedTarget.value_or(rel->target), external};
            std::optional<std::pair<std::size_t, std::size_t>> placed;
            if (b <= p)
              placed = {a, b};
            else if (a >= sm)
              placed = {a + cm - sm, b + cm - sm};
            else
              links_lost = true;
            if (placed && placed->first < placed->second)
              in.links.push_back({to_units(placed->first), to_units(placed->second), std::move(link)});
          }
        }
        a = b;
      }
      if (links_lost)
        pend(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, anchor,
             "Links in this paragraph could not be located after edits; their text is exported without them.");
      const auto source_index = source_index_of(para.paragraphId, "para:" + deck_story_id + ":");
      const auto found = source_index ? inline_elements.find(*source_index) : inline_elements.end();
      for (const pptx::content::UnsupportedInlineElement* element :
           found == inline_elements.end() ? no_elements : found->second) {
        const std::size_t u = run_starts[std::min<std::size_t>(element->runsBefore, source->runs.size())];
        std::uint32_t offset = 0;
        if (u <= p)
          offset = to_units(u);
        else if (u < sm)
          offset = para.end;
        else
          offset = to_units(u + cm - sm);
        in.inlineMarks.push_back({offset, element->element});
        pend(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning,
             make_range_anchor(slide, *context.shape, deck_story_id, offset, offset),
             element->element + " in this paragraph is not represented in the export.");
      }
    } else if (!para.fields.empty()) {
      pend(DiagnosticCode::field_cached_result, DiagnosticSeverity::info,
           make_range_anchor(slide, *context.shape, deck_story_id, para.fields.front().start, para.fields.front().end),
           "Fields are exported with their cached results and never evaluated.");
    }

    // Runs: split at every boundary, merged back where neighbours agree.
    std::set<std::uint32_t> bounds{para.start, para.end};
    const auto keep = [&](std::uint32_t at) {
      if (at >= para.start && at <= para.end) bounds.insert(at);
    };
    for (const RunRange& range : in.runRanges) keep(range.start), keep(range.end);
    for (const requests::FieldSpan& field : para.fields) keep(field.start), keep(field.end);
    for (const LinkSpan& link : in.links) keep(link.start), keep(link.end);
    for (std::uint32_t at : para.lineBreaks) keep(at), keep(at + 1);
    for (const InlineMark& mark : in.inlineMarks) keep(mark.offset);
    in.linksInOrder = spans_in_order(in.links);
    in.fieldsInOrder = spans_in_order(para.fields);
    for (const InlineMark& mark : in.inlineMarks) in.marksByOffset.push_back(&mark);
    std::ranges::stable_sort(in.marksByOffset, {}, &InlineMark::offset);
    for (const requests::FieldSpan& field : para.fields)
      if (field.start == field.end) in.emptyFieldsByOffset.push_back(&field);
    std::ranges::stable_sort(in.emptyFieldsByOffset, {}, &requests::FieldSpan::start);
    std::vector<ExportRun> runs;
    const requests::FieldSpan* previous_field = nullptr;
    for (auto it = bounds.begin(); std::next(it) != bounds.end(); ++it) {
      const std::uint32_t s = *it;
      const std::uint32_t e = *std::next(it);
      push_zero_width_runs(slide, context, deck_story_id, in, runs, s);
      std::string text = requests::utf16_to_utf8(std::u16string_view(projection.text).substr(s, e - s));
      const requests::FieldSpan* field = nullptr;
      if (in.fieldsInOrder) {
        // Only the field holding s can hold the segment.
        field = span_holding(para.fields, true, s);
        if (field != nullptr && e > field->end) field = nullptr;
      } else {
        for (const requests::FieldSpan& f : para.fields)
          if (f.start <= s && e <= f.end) {
            field = &f;
            break;
          }
      }
      if (field != nullptr) {
        auto* last = runs.empty() ? nullptr : std::get_if<FieldRun>(&runs.back().as_variant());
        if (previous_field == field && last != nullptr) {
          last->text += text;
          std::get<TextRange>(last->common.anchor).end = e;
        } else {
          runs.emplace_back(FieldRun{
              {make_range_anchor(slide, *context.shape, deck_story_id, s, e), marks_at_offset(in, s), link_at(in, s)},
              field->fieldType,
              std::move(text)});
        }
        previous_field = field;
        continue;
      }
      previous_field = nullptr;
      // The line-break offsets are listed in text order.
      if (e == s + 1 && std::binary_search(para.lineBreaks.begin(), para.lineBreaks.end(), s)) {
        runs.emplace_back(
            LineBreakRun{{make_range_anchor(slide, *context.shape, deck_story_id, s, e), no_marks(in), std::nullopt}});
        continue;
      }
      auto marks = marks_at_offset(in, s);
      auto link = link_at(in, s);
      auto* last = runs.empty() ? nullptr : std::get_if<TextRun>(&runs.back().as_variant());
      if (last != nullptr && std::get<TextRange>(last->common.anchor).end == s && last->common.marks == marks &&
          last->common.link == link) {
        last->text += text;
        std::get<TextRange>(last->common.anchor).end = e;
      } else {
        runs.emplace_back(
            TextRun{{make_range_anchor(slide, *context.shape, deck_story_id, s, e), std::move(marks), std::move(link)},
                    std::move(text)});
      }
    }
    push_zero_width_runs(slide, context, deck_story_id, in, runs, para.end);

    ExportParagraph paragraph{story.id + ".p" + std::to_string(i),
                              anchor,
                              para.paragraphId,
                              source_para.level,
                              para.alignment ? para.alignment : effective.alignment,
                              source_para.bulletJson,
                              std::move(list),
                              std::move(runs)};
    if (!state.admit(measured_size(paragraph), !story.paragraphs.empty(), true)) return;
    story.paragraphs.push_back(std::move(paragraph));
    for (ExportDiagnostic& diagnostic : pending) {
      if (diagnostic.code == DiagnosticCode::field_cached_result) {
        if (cached_field_reported) continue;
        cached_field_reported = true;
        state.onceCodes.set(static_cast<std::size_t>(DiagnosticCode::field_cached_result));
      }
      state.push(diagnostic.code, diagnostic.severity, std::move(diagnostic.anchor), std::move(diagnostic.message));
    }
  }
}

}  // namespace velmora::edit::structured

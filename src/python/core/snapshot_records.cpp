#include "python/core/snapshot_records.hpp"

namespace velmora::python {

namespace {

TextRunRecord run_record(const presentation::RunSnapshot& run) {
  const presentation::TextStyle& s = run.style;
  return TextRunRecord{run.text, s.bold, s.italic, s.fontSizePt, s.color, s.fontFamily, s.underline};
}

ParagraphRecord paragraph_record(const presentation::ParagraphSnapshot& paragraph) {
  ParagraphRecord record{paragraph.id, paragraph.alignment, paragraph.level, {}};
  record.runs.reserve(paragraph.runs.size());
  for (const presentation::RunSnapshot& run : paragraph.runs) record.runs.push_back(run_record(run));
  return record;
}

std::optional<StrokeRecord> stroke_record(const std::optional<presentation::Stroke>& stroke) {
  if (!stroke) return std::nullopt;
  return StrokeRecord{stroke->color, stroke->widthPt};
}

}  // namespace

Adjustments adjustments_record(const presentation::AdjustValueMap& values) {
  return Adjustments(values.begin(), values.end());
}

StoryRecord story_record(const presentation::StorySnapshot& story) {
  StoryRecord record{story.id, story.length, {}};
  record.paragraphs.reserve(story.paragraphs.size());
  for (const presentation::ParagraphSnapshot& paragraph : story.paragraphs) {
    record.paragraphs.push_back(paragraph_record(paragraph));
  }
  return record;
}

ShapeRecord shape_record(const presentation::ShapeSnapshot& shape) {
  ShapeRecord record;
  record.id = shape.id;
  record.name = shape.name;
  record.kind = std::string(presentation::shape_kind_name(shape.kind));
  record.x = shape.x;
  record.y = shape.y;
  record.width = shape.width;
  record.height = shape.height;
  record.rotation = shape.rotationDeg;
  record.flip_h = shape.flipH;
  record.flip_v = shape.flipV;
  record.geometry = shape.geometry;
  record.adjustments = adjustments_record(shape.adjustValues);
  record.fill_color = shape.resolvedFillColor;
  record.outline_color = shape.resolvedOutlineColor;
  // A placeholder without a type attribute is an object placeholder.
  if (shape.placeholder) record.placeholder = shape.placeholder->placeholderType.value_or("obj");
  record.media_path = shape.mediaPartPath;
  record.stories.reserve(shape.textStories.size());
  for (const presentation::StorySnapshot& story : shape.textStories) record.stories.push_back(story_record(story));
  record.children.reserve(shape.children.size());
  for (const presentation::ShapeSnapshot& child : shape.children) record.children.push_back(shape_record(child));
  return record;
}

SlideRecord slide_record(const presentation::SlideSnapshot& slide, std::uint64_t index) {
  SlideRecord record{slide.id, index, slide.name, slide.layoutPartPath, slide.sourcePartPath, {}};
  record.shapes.reserve(slide.shapes.size());
  for (const presentation::ShapeSnapshot& shape : slide.shapes) record.shapes.push_back(shape_record(shape));
  return record;
}

DeckSlides::Records SlideConversions::convert(const std::vector<presentation::SharedSlideSnapshot>& reads) {
  std::lock_guard lock(mutex_);
  std::unordered_map<const presentation::SlideSnapshot*, Kept> next;
  next.reserve(reads.size());
  DeckSlides::Records records;
  records.reserve(reads.size());
  for (std::size_t i = 0; i < reads.size(); ++i) {
    // While the read lives, a kept entry whose read has not expired is that
    // very read.
    const auto found = kept_.find(reads[i].get());
    std::shared_ptr<const SlideRecord> record =
        found != kept_.end() && !found->second.read.expired() && found->second.record->index == i
            ? found->second.record
            : std::make_shared<const SlideRecord>(slide_record(*reads[i], i));
    next.insert_or_assign(reads[i].get(), Kept{reads[i], record});
    records.push_back(std::move(record));
  }
  kept_ = std::move(next);
  return records;
}

DeckRecord deck_record(const presentation::SharedDeckSnapshot& deck, std::shared_ptr<SlideConversions> conversions) {
  // Until the slides are read, the record holds the engine's immutable reads.
  DeckSlides slides(deck.slides.size(), [reads = deck.slides, conversions = std::move(conversions)](
                                            DeckSlides::Records& records) { records = conversions->convert(reads); });
  return DeckRecord{deck.widthEmu, deck.heightEmu, std::move(slides)};
}

CommentRecord comment_record(const presentation::CommentSnapshot& c) {
  return CommentRecord{c.id, c.slideId, c.author, c.initials, c.text, c.created, c.x, c.y, c.parentId, c.resolved};
}

MediaRecord media_record(const presentation::MediaPart& media) {
  return MediaRecord{media.partPath, media.contentType, {media.bytes.begin(), media.bytes.end()}};
}

SlideEditRecord slide_edit_record(const presentation::SlideEdit& edit) {
  return SlideEditRecord{edit.slideId, edit.fromIndex, edit.toIndex};
}

ShapeEditRecord shape_edit_record(const presentation::ShapeEdit& edit) {
  return ShapeEditRecord{edit.slideId, edit.shapeId, edit.index};
}

TransformEditRecord transform_edit_record(const presentation::TransformEdit& edit) {
  const auto rect = [](const presentation::Rect& r) { return RectRecord{r.x, r.y, r.width, r.height}; };
  return TransformEditRecord{edit.slideId, edit.shapeId, rect(edit.before), rect(edit.after)};
}

FillEditRecord fill_edit_record(const presentation::FillEdit& edit) {
  return FillEditRecord{edit.slideId, edit.shapeId, edit.before, edit.after};
}

StrokeEditRecord stroke_edit_record(const presentation::StrokeEdit& edit) {
  return StrokeEditRecord{edit.slideId, edit.shapeId, stroke_record(edit.before), stroke_record(edit.after)};
}

AdjustEditRecord adjust_edit_record(const presentation::AdjustEdit& edit) {
  return AdjustEditRecord{edit.slideId, edit.shapeId, adjustments_record(edit.before), adjustments_record(edit.after)};
}

TextEditRecord text_edit_record(const presentation::TextEdit& edit) {
  return TextEditRecord{edit.storyId, edit.start, edit.end, edit.text};
}

CommentEditRecord comment_edit_record(const presentation::CommentEdit& edit) {
  return CommentEditRecord{edit.commentId, edit.slideId, edit.parentId, edit.resolved};
}

}  // namespace velmora::python

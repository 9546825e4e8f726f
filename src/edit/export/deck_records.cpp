#include "edit/export/deck_records.hpp"

#include "edit/comments.hpp"
#include "edit/export/records.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/source_records.hpp"
#include "edit/story.hpp"
#include "pptx/model/json_instances.hpp"

namespace velmora::edit::structured {

void DeckRecords::start_slide(const pptx::model::Theme& chain) {
  chain_ = &chain;
  shapes_read_.clear();
}

DeckResult<const ShapeRecord*> DeckRecords::shape(const std::string& shape_id) {
  if (auto it = shapes_read_.find(shape_id); it != shapes_read_.end()) return &it->second;
  ShapeRecord record = VELMORA_TRY(read_shape(shape_id, *chain_));
  return &shapes_read_.emplace(shape_id, std::move(record)).first->second;
}

DeckResult<DocumentRecords> DocumentRecords::open(const crdt::BlockStore& store,
                                                  const pptx::model::PptxPackage& package) {
  DocumentRecords records(store, package);
  records.order_ = VELMORA_TRY(get_slide_order(store));
  records.roots_.slides = VELMORA_TRY(get_root_map(store, kSlidesRoot));
  records.meta_ = VELMORA_TRY(get_root_map(store, kMetaRoot));
  return records;
}

std::vector<std::string> DocumentRecords::slide_order() const { return live_array_ids(order_, roots_.slides); }

std::optional<SlideFacts> DocumentRecords::slide(const std::string& slide_id) const {
  auto map = get_map_nested_map(roots_.slides, slide_id);
  if (!map) return std::nullopt;
  return SlideFacts{get_map_string(*map, "sourcePartPath"), get_map_string(*map, "notes")};
}

DeckResult<SlideRecord> DocumentRecords::slide_record(const std::string& slide_id) const {
  return read_slide_record(roots_, *package_, slide_id);
}

std::string DocumentRecords::notes_text(const std::string& slide_id) const {
  auto map = get_map_nested_map(roots_.slides, slide_id);
  return map ? read_slide_notes(*map, package_->slides) : std::string();
}

bool DocumentRecords::comments_pending_source() const {
  return get_map_bool(meta_, "commentsPendingSource").value_or(false);
}

DeckResult<std::vector<std::pair<std::string, std::string>>> DocumentRecords::comments() {
  auto listing = VELMORA_TRY(read_comments(*store_));
  roots_.shapes = VELMORA_TRY(get_root_map(*store_, kShapesRoot));
  roots_.stories = VELMORA_TRY(get_root_map(*store_, kStoriesRoot));
  comments_ = VELMORA_TRY(get_root_map(*store_, kCommentsRoot));
  return listing;
}

DeckResult<CommentSnapshot> DocumentRecords::comment(const std::string& comment_id) const {
  return read_comment_record(comments_, comment_id);
}

DeckResult<ShapeRecord> DocumentRecords::read_shape(const std::string& shape_id,
                                                    const pptx::model::Theme& chain) const {
  ShapeRecord record;
  record.owned = std::make_unique<const ShapeSnapshot>(VELMORA_TRY(read_shape_record(roots_.shapes, shape_id, chain)));
  record.shape = record.owned.get();
  const auto map = get_map_nested_map(roots_.shapes, shape_id);
  record.storyIds = present_ids(VELMORA_TRY(get_map_string_array(*map, "textStories")), roots_.stories);
  record.childIds = present_ids(VELMORA_TRY(get_map_string_array(*map, "children")), roots_.shapes);
  return record;
}

DeckResult<std::optional<GraphicRecord>> DocumentRecords::graphic(const std::string& shape_id) const {
  auto text = VELMORA_TRY(read_graphic_json(*store_, shape_id));
  if (!text) return std::nullopt;
  const std::uint64_t bytes = text->size();
  return GraphicRecord{bytes, std::move(*text), nullptr};
}

DeckResult<std::uint64_t> DocumentRecords::story_length(const std::string& story_id) const {
  return VELMORA_TRY(get_story_text(*store_, story_id)).len();
}

DeckResult<const StorySnapshot*> DocumentRecords::story(const std::string& story_id,
                                                        std::optional<StorySnapshot>& holder) const {
  holder = VELMORA_TRY(read_story_snapshot(VELMORA_TRY(get_story_text(*store_, story_id)), story_id));
  return &*holder;
}

SnapshotRecords::SnapshotRecords(std::unique_ptr<DeckSnapshot> deck) : deck_(std::move(deck)) {
  for (const SlideSnapshot& slide : deck_->slides) {
    slides_.emplace(slide.id, &slide);
    index_shapes(slide.shapes);
  }
  for (const CommentSnapshot& comment : deck_->comments) comments_.emplace(comment.id, &comment);
}

void SnapshotRecords::index_shapes(const std::vector<ShapeSnapshot>& shapes) {
  for (const ShapeSnapshot& shape : shapes) {
    shapes_.emplace(shape.id, &shape);
    for (const StorySnapshot& story : shape.textStories) stories_.emplace(story.id, &story);
    index_shapes(shape.children);
  }
}

DeckResult<SnapshotRecords> SnapshotRecords::open(const pptx::model::PptxPackage& package) {
  return SnapshotRecords(std::make_unique<DeckSnapshot>(VELMORA_TRY(source_deck_snapshot(package))));
}

DeckResult<const SlideSnapshot*> SnapshotRecords::find_slide(const std::string& slide_id) const {
  auto it = slides_.find(slide_id);
  if (it == slides_.end()) return invalid_deck_state("missing slide " + slide_id);
  return it->second;
}

DeckResult<const ShapeSnapshot*> SnapshotRecords::find_shape(const std::string& shape_id) const {
  auto it = shapes_.find(shape_id);
  if (it == shapes_.end()) return invalid_deck_state("missing shape " + shape_id);
  return it->second;
}

DeckResult<const StorySnapshot*> SnapshotRecords::find_story(const std::string& story_id) const {
  auto it = stories_.find(story_id);
  if (it == stories_.end()) return deck_failure(DeckErrorKind::StoryNotFound, story_id);
  return it->second;
}

std::vector<std::string> SnapshotRecords::slide_order() const {
  std::vector<std::string> order;
  order.reserve(deck_->slides.size());
  for (const SlideSnapshot& slide : deck_->slides) order.push_back(slide.id);
  return order;
}

std::optional<SlideFacts> SnapshotRecords::slide(const std::string& slide_id) const {
  auto found = find_slide(slide_id);
  if (!found) return std::nullopt;
  const SlideSnapshot& slide = **found;
  // An opened deck keeps notes in the slide record only when there are any.
  return SlideFacts{slide.sourcePartPath, slide.notes.empty() ? std::nullopt : std::optional<std::string>(slide.notes)};
}

DeckResult<SlideRecord> SnapshotRecords::slide_record(const std::string& slide_id) const {
  const SlideSnapshot& slide = *VELMORA_TRY(find_slide(slide_id));
  SlideRecord record;
  record.id = slide.id;
  record.sourcePartPath = slide.sourcePartPath;
  record.layoutPartPath = slide.layoutPartPath;
  record.name = slide.name;
  record.shapeIds.reserve(slide.shapes.size());
  for (const ShapeSnapshot& shape : slide.shapes) record.shapeIds.push_back(shape.id);
  return record;
}

std::string SnapshotRecords::notes_text(const std::string& slide_id) const {
  auto found = find_slide(slide_id);
  return found ? (*found)->notes : std::string();
}

DeckResult<std::vector<std::pair<std::string, std::string>>> SnapshotRecords::comments() {
  std::vector<std::pair<std::string, std::string>> listing;
  listing.reserve(deck_->comments.size());
  for (const CommentSnapshot& comment : deck_->comments) listing.emplace_back(comment.id, comment.slideId);
  return listing;
}

DeckResult<CommentSnapshot> SnapshotRecords::comment(const std::string& comment_id) const {
  auto it = comments_.find(comment_id);
  if (it == comments_.end()) return invalid_deck_state("comment " + comment_id + " is not a map");
  return *it->second;
}

DeckResult<ShapeRecord> SnapshotRecords::read_shape(const std::string& shape_id, const pptx::model::Theme&) const {
  ShapeRecord record;
  record.shape = VELMORA_TRY(find_shape(shape_id));
  for (const StorySnapshot& story : record.shape->textStories) record.storyIds.push_back(story.id);
  for (const ShapeSnapshot& child : record.shape->children) record.childIds.push_back(child.id);
  return record;
}

DeckResult<std::optional<GraphicRecord>> SnapshotRecords::graphic(const std::string& shape_id) const {
  const ShapeSnapshot& shape = *VELMORA_TRY(find_shape(shape_id));
  if (!shape.graphic) return std::nullopt;
  return GraphicRecord{measured_size(*shape.graphic), {}, &*shape.graphic};
}

DeckResult<std::uint64_t> SnapshotRecords::story_length(const std::string& story_id) const {
  return VELMORA_TRY(find_story(story_id))->length;
}

DeckResult<const StorySnapshot*> SnapshotRecords::story(const std::string& story_id,
                                                        std::optional<StorySnapshot>&) const {
  return find_story(story_id);
}

}  // namespace velmora::edit::structured

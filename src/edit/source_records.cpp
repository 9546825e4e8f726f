#include "edit/source_records.hpp"

#include <algorithm>

#include "edit/save.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::edit {

const SlideSnapshot* SourceRecords::slide(std::string_view id) {
  if (!package_) return nullptr;
  const std::optional<std::size_t> m = find_source_slide(*package_, id);
  if (!m) return nullptr;
  auto [entry, inserted] = slides_.try_emplace(*m);
  if (inserted) {
    if (!chains_) chains_.emplace(*package_);
    auto built = source_slide_snapshot(*package_, *m, *chains_);
    if (built) entry->second = std::move(*built);
  }
  return entry->second ? &*entry->second : nullptr;
}

const ShapeSnapshot* SourceRecords::shape(std::string_view id) {
  const std::size_t marker = id.find(":shape:");
  if (marker == std::string_view::npos) return nullptr;
  const SlideSnapshot* source = slide(id.substr(0, marker));
  if (!source) return nullptr;
  // The index path: a top-level position, then one position per group.
  std::string_view path = id.substr(marker + 7);
  const std::vector<ShapeSnapshot>* level = &source->shapes;
  const ShapeSnapshot* found = nullptr;
  while (true) {
    const std::size_t dot = path.find('.');
    const auto k = pptx::writer::parse_plain_u64(path.substr(0, dot));
    if (!k || *k >= level->size()) return nullptr;
    found = &(*level)[*k];
    if (dot == std::string_view::npos) break;
    level = &found->children;
    path.remove_prefix(dot + 1);
  }
  return found->id == id ? found : nullptr;
}

const StorySnapshot* SourceRecords::story(std::string_view shape_id, std::string_view id) {
  const ShapeSnapshot* owner = shape(shape_id);
  if (!owner) return nullptr;
  const auto found = std::ranges::find(owner->textStories, id, &StorySnapshot::id);
  return found == owner->textStories.end() ? nullptr : &*found;
}

const CommentSnapshot* SourceRecords::comment(std::string_view id) {
  if (!package_) return nullptr;
  if (!comments_) {
    comments_.emplace();
    // Comments are named by their slides' ids: every source slide needs its
    // slide reference.
    if (package_->slides.size() <= package_->presentation.slides.size())
      if (auto read = source_comments(*package_)) comments_ = std::move(*read);
  }
  const auto found = std::ranges::find(*comments_, id, &CommentSnapshot::id);
  return found == comments_->end() ? nullptr : &*found;
}

}  // namespace velmora::edit

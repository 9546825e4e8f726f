#include "edit/source_records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "edit/baseline.hpp"
#include "edit/comments.hpp"
#include "edit/inheritance.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::edit {

namespace model = pptx::model;
namespace writer = pptx::writer;

namespace {

// A signed integer passed through a double, as the deck stores it.
std::int64_t through_double(std::int64_t value) {
  const double d = static_cast<double>(value);
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// A reply hangs directly under a top-level comment: the chain above it must
// reach a comment without a parent in an odd number of steps.
void normalise_parents(std::vector<CommentSnapshot>& comments) {
  std::unordered_map<std::string_view, const CommentSnapshot*> by_id;
  for (const CommentSnapshot& comment : comments) by_id.emplace(comment.id, &comment);
  std::vector<bool> keep(comments.size(), true);
  for (std::size_t i = 0; i < comments.size(); ++i) {
    if (!comments[i].parentId) continue;
    std::string_view at = *comments[i].parentId;
    std::set<std::string_view> visited;
    int steps = 0;
    bool dropped = false;
    while (true) {
      if (!visited.insert(at).second || steps >= 128) {
        dropped = true;
        break;
      }
      auto found = by_id.find(at);
      if (found == by_id.end()) break;
      ++steps;
      if (!found->second->parentId) break;
      at = *found->second->parentId;
    }
    keep[i] = !dropped && steps % 2 == 1;
  }
  for (std::size_t i = 0; i < comments.size(); ++i)
    if (!keep[i]) comments[i].parentId.reset();
}

}  // namespace

DeckResult<std::int64_t> source_dimension(std::int64_t value, std::string_view name) {
  if (std::abs(static_cast<double>(value)) > 1e15) return invalid_deck_state("invalid integer " + std::string(name));
  return through_double(value);
}

SlideSnapshot source_outline(const model::PptxPackage& package, std::size_t m) {
  const model::Slide& slide = package.slides[m];
  SlideSnapshot snapshot;
  snapshot.id = source_slide_id(package, m);
  snapshot.notes = slide.notes;
  snapshot.sourcePartPath = slide.partPath;
  snapshot.layoutPartPath = slide.layoutPartPath;
  snapshot.name = slide.name;
  return snapshot;
}

std::string source_slide_id(const model::PptxPackage& package, std::size_t m) {
  return "slide:" + std::to_string(m) + ":" + std::to_string(package.presentation.slides[m].id);
}

std::optional<std::size_t> find_source_slide(const model::PptxPackage& package, std::string_view id) {
  // "slide:{m}:{id}" names at most one position m; the id must be that
  // slide's exactly.
  if (!id.starts_with("slide:")) return std::nullopt;
  const std::string_view rest = id.substr(6);
  const auto m = writer::parse_plain_u64(rest.substr(0, rest.find(':')));
  if (!m || *m >= std::min(package.slides.size(), package.presentation.slides.size())) return std::nullopt;
  if (source_slide_id(package, *m) != id) return std::nullopt;
  return static_cast<std::size_t>(*m);
}

DeckResult<std::vector<CommentSnapshot>> source_comments(const model::PptxPackage& package) {
  std::unordered_map<std::string_view, std::string> slide_ids;
  for (std::size_t m = 0; m < package.slides.size(); ++m)
    slide_ids.emplace(package.slides[m].partPath, source_slide_id(package, m));
  std::vector<CommentSnapshot> comments;
  for (std::size_t i = 0; i < package.comments.size(); ++i) {
    const model::Comment& comment = package.comments[i];
    auto slide = slide_ids.find(comment.slidePartPath);
    if (slide == slide_ids.end()) continue;
    CommentSnapshot snapshot;
    snapshot.id = "comment:" + std::to_string(i) + ":" + comment.id;
    snapshot.slideId = slide->second;
    for (const model::CommentAuthor& author : package.commentAuthors) {
      if (author.id == comment.authorId) {
        snapshot.author = author.name;
        snapshot.initials = author.initials;
        break;
      }
    }
    snapshot.text = comment.text;
    snapshot.created = comment.created;
    // As the deck reads the positions it stored from these values.
    snapshot.x = comment_position(static_cast<double>(comment.xEmu));
    snapshot.y = comment_position(static_cast<double>(comment.yEmu));
    if (comment.parentId) {
      for (std::size_t j = 0; j < package.comments.size(); ++j) {
        if (package.comments[j].id == *comment.parentId) {
          snapshot.parentId = "comment:" + std::to_string(j) + ":" + *comment.parentId;
          break;
        }
      }
    }
    snapshot.resolved = comment.status == "resolved";
    comments.push_back(std::move(snapshot));
  }
  normalise_parents(comments);
  std::stable_sort(comments.begin(), comments.end(), [](const CommentSnapshot& a, const CommentSnapshot& b) {
    if (a.created != b.created) return a.created < b.created;  // absent first
    return a.id < b.id;
  });
  return comments;
}

DeckResult<SlideSnapshot> source_slide_snapshot(const model::PptxPackage& package, std::size_t m,
                                                pptx::package::SlideChains& chains) {
  if (m >= package.presentation.slides.size())
    return invalid_deck_state("missing slide reference for slide " + std::to_string(m));
  const model::Slide& slide = package.slides[m];
  SlideSnapshot snapshot = source_outline(package, m);
  const model::Theme& chain = chains.resolve(slide.partPath, slide.layoutPartPath);
  snapshot.shapes.reserve(slide.shapes.size());
  for (std::size_t k = 0; k < slide.shapes.size(); ++k)
    snapshot.shapes.push_back(
        VELMORA_TRY(snapshot_source_shape(snapshot.id, std::to_string(k), slide.shapes[k], chain)));
  inherit_placeholder_transforms(snapshot.shapes,
                                 find_inheritance_sources(package, slide.partPath, slide.layoutPartPath));
  return snapshot;
}

DeckResult<DeckSnapshot> source_deck_snapshot(const model::PptxPackage& package) {
  DeckSnapshot deck;
  pptx::package::SlideChains chains(package);
  for (std::size_t m = 0; m < package.slides.size(); ++m)
    deck.slides.push_back(VELMORA_TRY(source_slide_snapshot(package, m, chains)));
  deck.widthEmu = VELMORA_TRY(source_dimension(package.presentation.widthEmu, "widthEmu"));
  deck.heightEmu = VELMORA_TRY(source_dimension(package.presentation.heightEmu, "heightEmu"));
  deck.comments = VELMORA_TRY(source_comments(package));
  deck.commentFlavor = package.commentFlavor.value_or(model::CommentFlavor::legacy);
  return deck;
}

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

#include "edit/save_deck_plan.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "edit/comments.hpp"
#include "edit/save_shapes.hpp"
#include "json/try.hpp"
#include "pptx/package/loader.hpp"

namespace velmora::edit {

namespace model = pptx::model;
namespace writer = pptx::writer;

namespace {

writer::PlanSlideRef slide_ref(const SlideSnapshot& slide, std::size_t position) {
  if (slide.sourcePartPath) return writer::SourceSlideRef{*slide.sourcePartPath};
  return writer::NewSlideRef{position};
}

writer::CommentEntry comment_entry(SavedComment saved) {
  writer::CommentEntry entry{std::move(saved.id),
                             std::move(saved.authorId),
                             std::move(saved.text),
                             {},
                             std::move(saved.created),
                             std::move(saved.status),
                             saved.x,
                             saved.y,
                             saved.index};
  entry.replies.reserve(saved.replies.size());
  for (SavedComment& reply : saved.replies) entry.replies.push_back(comment_entry(std::move(reply)));
  return entry;
}

// The comments of one slide, in deck order.
std::vector<const CommentSnapshot*> comments_on(const std::vector<CommentSnapshot>& comments,
                                                const std::string& slide_id) {
  std::vector<const CommentSnapshot*> on;
  for (const CommentSnapshot& comment : comments)
    if (comment.slideId == slide_id) on.push_back(&comment);
  return on;
}

bool same_comments(const std::vector<const CommentSnapshot*>& a, const std::vector<const CommentSnapshot*>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const CommentSnapshot* x, const CommentSnapshot* y) { return *x == *y; });
}

// True when the comments need no rewrite: nothing changed, or the only
// comments that went are those of removed slides.
bool comments_unchanged(const DeckSnapshot& current, const DeckSnapshot& source,
                        const std::unordered_set<std::string_view>& slide_ids) {
  if (current.commentFlavor != source.commentFlavor) return false;
  if (current.comments == source.comments) return true;
  if (current.comments.empty() || current.comments.size() >= source.comments.size()) return false;
  std::vector<const CommentSnapshot*> kept;
  for (const CommentSnapshot& comment : source.comments)
    if (slide_ids.contains(comment.slideId)) kept.push_back(&comment);
  std::vector<const CommentSnapshot*> now;
  for (const CommentSnapshot& comment : current.comments) now.push_back(&comment);
  return same_comments(now, kept);
}

DeckResult<writer::CommentSave> plan_comments(const DeckSnapshot& current, const DeckSnapshot& source,
                                              const model::PptxPackage& package,
                                              const std::unordered_set<std::string_view>& slide_ids) {
  const model::CommentFlavor flavor = current.commentFlavor;
  std::vector<const CommentSnapshot*> live;
  for (const CommentSnapshot& comment : current.comments)
    if (slide_ids.contains(comment.slideId)) live.push_back(&comment);

  PackageCommentMap package_comments;
  for (std::size_t i = 0; i < package.comments.size(); ++i) {
    const model::Comment& comment = package.comments[i];
    if (comment.flavor == flavor) package_comments.emplace("comment:" + std::to_string(i) + ":" + comment.id, &comment);
  }

  writer::CommentSave save;
  save.flavor = flavor;
  // New comments join the authors the package already lists, whether or not
  // any of its comments are left, so that listed authors keep their ids and
  // indexes and new ones take ids nobody holds.
  if (!live.empty()) {
    auto listed = pptx::package::comment_authors_of(package, flavor);
    if (!listed) return deck_failure(DeckErrorKind::Write, listed.error().display());
    save.authors = std::move(*listed);
  }
  save.slides.reserve(current.slides.size());
  for (std::size_t i = 0; i < current.slides.size(); ++i) save.slides.push_back({slide_ref(current.slides[i], i), {}});

  for (const CommentSnapshot* comment : live) {
    if (comment->parentId) continue;
    std::size_t slide = 0;
    while (current.slides[slide].id != comment->slideId) ++slide;
    SavedComment saved = write_comment_parts(save.authors, flavor, *comment, package_comments);
    if (flavor == model::CommentFlavor::modern) {
      for (const CommentSnapshot* reply : live)
        if (reply->parentId == comment->id)
          saved.replies.push_back(write_comment_parts(save.authors, flavor, *reply, package_comments));
    }
    save.slides[slide].comments.push_back(comment_entry(std::move(saved)));
  }

  if (current.commentFlavor == source.commentFlavor) {
    std::vector<writer::SlideComments> changed;
    for (std::size_t i = 0; i < current.slides.size(); ++i) {
      const std::string& id = current.slides[i].id;
      if (!same_comments(comments_on(current.comments, id), comments_on(source.comments, id)))
        changed.push_back(std::move(save.slides[i]));
    }
    save.slides = std::move(changed);
  }
  return save;
}

}  // namespace

DeckResult<writer::SlideSave> plan_slide(const SlideSnapshot& slide, const SlideSnapshot* source,
                                         const model::PptxPackage& package) {
  if (!source) {
    writer::NewSlide added{{}, slide.name, slide.layoutPartPath};
    added.newShapes.reserve(slide.shapes.size());
    for (const ShapeSnapshot& shape : slide.shapes) added.newShapes.push_back(VELMORA_TRY(write_new_shape(shape)));
    return added;
  }
  if (!slide.sourcePartPath) return deck_failure(DeckErrorKind::Write, "slide " + slide.id + " has no source part");
  if (*source == slide) return writer::UnchangedSlide{*slide.sourcePartPath};
  static const model::ShapeList no_shapes;
  const model::ShapeList* package_shapes = &no_shapes;
  for (const model::Slide& source_slide : package.slides) {
    if (source_slide.partPath == *slide.sourcePartPath) {
      package_shapes = &source_slide.shapes;
      break;
    }
  }
  auto shapes = VELMORA_TRY(save_shape_tree(slide.shapes, source->shapes, *package_shapes));
  return writer::ChangedSlide{*slide.sourcePartPath, std::move(shapes)};
}

DeckResult<writer::SavePlan> finish_plan(std::vector<writer::SlideSave> slides, const DeckSnapshot& current,
                                         const DeckSnapshot& source, const model::PptxPackage& package) {
  writer::SavePlan plan;
  plan.slides = std::move(slides);

  std::unordered_set<std::string_view> slide_ids;
  for (const SlideSnapshot& slide : current.slides) slide_ids.insert(slide.id);
  if (!comments_unchanged(current, source, slide_ids))
    plan.comments = VELMORA_TRY(plan_comments(current, source, package, slide_ids));

  std::unordered_map<std::string_view, const std::string*> source_notes;
  for (const SlideSnapshot& slide : source.slides) source_notes[slide.id] = &slide.notes;
  std::vector<writer::NotesSave> notes;
  for (std::size_t i = 0; i < current.slides.size(); ++i) {
    const SlideSnapshot& slide = current.slides[i];
    auto found = source_notes.find(slide.id);
    if (found == source_notes.end() || *found->second != slide.notes)
      notes.push_back({slide_ref(slide, i), slide.notes});
  }
  if (!notes.empty()) plan.notes = std::move(notes);
  return plan;
}

DeckResult<writer::SavePlan> write_deck_to_package(const DeckSnapshot& current, const DeckSnapshot& source,
                                                   const writer::SourcePackage& package) {
  std::unordered_map<std::string_view, const SlideSnapshot*> source_slides;
  for (const SlideSnapshot& slide : source.slides) source_slides[slide.id] = &slide;
  std::vector<writer::SlideSave> slides;
  slides.reserve(current.slides.size());
  for (const SlideSnapshot& slide : current.slides) {
    auto found = source_slides.find(slide.id);
    slides.push_back(
        VELMORA_TRY(plan_slide(slide, found == source_slides.end() ? nullptr : found->second, *package.package)));
  }
  return finish_plan(std::move(slides), current, source, *package.package);
}

}  // namespace velmora::edit

#pragma once
// The value records handed to Python, copied out of the deck session's
// snapshots and edit results.
#include <cstdint>

#include "edit/comment_edits.hpp"
#include "edit/shape_creation.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/snapshot.hpp"
#include "edit/text_edits.hpp"
#include "pptx/model/media.hpp"
#include "python/core/records.hpp"

namespace velmora::python {

DeckRecord deck_record(const edit::DeckSnapshot& deck);
SlideRecord slide_record(const pptx::view::SlideSnapshot& slide, std::uint64_t index);
ShapeRecord shape_record(const pptx::view::ShapeSnapshot& shape);
StoryRecord story_record(const pptx::view::StorySnapshot& story);
CommentRecord comment_record(const edit::CommentSnapshot& comment);
MediaRecord media_record(const pptx::model::MediaPart& media);
Adjustments adjustments_record(const pptx::model::AdjustValueMap& values);

SlideEditRecord slide_edit_record(const edit::SlideEdit& edit);
ShapeEditRecord shape_edit_record(const edit::ShapeEdit& edit);
TransformEditRecord transform_edit_record(const edit::TransformEdit& edit);
FillEditRecord fill_edit_record(const edit::FillEdit& edit);
StrokeEditRecord stroke_edit_record(const edit::StrokeEdit& edit);
AdjustEditRecord adjust_edit_record(const edit::AdjustEdit& edit);
TextEditRecord text_edit_record(const edit::TextEdit& edit);
CommentEditRecord comment_edit_record(const edit::CommentEdit& edit);

}  // namespace velmora::python

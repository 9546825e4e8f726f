#pragma once
// The value records handed to Python, copied out of the presentation's
// snapshots and edit results.
#include <cstdint>

#include "presentation/types.hpp"
#include "python/core/records.hpp"

namespace velmora::python {

// A deck whose slides are converted when first read.
DeckRecord deck_record(const presentation::SharedDeckSnapshot& deck);
SlideRecord slide_record(const presentation::SlideSnapshot& slide, std::uint64_t index);
ShapeRecord shape_record(const presentation::ShapeSnapshot& shape);
StoryRecord story_record(const presentation::StorySnapshot& story);
CommentRecord comment_record(const presentation::CommentSnapshot& comment);
MediaRecord media_record(const presentation::MediaPart& media);
Adjustments adjustments_record(const presentation::AdjustValueMap& values);

SlideEditRecord slide_edit_record(const presentation::SlideEdit& edit);
ShapeEditRecord shape_edit_record(const presentation::ShapeEdit& edit);
TransformEditRecord transform_edit_record(const presentation::TransformEdit& edit);
FillEditRecord fill_edit_record(const presentation::FillEdit& edit);
StrokeEditRecord stroke_edit_record(const presentation::StrokeEdit& edit);
AdjustEditRecord adjust_edit_record(const presentation::AdjustEdit& edit);
TextEditRecord text_edit_record(const presentation::TextEdit& edit);
CommentEditRecord comment_edit_record(const presentation::CommentEdit& edit);

}  // namespace velmora::python

#pragma once
// The value records handed to Python, copied out of the presentation's
// snapshots and edit results.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "presentation/types.hpp"
#include "python/core/records.hpp"

namespace velmora::python {

// The slide records a presentation's decks were last converted into, by the
// engine read each came from. A deck converting a read that the last
// converted deck converted at the same position takes that record: reads
// never change, so it is the record a new conversion would make. What is
// kept is the last converted deck's records.
class SlideConversions {
 public:
  DeckSlides::Records convert(const std::vector<presentation::SharedSlideSnapshot>& reads);

 private:
  struct Kept {
    // Tells whether the read at the key's address is still the one converted.
    std::weak_ptr<const presentation::SlideSnapshot> read;
    std::shared_ptr<const SlideRecord> record;
  };
  std::mutex mutex_;
  std::unordered_map<const presentation::SlideSnapshot*, Kept> kept_;
};

// A deck whose slides are converted when first read, through the
// presentation's conversions.
DeckRecord deck_record(const presentation::SharedDeckSnapshot& deck, std::shared_ptr<SlideConversions> conversions);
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

#include "edit/snapshot.hpp"

#include <algorithm>

namespace velmora::edit {

SharedDeckSnapshot SharedDeckSnapshot::of(DeckSnapshot deck) {
  SharedDeckSnapshot shared{deck.widthEmu, deck.heightEmu, {}, deck.commentFlavor, std::move(deck.comments)};
  shared.slides.reserve(deck.slides.size());
  for (SlideSnapshot& slide : deck.slides)
    shared.slides.push_back(std::make_shared<const SlideSnapshot>(std::move(slide)));
  return shared;
}

DeckSnapshot SharedDeckSnapshot::copy() const {
  DeckSnapshot deck{widthEmu, heightEmu, {}, commentFlavor, comments};
  deck.slides.reserve(slides.size());
  for (const SharedSlideSnapshot& slide : slides) deck.slides.push_back(*slide);
  return deck;
}

bool SharedDeckSnapshot::operator==(const SharedDeckSnapshot& other) const {
  return widthEmu == other.widthEmu && heightEmu == other.heightEmu && commentFlavor == other.commentFlavor &&
         comments == other.comments &&
         std::ranges::equal(slides, other.slides, [](const SharedSlideSnapshot& a, const SharedSlideSnapshot& b) {
           return a == b || *a == *b;
         });
}

bool SharedDeckSnapshot::operator==(const DeckSnapshot& other) const {
  return widthEmu == other.widthEmu && heightEmu == other.heightEmu && commentFlavor == other.commentFlavor &&
         comments == other.comments &&
         std::ranges::equal(slides, other.slides,
                            [](const SharedSlideSnapshot& a, const SlideSnapshot& b) { return *a == b; });
}

SlideList::SlideList(const std::vector<SlideSnapshot>& slides) {
  slides_.reserve(slides.size());
  for (const SlideSnapshot& slide : slides) slides_.push_back(&slide);
}

SlideList::SlideList(const std::vector<SharedSlideSnapshot>& slides) {
  slides_.reserve(slides.size());
  for (const SharedSlideSnapshot& slide : slides) slides_.push_back(slide.get());
}

}  // namespace velmora::edit

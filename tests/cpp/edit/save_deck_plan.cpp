// The save plan of an edited deck: which slides are kept, patched or new, when
// comment parts are rewritten and which notes are written.
#include "edit/save_deck_plan.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;
namespace writer = velmora::pptx::writer;

namespace {

ShapeSnapshot plan_shape(const std::string& slide_id, std::size_t index) {
  ShapeSnapshot s;
  s.id = slide_id + ":shape:" + std::to_string(index);
  s.sourceId = static_cast<std::uint32_t>(index + 2);
  s.width = 100;
  s.height = 50;
  s.geometry = "rect";
  return s;
}

CommentSnapshot comment(std::size_t i, const std::string& slide_id, std::optional<std::string> parent = {}) {
  CommentSnapshot c;
  c.id = "comment:" + std::to_string(i) + ":" + std::to_string(i + 1);
  c.slideId = slide_id;
  c.author = "Ann";
  c.initials = "A";
  c.text = "comment " + std::to_string(i);
  c.parentId = std::move(parent);
  return c;
}

// Three slides, each with one shape; two comments on the first slide (the
// second a reply) and one on the second.
struct Fixture {
  model::PptxPackage package;
  DeckSnapshot source;

  explicit Fixture(model::CommentFlavor flavor = model::CommentFlavor::modern) {
    package.commentAuthors.push_back({"0", "Ann", "A", 1, 0, std::nullopt, std::nullopt});
    package.commentFlavor = flavor;
    source.commentFlavor = flavor;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string path = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
      model::Slide slide;
      slide.partPath = path;
      model::Shape node;
      node.common.id = 2;
      slide.shapes.push_back(node);
      package.slides.push_back(slide);
      SlideSnapshot snapshot;
      snapshot.id = "slide:" + std::to_string(i) + ":" + std::to_string(256 + i);
      snapshot.sourcePartPath = path;
      snapshot.notes = "notes " + std::to_string(i);
      snapshot.shapes.push_back(plan_shape(snapshot.id, 0));
      source.slides.push_back(snapshot);
    }
    source.comments = {comment(0, source.slides[0].id), comment(1, source.slides[0].id, "comment:0:1"),
                       comment(2, source.slides[1].id)};
    for (std::size_t i = 0; i < 3; ++i) {
      model::Comment c;
      c.id = std::to_string(i + 1);
      c.authorId = "0";
      c.slidePartPath = package.slides[i == 2 ? 1 : 0].partPath;
      c.flavor = flavor;
      package.comments.push_back(c);
    }
  }

  DeckResult<writer::SavePlan> plan(const DeckSnapshot& current) const {
    return write_deck_to_package(current, source, writer::SourcePackage{&package, nullptr, {}});
  }
};

std::vector<std::string> unchanged_paths(const writer::SavePlan& plan) {
  std::vector<std::string> paths;
  for (const auto& slide : plan.slides)
    if (const auto* u = std::get_if<writer::UnchangedSlide>(&slide)) paths.push_back(u->sourcePartPath);
  return paths;
}

TEST(SaveDeckPlan, RemovedAndMovedSlidesKeepTheirParts) {
  const Fixture f;
  DeckSnapshot current = f.source;
  current.slides.erase(current.slides.begin() + 1);
  std::swap(current.slides[0], current.slides[1]);
  std::erase_if(current.comments, [&](const CommentSnapshot& c) { return c.slideId == f.source.slides[1].id; });
  auto plan = f.plan(current);
  ASSERT_TRUE(plan);
  EXPECT_EQ(unchanged_paths(*plan), (std::vector<std::string>{"ppt/slides/slide3.xml", "ppt/slides/slide1.xml"}));
  EXPECT_FALSE(plan->comments);
  EXPECT_FALSE(plan->notes);
}

TEST(SaveDeckPlan, ChangedAndNewSlides) {
  const Fixture f;
  DeckSnapshot current = f.source;
  current.slides[1].shapes[0].x = 7;
  SlideSnapshot added;
  added.id = "slide:9:1";
  added.name = "added";
  added.layoutPartPath = "ppt/slideLayouts/slideLayout2.xml";
  added.shapes.push_back(plan_shape(added.id, 0));
  added.shapes[0].id = "shape:9:2";
  current.slides.insert(current.slides.begin(), added);
  auto plan = f.plan(current);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->slides.size(), 4u);
  const auto& created = std::get<writer::NewSlide>(plan->slides[0]);
  EXPECT_EQ(created.newShapes.size(), 1u);
  EXPECT_EQ(created.name, "added");
  EXPECT_EQ(created.layoutPartPath, added.layoutPartPath);
  const auto& changed = std::get<writer::ChangedSlide>(plan->slides[2]);
  EXPECT_EQ(changed.sourcePartPath, "ppt/slides/slide2.xml");
  ASSERT_EQ(changed.shapes.size(), 1u);
  EXPECT_EQ(std::get<writer::PatchShape>(changed.shapes[0].value).patch.offset->x, 7);
  // A new slide always has its notes written, even empty ones.
  ASSERT_TRUE(plan->notes);
  ASSERT_EQ(plan->notes->size(), 1u);
  EXPECT_EQ(std::get<writer::NewSlideRef>((*plan->notes)[0].slide).position, 0u);
  EXPECT_EQ((*plan->notes)[0].text, "");
  EXPECT_FALSE(plan->comments);
}

TEST(SaveDeckPlan, SlidesThatCannotBeSaved) {
  struct Case {
    std::function<void(DeckSnapshot&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](DeckSnapshot& d) { d.slides[1].sourcePartPath.reset(); }, "slide slide:1:257 has no source part"},
      {[](DeckSnapshot& d) {
         d.slides[2].id = "slide:new";
         d.slides[2].shapes[0].kind = ShapeKind::group;
       },
       "shape slide:2:258:shape:0 cannot be written as a new shape"},
      {[](DeckSnapshot& d) { d.slides[0].shapes[0].sourceId = 40; },
       "shape slide:0:256:shape:0 no longer addresses source shape 40: this update was seeded by a different parse "
       "of the file and has to be re-seeded from it"},
  };
  const Fixture f;
  for (const Case& c : cases) {
    DeckSnapshot current = f.source;
    c.edit(current);
    auto plan = f.plan(current);
    ASSERT_FALSE(plan) << c.message;
    EXPECT_EQ(plan.error().display(), "could not write PPTX: " + c.message);
  }
}

TEST(SaveDeckPlan, CommentRewrites) {
  struct Case {
    const char* name;
    model::CommentFlavor sourceFlavor;
    std::function<void(DeckSnapshot&)> edit;
    std::vector<std::size_t> slides;  // the slides whose comment lists are written
    std::vector<std::size_t> counts;  // top-level comments written for each
    std::size_t authors;
    std::size_t replies;  // replies under the first written comment
  };
  const std::vector<Case> cases = {
      {"last comment deleted",
       model::CommentFlavor::modern,
       [](DeckSnapshot& d) { d.comments = {}; },
       {0, 1},
       {0, 0},
       0,
       0},
      {"one comment edited",
       model::CommentFlavor::modern,
       [](DeckSnapshot& d) { d.comments[2].text = "new"; },
       {1},
       {1},
       1,
       0},
      {"reply edited",
       model::CommentFlavor::modern,
       [](DeckSnapshot& d) { d.comments[1].resolved = true; },
       {0},
       {1},
       1,
       1},
      {"flavour switched",
       model::CommentFlavor::legacy,
       [](DeckSnapshot& d) { d.commentFlavor = model::CommentFlavor::modern; },
       {0, 1, 2},
       {1, 1, 0},
       1,
       1},
      {"legacy replies are not written",
       model::CommentFlavor::legacy,
       [](DeckSnapshot& d) { d.comments[0].text = "new"; },
       {0},
       {1},
       1,
       0},
  };
  for (const Case& c : cases) {
    const Fixture f(c.sourceFlavor);
    DeckSnapshot current = f.source;
    c.edit(current);
    auto plan = f.plan(current);
    ASSERT_TRUE(plan) << c.name;
    ASSERT_TRUE(plan->comments) << c.name;
    const writer::CommentSave& save = *plan->comments;
    EXPECT_EQ(save.flavor, current.commentFlavor) << c.name;
    EXPECT_EQ(save.authors.size(), c.authors) << c.name;
    ASSERT_EQ(save.slides.size(), c.slides.size()) << c.name;
    for (std::size_t i = 0; i < c.slides.size(); ++i) {
      const std::string expected = "ppt/slides/slide" + std::to_string(c.slides[i] + 1) + ".xml";
      EXPECT_EQ(std::get<writer::SourceSlideRef>(save.slides[i].slide).partPath, expected) << c.name;
      EXPECT_EQ(save.slides[i].comments.size(), c.counts[i]) << c.name;
    }
    if (!save.slides.empty() && !save.slides[0].comments.empty()) {
      EXPECT_EQ(save.slides[0].comments[0].replies.size(), c.replies) << c.name;
    }
    EXPECT_FALSE(plan->notes) << c.name;
  }
}

}  // namespace

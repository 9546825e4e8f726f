// Targets of proposals: a target is stale when any member of its shape, its
// stories or its children changed, or when it is gone; floats compare
// numerically. Paragraph texts join with line feeds, and targets sort by slide,
// then notes before shapes.
#include "edit/proposals/targets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::proposals;
namespace model = velmora::pptx::model;

namespace {

ParagraphSnapshot target_paragraph(std::string text) {
  ParagraphSnapshot p;
  p.id = "para:" + text;
  if (!text.empty()) p.runs.push_back(RunSnapshot{std::move(text), {}});
  return p;
}

StorySnapshot story(std::string id, std::vector<std::string> paragraphs) {
  StorySnapshot s;
  s.id = std::move(id);
  for (std::string& text : paragraphs) s.paragraphs.push_back(target_paragraph(std::move(text)));
  return s;
}

// Slide "s1" holding a group "g" with a child "c" and a text shape "t" with
// the stories "Title" and "Sub"; slide "s2" with notes and shape "o".
DeckSnapshot deck() {
  ShapeSnapshot child;
  child.id = "c";
  child.x = 5;
  child.textStories.push_back(story("story:c", {"child"}));
  ShapeSnapshot group;
  group.id = "g";
  group.kind = ShapeKind::group;
  group.children.push_back(child);
  ShapeSnapshot text;
  text.id = "t";
  text.name = "Text";
  text.geometry = "rect";
  text.textStories = {story("story:t:0", {"Title"}), story("story:t:1", {"Sub"})};
  SlideSnapshot one;
  one.id = "s1";
  one.shapes = {group, text};
  SlideSnapshot two;
  two.id = "s2";
  two.notes = "notes";
  ShapeSnapshot other;
  other.id = "o";
  two.shapes = {other};
  DeckSnapshot d;
  d.slides = {one, two};
  return d;
}

ProposalChange described(const DeckSnapshot& d, const ProposalTarget& target) {
  auto state = read_proposal_target_state(d.slides, target);
  EXPECT_TRUE(state.has_value());
  return ProposalChange{target.slideId, target.shapeId, state->shape, state->shape, state->text, state->text};
}

ShapeSnapshot& shape(DeckSnapshot& d, const std::string& id) {
  return const_cast<ShapeSnapshot&>(*find_shape_snapshot_by_id(d.slides[0].shapes, id));
}

}  // namespace

TEST(ProposalTargets, EveryMemberOfTheTargetShapeCounts) {
  const DeckSnapshot original = deck();
  const ProposalChange text_change = described(original, {"s1", "t"});
  const ProposalChange group_change = described(original, {"s1", "g"});
  ASSERT_EQ(text_change.oldText, "Title\nSub");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<const char*, std::function<void(ShapeSnapshot&)>>> changes = {
      {"x", [](ShapeSnapshot& s) { s.x += 1; }},
      {"y", [](ShapeSnapshot& s) { s.y -= 1; }},
      {"width", [](ShapeSnapshot& s) { s.width += 1; }},
      {"height", [](ShapeSnapshot& s) { s.height += 1; }},
      {"rotationDeg", [](ShapeSnapshot& s) { s.rotationDeg = 1e-9; }},
      {"rotationDeg NaN", [&](ShapeSnapshot& s) { s.rotationDeg = nan; }},
      {"flipH", [](ShapeSnapshot& s) { s.flipH = true; }},
      {"flipV", [](ShapeSnapshot& s) { s.flipV = true; }},
      {"hidden", [](ShapeSnapshot& s) { s.hidden = true; }},
      {"sourceId", [](ShapeSnapshot& s) { s.sourceId = 7; }},
      {"kind", [](ShapeSnapshot& s) { s.kind = ShapeKind::picture; }},
      {"name", [](ShapeSnapshot& s) { s.name = "text"; }},
      {"inherited", [](ShapeSnapshot& s) { s.inherited = InheritedTransform{}; }},
      {"geometry", [](ShapeSnapshot& s) { s.geometry = "ellipse"; }},
      {"adjustValues", [](ShapeSnapshot& s) { s.adjustValues["adj"] = 0.5; }},
      {"placeholder", [](ShapeSnapshot& s) { s.placeholder = model::Placeholder{}; }},
      {"fill", [](ShapeSnapshot& s) { s.fill = model::shape_fill_of_type("none"); }},
      {"resolvedFillColor", [](ShapeSnapshot& s) { s.resolvedFillColor = "FF0000"; }},
      {"outline", [](ShapeSnapshot& s) { s.outline = model::ShapeOutline{}; }},
      {"resolvedOutlineColor", [](ShapeSnapshot& s) { s.resolvedOutlineColor = "000000"; }},
      {"mediaPartPath", [](ShapeSnapshot& s) { s.mediaPartPath = "ppt/media/a.png"; }},
      {"pendingMedia", [](ShapeSnapshot& s) { s.pendingMedia = PendingMedia{"image/png", ""}; }},
      {"blipEffects", [](ShapeSnapshot& s) { s.blipEffects.push_back(model::BlipGrayscale{}); }},
      {"graphic", [](ShapeSnapshot& s) { s.graphic = model::GraphicChart{}; }},
      {"run text", [](ShapeSnapshot& s) { s.textStories[1].paragraphs[0].runs[0].text = "Sub!"; }},
      {"run style", [](ShapeSnapshot& s) { s.textStories[0].paragraphs[0].runs[0].style.bold = true; }},
      {"alignment", [](ShapeSnapshot& s) { s.textStories[0].paragraphs[0].alignment = "ctr"; }},
      {"story length", [](ShapeSnapshot& s) { s.textStories[0].length = 9; }},
  };
  for (const auto& [member, change] : changes) {
    DeckSnapshot d = original;
    change(shape(d, "t"));
    EXPECT_TRUE(is_proposal_target_stale(d.slides, text_change)) << member;
    EXPECT_FALSE(is_proposal_target_stale(d.slides, group_change)) << member;
  }
}

TEST(ProposalTargets, GroupsCarryTheirChildrenAndFloatsCompareNumerically) {
  const DeckSnapshot original = deck();
  const ProposalChange group = described(original, {"s1", "g"});
  const ProposalChange child = described(original, {"s1", "c"});
  const ProposalChange notes = described(original, {"s2", std::nullopt});
  EXPECT_TRUE(stale_proposal_targets(original.slides, {group, child, notes}).empty());

  DeckSnapshot d = original;
  shape(d, "c").x += 1;
  EXPECT_EQ(stale_proposal_targets(d.slides, {group, child, notes}), (std::vector<std::string>{"g", "c"}));

  d = original;
  shape(d, "g").rotationDeg = -0.0;
  shape(d, "t").rotationDeg = -0.0;
  EXPECT_TRUE(stale_proposal_targets(d.slides, {group, child, notes}).empty());

  d = original;
  d.slides[1].notes = "notes!";
  d.slides[1].shapes[0].x = 3;
  EXPECT_EQ(stale_proposal_targets(d.slides, {group, notes}), (std::vector<std::string>{"s2"}));

  d = original;
  d.slides[0].shapes.erase(d.slides[0].shapes.begin());
  d.slides.pop_back();
  EXPECT_EQ(stale_proposal_targets(d.slides, {group, child, notes}), (std::vector<std::string>{"g", "c", "s2"}));
}

TEST(ProposalTargets, ReadingAMissingTargetNamesIt) {
  const DeckSnapshot d = deck();
  const std::vector<std::pair<ProposalTarget, std::string>> cases = {
      {{"s9", std::nullopt}, "slide \"s9\" was not found"},
      {{"s2", "t"}, "shape \"t\" was not found"},
  };
  for (const auto& [target, message] : cases) {
    auto state = read_proposal_target_state(d.slides, target);
    ASSERT_FALSE(state.has_value());
    EXPECT_EQ(state.error().display(), message);
  }
  EXPECT_EQ(read_proposal_target_state(d.slides, {"s2", std::nullopt})->text, "notes");
}

TEST(ProposalTargets, ParagraphTextsJoinWithLineFeeds) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""},
      {{"A"}, "A"},
      {{"A", "", "B"}, "A\n\nB"},
      {{"", ""}, "\n"},
  };
  for (const auto& [texts, joined] : cases) EXPECT_EQ(join_paragraph_texts(story("s", texts).paragraphs), joined);
  StorySnapshot two_runs = story("s", {"ab"});
  two_runs.paragraphs[0].runs.push_back(RunSnapshot{"cd", {}});
  EXPECT_EQ(join_paragraph_texts(two_runs.paragraphs), "abcd");
}

TEST(ProposalTargets, SortBySlideThenNotesBeforeShapes) {
  std::vector<ProposalTarget> targets = {
      {"slide:2", "b"}, {"slide:1", "z"},        {"slide:2", std::nullopt}, {"slide:10", "a"},
      {"slide:2", "a"}, {"slide:2", "\xC3\xA9"}, {"slide:2", "A"},
  };
  std::sort(targets.begin(), targets.end());
  const std::vector<ProposalTarget> expected = {
      {"slide:1", "z"}, {"slide:10", "a"}, {"slide:2", std::nullopt}, {"slide:2", "A"},
      {"slide:2", "a"}, {"slide:2", "b"},  {"slide:2", "\xC3\xA9"},
  };
  EXPECT_EQ(targets, expected);
}

TEST(ProposalTargets, TextEditsFindTheFirstShapeHoldingTheStory) {
  const DeckSnapshot d = deck();
  ProposalEdit nested = FormatTextEdit{"story:c", 0, 1, {}};
  ProposalEdit own = ReplaceTextEdit{"story:t:1", 0, 1, "x", std::nullopt};
  ProposalEdit notes = SetSlideNotesEdit{"s2", "n"};
  ProposalEdit shape_edit = SetShapeFillEdit{"s9", "o", std::nullopt};
  EXPECT_EQ(*proposal_edit_target(nested, d.slides), (ProposalTarget{"s1", "c"}));
  EXPECT_EQ(*proposal_edit_target(own, d.slides), (ProposalTarget{"s1", "t"}));
  EXPECT_EQ(*proposal_edit_target(notes, d.slides), (ProposalTarget{"s2", std::nullopt}));
  EXPECT_EQ(*proposal_edit_target(shape_edit, d.slides), (ProposalTarget{"s9", "o"}));
  ProposalEdit missing = SetParagraphAlignmentEdit{"story:none", 0, 0, std::nullopt};
  EXPECT_EQ(proposal_edit_target(missing, d.slides).error().display(), "story \"story:none\" was not found");
}

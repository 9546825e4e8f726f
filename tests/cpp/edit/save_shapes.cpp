// Saving one level of a changed slide: kept, patched and new shapes, the
// members a patch carries, and the checks that a shape still addresses its
// source shape.
#include "edit/save_shapes.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;
namespace writer = velmora::pptx::writer;

namespace {

ShapeSnapshot shape_at(std::string path, std::uint32_t source_id) {
  ShapeSnapshot s;
  s.id = "slide:0:256:shape:" + path;
  s.sourceId = source_id;
  s.name = "Shape " + path;
  s.x = 10;
  s.y = 20;
  s.width = 100;
  s.height = 50;
  s.geometry = "rect";
  return s;
}

model::ShapeNode package_shape(std::uint32_t id) {
  model::Shape shape;
  shape.common.id = id;
  return shape;
}

// Three source shapes at paths 0, 1, 2 with cNvPr ids 2, 3, 4.
struct Level {
  std::vector<ShapeSnapshot> source{shape_at("0", 2), shape_at("1", 3), shape_at("2", 4)};
  model::ShapeList package{package_shape(2), package_shape(3), package_shape(4)};
};

const writer::ShapePatch& patch_of(const writer::ShapeWrite& write) {
  return std::get<writer::PatchShape>(write.value).patch;
}

TEST(SaveShapeTree, ReorderedAndDeletedShapesAreKeptInTheNewOrder) {
  Level level;
  auto writes = save_shape_tree({level.source[2], level.source[0]}, level.source, level.package);
  ASSERT_TRUE(writes);
  ASSERT_EQ(writes->size(), 2u);
  EXPECT_EQ(std::get<writer::KeepShape>((*writes)[0].value).sourceIndex, 2u);
  EXPECT_EQ(std::get<writer::KeepShape>((*writes)[1].value).sourceIndex, 0u);
}

TEST(SaveShapeTree, TransformPatches) {
  struct Case {
    const char* name;
    std::function<void(ShapeSnapshot& source)> before;
    std::function<void(ShapeSnapshot& current)> edit;
    std::optional<std::pair<std::int64_t, std::int64_t>> offset;
    std::optional<std::pair<std::int64_t, std::int64_t>> extent;
    std::optional<std::int64_t> fullX;  // x of the full transform
    bool sourceHasTransform;
    bool sizeInherited = false;
  };
  const InheritedTransform inherited{7, 8, 300, 200, 90, true, false};
  const std::vector<Case> cases = {
      {"y moved", [](ShapeSnapshot&) {}, [](ShapeSnapshot& s) { s.y = 99; }, std::pair{10, 99}, std::nullopt,
       std::nullopt, false},
      {"resized", [](ShapeSnapshot&) {}, [](ShapeSnapshot& s) { s.width = 5; }, std::nullopt, std::pair{5, 50},
       std::nullopt, false},
      {"rotation alone is not saved", [](ShapeSnapshot&) {}, [](ShapeSnapshot& s) { s.rotationDeg = 45; }, std::nullopt,
       std::nullopt, std::nullopt, false},
      {"placeholder given a size",
       [&](ShapeSnapshot& r) {
         r.width = r.height = 0;
         r.inherited = inherited;
       },
       [](ShapeSnapshot& s) { s.inherited.reset(); }, std::pair{10, 20}, std::pair{100, 50}, 10, true},
      {"placeholder moved without a size leaves the size inherited",
       [&](ShapeSnapshot& r) {
         r.width = r.height = 0;
         r.inherited = inherited;
         r.placeholder = model::Placeholder{};
       },
       [](ShapeSnapshot& s) {
         s.width = s.height = 0;
         s.x = 1;
       },
       std::pair{1, 20}, std::nullopt, 1, true, true},
      {"small source without an inherited transform", [](ShapeSnapshot& r) { r.height = 0; },
       [](ShapeSnapshot& s) {
         s.height = 0;
         s.x = 3;
       },
       std::pair{3, 20}, std::nullopt, 3, false},
  };
  for (const Case& c : cases) {
    Level level;
    c.before(level.source[1]);
    ShapeSnapshot current = level.source[1];
    current.width = level.source[1].width == 0 ? 100 : current.width;
    current.height = level.source[1].height == 0 ? 50 : current.height;
    c.edit(current);
    auto writes = save_shape_tree({current}, level.source, level.package);
    ASSERT_TRUE(writes) << c.name;
    EXPECT_EQ(std::get<writer::PatchShape>((*writes)[0].value).sourceIndex, 1u) << c.name;
    const writer::ShapePatch& p = patch_of((*writes)[0]);
    ASSERT_EQ(p.offset.has_value(), c.offset.has_value()) << c.name;
    if (c.offset) {
      EXPECT_EQ(std::pair(p.offset->x, p.offset->y), *c.offset) << c.name;
    }
    ASSERT_EQ(p.extent.has_value(), c.extent.has_value()) << c.name;
    if (c.extent) {
      EXPECT_EQ(std::pair(p.extent->cx, p.extent->cy), *c.extent) << c.name;
    }
    ASSERT_EQ(p.fullTransform.has_value(), c.fullX.has_value()) << c.name;
    if (c.fullX) {
      EXPECT_EQ(p.fullTransform->x, *c.fullX) << c.name;
    }
    EXPECT_EQ(p.sourceHasTransform, c.sourceHasTransform) << c.name;
    EXPECT_EQ(p.sizeInherited, c.sizeInherited) << c.name;
    EXPECT_FALSE(p.fill || p.outline || p.adjustments) << c.name;
  }
}

TEST(SaveShapeTree, FillOutlineAndAdjustmentPatches) {
  Level level;
  level.source[0].fill = model::shape_fill_of_type("solid");
  level.source[0].outline = model::ShapeOutline{.width = 12700.0};
  level.source[0].adjustValues = {{"adj", 25000}};
  ShapeSnapshot removed = level.source[0];
  removed.fill.reset();
  removed.outline.reset();
  removed.adjustValues.clear();
  ShapeSnapshot changed = level.source[0];
  changed.fill->color = model::ColorValue{.rgb = "FF0000"};
  changed.outline->width = 25400.0;
  changed.hidden = true;  // not a member a patch carries

  auto writes = save_shape_tree({removed}, level.source, level.package);
  ASSERT_TRUE(writes);
  const auto& cleared = patch_of((*writes)[0]);
  EXPECT_EQ(cleared.fill, model::shape_fill_of_type("none"));
  EXPECT_EQ(cleared.outline, model::ShapeOutline{});
  EXPECT_EQ(cleared.adjustments, model::AdjustValueMap{});

  writes = save_shape_tree({changed}, level.source, level.package);
  ASSERT_TRUE(writes);
  const auto& copied = patch_of((*writes)[0]);
  EXPECT_EQ(copied.fill, changed.fill);
  EXPECT_EQ(copied.outline, changed.outline);
  EXPECT_FALSE(copied.adjustments);
  EXPECT_FALSE(copied.offset || copied.extent);

  ShapeSnapshot hidden_only = level.source[0];
  hidden_only.hidden = true;
  writes = save_shape_tree({hidden_only}, level.source, level.package);
  ASSERT_TRUE(writes);
  const auto& nothing = patch_of((*writes)[0]);
  EXPECT_FALSE(nothing.fill || nothing.outline || nothing.adjustments || nothing.offset || nothing.extent);
  EXPECT_TRUE(nothing.textBodies.empty() && nothing.children.empty());
}

StorySnapshot shape_story(std::string id, std::string text) {
  StorySnapshot s{id, 0, {}};
  ParagraphSnapshot p;
  p.id = "para:" + id + ":0";
  p.runs.push_back({std::move(text), {}});
  s.paragraphs.push_back(std::move(p));
  return s;
}

TEST(SaveShapeTree, ChangedStoriesFindTheirTextBodies) {
  Level level;
  ShapeSnapshot& table = level.source[2];
  table.kind = ShapeKind::graphicFrame;
  for (const char* cell : {"table:0:0", "table:0:1", "table:1:0"})
    table.textStories.push_back(shape_story("story:" + table.id + ":" + cell, cell));
  level.source[0].textStories.push_back(shape_story("story:" + level.source[0].id + ":0", "body"));

  ShapeSnapshot cell = table;
  cell.textStories[1].paragraphs[0].runs[0].text = "edited";
  ShapeSnapshot body = level.source[0];
  body.textStories[0].paragraphs[0].runs[0].text = "edited";
  auto writes = save_shape_tree({body, cell}, level.source, level.package);
  ASSERT_TRUE(writes);
  const auto& body_patch = patch_of((*writes)[0]);
  ASSERT_EQ(body_patch.textBodies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<writer::ShapeBodyTarget>(body_patch.textBodies[0].target));
  const auto& cell_patch = patch_of((*writes)[1]);
  ASSERT_EQ(cell_patch.textBodies.size(), 1u);
  const auto& target = std::get<writer::TableCellTarget>(cell_patch.textBodies[0].target);
  EXPECT_EQ(target.row, 0u);
  EXPECT_EQ(target.column, 1u);
  ASSERT_EQ(cell_patch.textBodies[0].paragraphs.size(), 1u);
  EXPECT_EQ(cell_patch.textBodies[0].paragraphs[0].sourceIndex, 0u);
  EXPECT_EQ(cell_patch.textBodies[0].paragraphs[0].runs[0].text, "edited");

  const std::string cell_id = "story:" + table.id + ":table:";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {cell_id + "3", " has no table address"},
      {cell_id + "1:x", " has no table address"},
      {cell_id + ":1", " has no table address"},
      {cell_id + "1:4294967296", " has no table address"},
      {"story:slide:0:256:shape:9:0", " does not match its shape"},
  };
  for (const auto& [story_id, message] : bad) {
    ShapeSnapshot wrong = table;
    wrong.textStories.push_back(shape_story(story_id, "x"));
    auto failed = save_shape_tree({wrong}, level.source, level.package);
    ASSERT_FALSE(failed) << story_id;
    EXPECT_EQ(failed.error().display(), "could not write PPTX: story " + story_id + message);
  }
}

TEST(SaveShapeTree, AnEditedGroupMemberPatchesTheGroup) {
  ShapeSnapshot group = shape_at("1", 3);
  group.kind = ShapeKind::group;
  group.geometry = "group";
  group.children = {shape_at("1.0", 10), shape_at("1.1", 11), shape_at("1.2", 12)};
  model::ShapeList package{
      package_shape(2),
      model::GroupShape(model::ShapeCommon{.id = 3}, {package_shape(10), package_shape(11), package_shape(12)})};
  ShapeSnapshot edited = group;
  edited.children[2].x = 500;
  edited.children.erase(edited.children.begin());
  auto writes = save_shape_tree({edited}, {shape_at("0", 2), group}, package);
  ASSERT_TRUE(writes);
  const auto& write = std::get<writer::PatchShape>((*writes)[0].value);
  EXPECT_EQ(write.sourceIndex, 1u);
  ASSERT_EQ(write.patch.children.size(), 2u);
  EXPECT_EQ(std::get<writer::KeepShape>(write.patch.children[0].value).sourceIndex, 1u);
  const auto& member = std::get<writer::PatchShape>(write.patch.children[1].value);
  EXPECT_EQ(member.sourceIndex, 2u);
  EXPECT_EQ(member.patch.offset->x, 500);
}

TEST(SaveShapeTree, ShapesThatNoLongerAddressTheirSource) {
  const std::string stale =
      " no longer addresses source shape 3: this update was seeded by a different parse of the file and has to be "
      "re-seeded from it";
  struct Case {
    std::string id;
    std::uint32_t sourceId;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"slide:0:256:shape:1", 3, ""},
      {"slide:0:256:shape:+1", 3, ""},
      {"slide:0:256:shape:9.1", 3, ""},
      {"slide:0:256:shape:1", 4,
       "shape slide:0:256:shape:1 no longer addresses source shape 4: this update was "
       "seeded by a different parse of the file and has to be re-seeded from it"},
      {"slide:0:256:shape:3", 3, "shape slide:0:256:shape:3" + stale},
      {"slide:0:256:shape:1.", 3, "shape slide:0:256:shape:1. has no source index"},
      {"slide:0:256:shape:-1", 3, "shape slide:0:256:shape:-1 has no source index"},
      {"slide:0:256:1", 3, "shape slide:0:256:1 has no source index"},
  };
  const Level level;
  for (const Case& c : cases) {
    ShapeSnapshot shape = shape_at("0", c.sourceId);
    shape.id = c.id;
    auto index = resolve_source_shape_index(shape, level.package);
    if (c.message.empty()) {
      ASSERT_TRUE(index) << c.id;
      EXPECT_EQ(*index, 1u);
    } else {
      ASSERT_FALSE(index) << c.id;
      EXPECT_EQ(index.error().kind, DeckErrorKind::Write);
      EXPECT_EQ(index.error().text, c.message);
    }
  }
}

TEST(WriteNewShape, PlainShapesAndPictures) {
  ShapeSnapshot box = shape_at("new", 0);
  box.id = "shape:5:1";
  box.geometry = "roundRect";
  box.adjustValues = {{"adj", 0.25}};
  box.fill = model::shape_fill_of_type("solid");
  box.textStories = {shape_story("story:shape:5:1:0", "hello"), shape_story("story:shape:5:1:x", "ignored")};
  auto new_shape = write_new_shape(box);
  ASSERT_TRUE(new_shape);
  EXPECT_EQ(new_shape->geometry, "roundRect");
  EXPECT_EQ(std::tuple(new_shape->x, new_shape->y, new_shape->cx, new_shape->cy), std::tuple(10, 20, 100, 50));
  EXPECT_EQ(new_shape->adjustments, box.adjustValues);
  EXPECT_EQ(new_shape->fill, box.fill);
  ASSERT_TRUE(new_shape->paragraphs);
  ASSERT_EQ(new_shape->paragraphs->size(), 1u);
  EXPECT_EQ((*new_shape->paragraphs)[0].runs[0].text, "hello");
  EXPECT_FALSE(new_shape->image);

  ShapeSnapshot picture = box;
  picture.kind = ShapeKind::picture;
  picture.pendingMedia = PendingMedia{"image/png", "AAEC/w=="};
  new_shape = write_new_shape(picture);
  ASSERT_TRUE(new_shape);
  EXPECT_EQ(new_shape->geometry, "rect");
  EXPECT_TRUE(new_shape->adjustments.empty());
  EXPECT_FALSE(new_shape->fill || new_shape->paragraphs);
  ASSERT_TRUE(new_shape->image);
  EXPECT_EQ(new_shape->image->bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
  EXPECT_EQ(new_shape->image->contentType, "image/png");
}

TEST(WriteNewShape, ShapesThatCannotBeWritten) {
  ShapeSnapshot shape = shape_at("new", 0);
  shape.id = "shape:5:1";
  struct Case {
    std::function<void(ShapeSnapshot&)> make;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {[](ShapeSnapshot& s) { s.kind = ShapeKind::picture; },
       "shape shape:5:1 is a picture but carries no pending image data"},
      {[](ShapeSnapshot& s) {
         s.kind = ShapeKind::picture;
         s.pendingMedia = PendingMedia{"image/png", "AAEC/w"};
       },
       "invalid pending image data: "},
      {[](ShapeSnapshot& s) { s.kind = ShapeKind::group; }, "shape shape:5:1 cannot be written as a new shape"},
      {[](ShapeSnapshot& s) { s.kind = ShapeKind::graphicFrame; }, "shape shape:5:1 cannot be written as a new shape"},
  };
  for (const Case& c : cases) {
    ShapeSnapshot s = shape;
    c.make(s);
    auto new_shape = write_new_shape(s);
    ASSERT_FALSE(new_shape) << c.prefix;
    EXPECT_EQ(new_shape.error().kind, DeckErrorKind::Write);
    EXPECT_TRUE(new_shape.error().text.starts_with(c.prefix)) << new_shape.error().text;
  }
  // A new group anywhere in a level fails the whole level.
  ShapeSnapshot group = shape;
  group.kind = ShapeKind::group;
  const Level level;
  EXPECT_FALSE(save_shape_tree({level.source[0], group}, level.source, level.package));
}

}  // namespace

// Baselines of source shapes: the members built for each kind, the integer
// and rotation rules, and, over every sample deck, that each top-level
// shape's baseline equals the record the opening wrote, read back.
#include "edit/baseline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "deck_fixture.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "json/record.hpp"
#include "pptx/model/package_json.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/package/queries.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

const pptx::model::Theme kChain;

DeckResult<ShapeSnapshot> baseline(const model::ShapeNode& node, const std::string& path = "0") {
  return snapshot_source_shape("slide:0:256", path, node, kChain);
}

}  // namespace

TEST(Baseline, MembersByKind) {
  model::Picture picture;
  picture.geometry = "ellipse";
  picture.adjustValues = {{"adj", 0.3}};
  picture.mediaPartPath = "ppt/media/image1.png";
  picture.effects.push_back(model::BlipGrayscale{});
  auto pic = baseline(picture);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->kind, ShapeKind::picture);
  EXPECT_EQ(pic->geometry, "rect");
  EXPECT_TRUE(pic->adjustValues.empty());
  EXPECT_TRUE(pic->textStories.empty());
  EXPECT_EQ(pic->blipEffects.size(), 1u);
  EXPECT_EQ(pic->mediaPartPath, "ppt/media/image1.png");

  model::Shape round;
  round.geometry = "roundRect";
  round.fill = model::shape_fill_of_type("none");
  auto shape = baseline(round);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->adjustValues, (model::AdjustValueMap{{"adj", 0.16667}}));
  EXPECT_TRUE(shape->fill);
  EXPECT_EQ(shape->resolvedFillColor, std::nullopt);
  EXPECT_TRUE(shape->textStories.empty());

  model::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(2);
  model::GraphicFrame frame;
  frame.data = table;
  model::GroupShape group;
  group.children = {round, frame};
  auto tree = baseline(group, "2");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->geometry, "group");
  ASSERT_EQ(tree->children.size(), 2u);
  const ShapeSnapshot& cells = tree->children[1];
  EXPECT_EQ(cells.id, "slide:0:256:shape:2.1");
  ASSERT_EQ(cells.textStories.size(), 2u);
  EXPECT_EQ(cells.textStories[1].id, "story:slide:0:256:shape:2.1:table:0:1");
  EXPECT_EQ(cells.textStories[1].length, 1u);
}

TEST(Baseline, IntegerAndRotationRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    model::ShapeTransform transform;
    std::string expected;
  };
  const std::int64_t limit = 1000000000000000;
  for (const Case& c : std::vector<Case>{
           {{limit, -limit, limit, 0, nan}, "ok"},
           {{limit + 1, 0, 0, 0}, "invalid deck state: invalid integer x"},
           {{0, -limit - 1, 0, 0}, "invalid deck state: invalid integer y"},
           {{0, 0, 0, limit + 1}, "invalid deck state: invalid integer height"},
       }) {
    model::Shape shape;
    shape.common.transform = c.transform;
    auto s = baseline(shape);
    EXPECT_EQ(s ? "ok" : s.error().display(), c.expected);
    if (s) {
      EXPECT_EQ(s->rotationDeg, 0.0);
    }
  }
}

// Each JSON member of a baseline is what reading its written text gives:
// finite numbers come back exactly (the sign of zero and subnormals
// included), and a number that is not finite is written as null, whose read
// fails the baseline as it fails a deck read.
TEST(Baseline, MembersAreWhatTheirWrittenTextReadsAs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double value : {-0.0, 0.0, 5e-324, 0.1 + 0.2, -1.0e300, nan, inf}) {
    SCOPED_TRACE(value);
    model::Shape shape;
    shape.geometry = "rect";
    shape.adjustValues = {{"adj", value}};
    model::ShapeFill gradient = model::shape_fill_of_type("gradient");
    gradient.gradient = model::GradientFill{"linear", value, {}};
    model::Table table;
    table.rows.resize(1);
    table.rows[0].cells.resize(1);
    table.rows[0].cells[0].fill = gradient;
    model::GraphicFrame frame;
    frame.data = table;
    const auto read_adjust = json::parse_json<model::AdjustValueMap>(json::to_json(shape.adjustValues));
    const auto read_graphic = json::parse_json<model::GraphicFrameData>(json::to_json(frame.data));
    const auto s = baseline(shape);
    const auto f = baseline(frame);
    if (read_adjust) {
      ASSERT_TRUE(s);
      EXPECT_EQ(json::to_json(s->adjustValues), json::to_json(*read_adjust));
      EXPECT_EQ(std::signbit(s->adjustValues.at("adj")), std::signbit(read_adjust->at("adj")));
    } else {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.error().display(), pptx::model::invalid_deck_state_message(read_adjust.error()));
    }
    if (read_graphic) {
      ASSERT_TRUE(f && f->graphic);
      EXPECT_EQ(json::to_json(*f->graphic), json::to_json(*read_graphic));
    } else {
      ASSERT_FALSE(f);
      EXPECT_EQ(f.error().display(), pptx::model::invalid_deck_state_message(read_graphic.error()));
    }
  }
}

// A frame takes the known graphic's value only when its own graphic writes
// as exactly the known text; otherwise it reads its own text back.
TEST(Baseline, AKnownGraphicStandsInOnlyForItsOwnText) {
  model::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(2);
  model::GraphicFrame frame;
  frame.data = table;
  model::Table marker;  // a value no read of the frame's text gives
  marker.rows.resize(3);
  const model::GraphicFrameData known_value = marker;
  const std::string own_text = json::to_json(frame.data);
  const auto own = baseline(frame);
  ASSERT_TRUE(own && own->graphic);
  for (const auto& [text, takes_known] :
       {std::pair{own_text, true}, std::pair{own_text + " ", false}, std::pair{json::to_json(known_value), false}}) {
    const KnownGraphic known{text, &known_value};
    auto s = snapshot_source_shape("slide:0:256", "0", frame, kChain, &known);
    ASSERT_TRUE(s && s->graphic) << text;
    EXPECT_EQ(*s->graphic, takes_known ? known_value : *own->graphic) << text;
    EXPECT_EQ(s->textStories.size(), 2u) << "the stories come from the frame's own table";
  }
}

TEST(Baseline, EverySampleShapeEqualsItsOpenedRecord) {
  std::size_t shapes = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    auto session = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
    ASSERT_TRUE(session) << session.error().display();
    const model::PptxPackage& source = *(*session)->package;
    auto txn = (*session)->document.transact();
    SlideRoots roots{*get_root_map(txn->store(), kSlidesRoot), *get_root_map(txn->store(), kShapesRoot),
                     *get_root_map(txn->store(), kStoriesRoot)};
    for (std::size_t i = 0; i < source.slides.size(); ++i) {
      const model::Slide& slide = source.slides[i];
      const std::string id = slide_id(i, source.presentation.slides[i].id);
      const model::Theme chain = pptx::package::resolve_slide_chain(source, slide.partPath, slide.layoutPartPath);
      for (std::size_t j = 0; j < slide.shapes.size(); ++j) {
        auto expected = snapshot_source_shape(id, std::to_string(j), slide.shapes[j], chain);
        ASSERT_TRUE(expected) << expected.error().display();
        PathSet path_set;
        ReadBudget budget;
        auto read = read_shape_snapshot(roots, expected->id, path_set, chain, budget);
        ASSERT_TRUE(read) << read.error().display();
        EXPECT_EQ(*read, *expected) << expected->id;
        ++shapes;
      }
    }
  }
  EXPECT_GT(shapes, 100u);
}

// Reading deck snapshots: repeated and missing ids, nesting and cycles, the
// per-read caps, placeholder inheritance and snapshot equality.
#include "edit/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "deck_fixture.hpp"
#include "edit/inheritance.hpp"
#include "edit/schema.hpp"
#include "heap_count.hpp"

using namespace velmora;
using namespace velmora::edit;

using crdt::AnyValue;

namespace {

using deck_test::kSlide;

std::string deck_read_error(const crdt::Document& doc, const pptx::model::PptxPackage& package) {
  auto r = read_deck_snapshot(doc, package);
  return r ? "ok" : r.error().display();
}

// Adds a group record "g{i}" listing the given children.
void add_group(crdt::WriteTransaction& txn, const std::string& id, const std::vector<std::string>& children) {
  auto shapes = deck_test::root(txn, kShapesRoot);
  auto record = *shapes.insert_new_map(txn, id);
  record.insert_number(txn, "sourceId", 0);
  record.insert_str(txn, "kind", "group");
  record.insert_str(txn, "name", "");
  for (const char* key : {"x", "y", "width", "height"}) record.insert_number(txn, key, 1);
  record.insert_str(txn, "geometry", "group");
  AnyValue::Array list;
  for (const auto& c : children) list.push_back(AnyValue::string(c));
  record.insert(txn, "children", AnyValue::array(list));
}

void set_top_level(crdt::WriteTransaction& txn, const std::vector<std::string>& ids) {
  auto slide = deck_test::record(txn, kSlidesRoot, kSlide);
  auto shapes = *slide.insert_new_array(txn, "shapes");
  for (const auto& id : ids) shapes.push_back_str(txn, id);
}

}  // namespace

TEST(Reader, RepeatedAndMissingIds) {
  const auto package = deck_test::one_slide_package({deck_test::text_shape(2, "a"), deck_test::text_shape(3, "b")});
  auto doc = deck_test::bootstrapped(package);
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) {
    crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot)).push_back_str(txn, kSlide);
    set_top_level(txn, {kSlide + ":shape:1", "nothing", kSlide + ":shape:0", kSlide + ":shape:1"});
  });
  auto deck = read_deck_snapshot(doc, package);
  ASSERT_TRUE(deck);
  ASSERT_EQ(deck->slides.size(), 1u);
  ASSERT_EQ(deck->slides[0].shapes.size(), 2u);
  EXPECT_EQ(deck->slides[0].shapes[0].id, kSlide + ":shape:1");

  // A slide-order id whose record is gone (a slide deleted on one replica
  // and moved on another) is passed over, as a shape id is; one naming a
  // record that is not a map still fails.
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) {
    auto order = crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot));
    order.insert_str(txn, 0, "slide:9:9");
    order.push_back_str(txn, "slide:9:9");
  });
  deck = read_deck_snapshot(doc, package);
  ASSERT_TRUE(deck) << deck.error().display();
  ASSERT_EQ(deck->slides.size(), 1u);
  EXPECT_EQ(deck->slides[0].id, kSlide);
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) {
    deck_test::root(txn, kSlidesRoot).insert_str(txn, "slide:9:9", "not a record");
  });
  EXPECT_EQ(deck_read_error(doc, package), "invalid deck state: missing slide slide:9:9");
}

// A shape's stories and children are lists stored whole: an id whose record
// is gone is passed over, every other listing is read, repeats included.
TEST(Reader, StoriesAndChildrenWithoutRecordsArePassedOver) {
  const auto package = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  const std::string shape = kSlide + ":shape:0";
  const std::string story = shape_story_id(shape);
  auto doc = deck_test::bootstrapped(package);
  deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
    deck_test::record(txn, kShapesRoot, shape)
        .insert(txn, "textStories",
                AnyValue::array({AnyValue::string("story:gone"), AnyValue::string(story), AnyValue::string(story)}));
    add_group(txn, "g", {"gone", shape, "gone", shape});
    set_top_level(txn, {"g"});
  });
  auto deck = read_deck_snapshot(doc, package);
  ASSERT_TRUE(deck) << deck.error().display();
  const ShapeSnapshot& group = deck->slides[0].shapes.at(0);
  ASSERT_EQ(group.children.size(), 2u);
  for (const ShapeSnapshot& child : group.children) {
    EXPECT_EQ(child.id, shape);
    ASSERT_EQ(child.textStories.size(), 2u);
    EXPECT_EQ(child.textStories[0].id, story);
  }
  // A story entry that is not a text is no story: that still fails.
  deck_test::edit(
      doc, [&](crdt::WriteTransaction& txn) { deck_test::root(txn, kStoriesRoot).insert_str(txn, "story:gone", ""); });
  EXPECT_EQ(deck_read_error(doc, package), "invalid deck state: missing story story:gone");
}

// A slide's shapes, and the deck's slides, are the first listing of each id
// in order, in short lists and in long ones (past the first few ids, with
// repeats late in the list of ids listed early).
TEST(Reader, RepeatedIdsKeepTheirFirstPlaceInListsOfAnyLength) {
  const auto package = deck_test::one_slide_package();
  for (const std::size_t count : {3, 16, 17, 40}) {
    std::vector<std::string> listed;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) {
      expected.push_back("leaf" + std::to_string(i));
      listed.push_back(expected.back());
      listed.push_back("leaf" + std::to_string(i / 2));
      if (i % 5 == 0) listed.push_back("nothing");
    }
    listed.push_back(expected.front());
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      for (const std::string& id : expected) add_group(txn, id, {});
      set_top_level(txn, listed);
      auto order = crdt::get_or_insert_array(txn, std::string(kSlideOrderRoot));
      for (std::size_t i = 0; i < count; ++i) order.push_back_str(txn, kSlide);
    });
    auto deck = read_deck_snapshot(doc, package);
    ASSERT_TRUE(deck) << count;
    ASSERT_EQ(deck->slides.size(), 1u) << count;
    std::vector<std::string> read;
    for (const ShapeSnapshot& shape : deck->slides[0].shapes) read.push_back(shape.id);
    EXPECT_EQ(read, expected) << count;
  }
}

TEST(Reader, NestingCyclesAndSharedChildren) {
  const auto package = deck_test::one_slide_package();
  for (const int levels : {128, 129}) {
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      for (int i = 0; i < levels; ++i) {
        add_group(txn, "g" + std::to_string(i),
                  i + 1 < levels ? std::vector<std::string>{"g" + std::to_string(i + 1)} : std::vector<std::string>{});
      }
      set_top_level(txn, {"g0"});
    });
    EXPECT_EQ(deck_read_error(doc, package),
              levels == 128 ? "ok" : "invalid deck state: shape nesting exceeds 128 levels");
  }
  auto doc = deck_test::bootstrapped(package);
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) {
    add_group(txn, "a", {"leaf", "leaf"});
    add_group(txn, "leaf", {});
    set_top_level(txn, {"a", "leaf"});
  });
  auto deck = read_deck_snapshot(doc, package);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->slides[0].shapes[0].children.size(), 2u);
  EXPECT_EQ(deck->slides[0].shapes.size(), 2u);
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) { add_group(txn, "leaf", {"a"}); });
  EXPECT_EQ(deck_read_error(doc, package), "invalid deck state: shape cycle at a");
}

TEST(Reader, DoublingChildrenAreRefusedQuickly) {
  const auto package = deck_test::one_slide_package();
  auto doc = deck_test::bootstrapped(package);
  deck_test::edit(doc, [](crdt::WriteTransaction& txn) {
    for (int i = 0; i < 128; ++i) {
      const std::string next = "g" + std::to_string(i + 1);
      add_group(txn, "g" + std::to_string(i),
                i + 1 < 128 ? std::vector<std::string>{next, next} : std::vector<std::string>{});
    }
    set_top_level(txn, {"g0"});
  });
  // The tree is measured from its records and refused before any snapshot
  // is built: far fewer allocations than the 100,000 snapshots it names.
  const auto read = velmora::testing::heap_use([&] {
    EXPECT_EQ(deck_read_error(doc, package), "invalid deck state: one deck read exceeds 100000 shape snapshots");
  });
  EXPECT_LT(read.allocations, 20000u);
}

// One story listed many times by "textStories": the listings are counted from
// the records before any story is built, so the read is refused without
// building the half million copies it names (each a few allocations).
TEST(Reader, StoryListedManyTimesIsRefusedBeforeItIsBuilt) {
  const auto package = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  const std::string shape = kSlide + ":shape:0";
  for (const std::uint64_t listings : {std::uint64_t{3}, kMaxStoriesPerRead + 1}) {
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      AnyValue::Array list(listings, AnyValue::string(shape_story_id(shape)));
      deck_test::record(txn, kShapesRoot, shape).insert(txn, "textStories", AnyValue::array(std::move(list)));
    });
    const std::size_t before = velmora::testing::heap_allocations();
    auto deck = read_deck_snapshot(doc, package);
    const std::size_t allocations = velmora::testing::heap_allocations() - before;
    if (listings == 3) {
      ASSERT_TRUE(deck) << deck.error().display();
      ASSERT_EQ(deck->slides[0].shapes[0].textStories.size(), 3u);
      EXPECT_EQ(deck->slides[0].shapes[0].textStories[2], deck->slides[0].shapes[0].textStories[0]);
      continue;
    }
    ASSERT_FALSE(deck);
    EXPECT_EQ(deck.error().display(), "invalid deck state: one deck read exceeds 500000 story snapshots");
    EXPECT_LT(allocations, 2 * listings);
  }
}

// A shape listing no children is measured from its own story list; the
// failures of its members keep their order: the story cap, then a malformed
// story or children list, then the record's own members.
TEST(Reader, ChildlessShapeFailuresKeepTheirOrder) {
  const auto package = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  const std::string shape = kSlide + ":shape:0";
  const AnyValue too_many =
      AnyValue::array(AnyValue::Array(kMaxStoriesPerRead + 1, AnyValue::string(shape_story_id(shape))));
  struct Case {
    std::vector<std::pair<std::string, AnyValue>> members;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"kind", AnyValue::string("blob")}}, "invalid deck state: unknown shape kind blob"},
      {{{"kind", AnyValue::string("blob")}, {"textStories", AnyValue::number(1)}},
       "invalid deck state: textStories is not an array"},
      {{{"kind", AnyValue::string("blob")}, {"children", AnyValue::number(1)}},
       "invalid deck state: children is not an array"},
      {{{"kind", AnyValue::string("blob")}, {"textStories", too_many}},
       "invalid deck state: one deck read exceeds 500000 story snapshots"},
      {{{"children", AnyValue::array({})}, {"textStories", too_many}},
       "invalid deck state: one deck read exceeds 500000 story snapshots"},
  };
  for (const Case& c : cases) {
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      auto record = deck_test::record(txn, kShapesRoot, shape);
      for (const auto& [key, value] : c.members) record.insert(txn, key, value);
    });
    EXPECT_EQ(deck_read_error(doc, package), c.error);
  }
}

namespace {

// A JSON object whose first member "zz" holds `depth` nested arrays, then
// the given members.
std::string deep_member(std::size_t depth, const std::string& rest) {
  return "{\"zz\":" + std::string(depth, '[') + std::string(depth, ']') + (rest.empty() ? "" : ",") + rest + "}";
}

}  // namespace

TEST(Reader, ShapeMembers) {
  const auto package = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  struct Case {
    std::string key;
    AnyValue value;
    std::string expected;
  };
  const std::string shape = kSlide + ":shape:0";
  const std::vector<Case> cases = {
      {"rotationDeg", AnyValue::number(NAN), "ok"},
      {"sourceId", AnyValue::number(4294967296.0),
       "invalid deck state: sourceId value 4294967296 is outside the u32 range"},
      {"x", AnyValue::number(1.5), "invalid deck state: invalid integer x"},
      {"kind", AnyValue::string("blob"), "invalid deck state: unknown shape kind blob"},
      {"children", AnyValue::string("a"), "invalid deck state: children is not an array"},
      {"fillJson", AnyValue::string("{"), "EOF while parsing an object at line 1 column 1"},
      // The fill and outline texts count an unknown member's levels: the
      // record's object and 126 arrays read, a 127th array is the 128th level.
      {"fillJson", AnyValue::string(deep_member(126, R"("type":"none")")), "ok"},
      {"fillJson", AnyValue::string(deep_member(127, R"("type":"none")")), "recursion limit exceeded"},
      {"outlineJson", AnyValue::string(deep_member(127, "")), "recursion limit exceeded"},
      {"textStories", AnyValue::array({AnyValue::string("story:none")}), "ok"},
  };
  for (const Case& c : cases) {
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      deck_test::record(txn, kShapesRoot, shape).insert(txn, c.key, c.value);
    });
    const std::string error = deck_read_error(doc, package);
    if (c.key.ends_with("Json") && c.expected != "ok") {
      EXPECT_TRUE(error.starts_with("invalid deck state: ")) << error;
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, c.expected) << c.key;
    }
  }
}

// Each slide's fills resolve under its own chain, also when a slide before it
// resolved none.
TEST(Reader, FillColoursResolveUnderEachSlidesChain) {
  namespace model = pptx::model;
  model::PptxPackage package = deck_test::one_slide_package({deck_test::text_shape(2, "a")});
  model::ThemeColorScheme& scheme = package.themes.emplace_back().theme.colorScheme;
  scheme.accent1 = "111111";
  scheme.accent2 = "EEEEEE";
  model::Shape filled = std::get<model::Shape>(deck_test::text_shape(3, "b").as_variant());
  filled.fill = model::ShapeFill{"solid", model::ColorValue{.themeColor = "accent1"}, {}};
  model::ColorMap swapped;
  swapped.set("accent1", "accent2");
  const std::vector<std::optional<model::ColorMap>> overrides = {std::nullopt, swapped, std::nullopt};
  for (std::size_t m = 1; m < overrides.size(); ++m) {
    const std::string path = "ppt/slides/slide" + std::to_string(m + 1) + ".xml";
    package.presentation.slides.push_back({static_cast<std::uint32_t>(256 + m), "rId" + std::to_string(m + 2), path});
    model::Slide& slide = package.slides.emplace_back();
    slide.partPath = path;
    slide.colorMapOverride = overrides[m];
    slide.shapes.push_back(filled);
  }
  auto deck = read_deck_snapshot(deck_test::bootstrapped(package), package);
  ASSERT_TRUE(deck) << deck.error().display();
  ASSERT_EQ(deck->slides.size(), 3u);
  EXPECT_EQ(deck->slides[0].shapes[0].resolvedFillColor, std::nullopt);
  EXPECT_EQ(deck->slides[1].shapes[0].resolvedFillColor, "#EEEEEE");
  EXPECT_EQ(deck->slides[2].shapes[0].resolvedFillColor, "#111111");
}

// A read that only checks builds no story snapshots but must refuse and
// charge exactly what the full read does.
TEST(Reader, CheckingReadChargesWhatReadingCharges) {
  const std::string long_text(300, 'w');
  const auto package = deck_test::one_slide_package(
      {deck_test::text_shape(2, long_text), deck_test::text_shape(3, "a\xF0\x9F\x98\x80 \xC3\xA9")});
  const std::string first = kSlide + ":shape:0";
  const auto story = [](crdt::WriteTransaction& txn, const std::string& shape) {
    return crdt::SharedText(deck_test::root(txn, kStoriesRoot).get(shape_story_id(shape))->branch);
  };
  // The changes of `from` that `to` has not seen, integrated into `to`.
  const auto send = [](crdt::Document& from, crdt::Document& to) {
    crdt::StateVector seen;
    std::vector<std::uint8_t> diff;
    {
      auto txn = to.transact();
      seen = txn->store().state_vector();
    }
    {
      auto txn = from.transact();
      diff = crdt::encode_diff_v1(txn->store(), seen);
    }
    auto txn = to.transact_mut(std::string("remote"));
    ASSERT_TRUE(crdt::integrate_update(*txn, *crdt::decode_update_v1(diff)));
  };
  const auto local = [](std::function<void(crdt::WriteTransaction&)> fn) {
    return [fn](crdt::Document& doc) { deck_test::edit(doc, fn); };
  };
  struct Case {
    std::string name;
    std::function<void(crdt::Document&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"as written", [](auto&) {}, "ok"},
      // A peer's deletion inside the long run leaves it one partly deleted item.
      {"partly deleted",
       [&](crdt::Document& doc) {
         crdt::Document peer(crdt::DocumentOptions::with_client(9));
         send(doc, peer);
         deck_test::edit(peer, [&](crdt::WriteTransaction& txn) { story(txn, first).remove_range(txn, 100, 50); });
         send(peer, doc);
       },
       "ok"},
      {"listed twice", local([&](crdt::WriteTransaction& txn) {
         const AnyValue id = AnyValue::string(shape_story_id(first));
         deck_test::record(txn, kShapesRoot, first).insert(txn, "textStories", AnyValue::array({id, id}));
       }),
       "ok"},
      {"text after the mark", local([&](crdt::WriteTransaction& txn) { story(txn, first).insert(txn, 301, "x"); }),
       "invalid deck state: story " + shape_story_id(first) + " has no final pilcrow"},
  };
  for (const Case& c : cases) {
    auto doc = deck_test::bootstrapped(package);
    c.edit(doc);
    auto txn = doc.transact();
    const SlideRoots roots = *get_slide_roots(txn->store());
    ReadBudget reading;
    const auto read = read_slide_snapshot(roots, package, kSlide, reading);
    EXPECT_EQ(read ? "ok" : read.error().display(), c.expected) << c.name;
    // Checking, and checking a document whose JSON members are as written.
    for (const bool written : {false, true}) {
      ReadBudget checking;
      checking.keep = false;
      checking.writtenTexts = written;
      const auto checked = read_slide_snapshot(roots, package, kSlide, checking);
      EXPECT_EQ(checked ? "ok" : checked.error().display(), c.expected) << c.name << written;
      EXPECT_EQ(checking.shapes, reading.shapes) << c.name << written;
      EXPECT_EQ(checking.stories, reading.stories) << c.name << written;
      EXPECT_EQ(checking.textBytes, reading.textBytes) << c.name << written;
      EXPECT_EQ(checking.storyBytes, reading.storyBytes) << c.name << written;
    }
  }
}

TEST(Reader, PlaceholderInheritance) {
  pptx::model::Placeholder title{std::string("ctrTitle"), std::nullopt, std::nullopt, std::nullopt};
  auto slide_shape = deck_test::text_shape(2, "t", 0);
  std::get<pptx::model::Shape>(slide_shape.as_variant()).common.placeholder = title;
  std::get<pptx::model::Shape>(slide_shape.as_variant()).common.transform = {};
  auto package = deck_test::one_slide_package({slide_shape});

  auto layout_shape = deck_test::text_shape(5, "", 0);
  std::get<pptx::model::Shape>(layout_shape.as_variant()).common.placeholder =
      pptx::model::Placeholder{std::string("title"), std::nullopt, std::nullopt, std::nullopt};
  auto master_shape = deck_test::text_shape(6, "", 4000);
  std::get<pptx::model::Shape>(master_shape.as_variant()).common.placeholder =
      pptx::model::Placeholder{std::string("title"), 3u, std::nullopt, std::nullopt};
  std::get<pptx::model::Shape>(master_shape.as_variant()).common.transform.x = 77;
  pptx::model::SlideLayout layout;
  layout.partPath = "ppt/slideLayouts/slideLayout1.xml";
  layout.masterPartPath = "ppt/slideMasters/missing.xml";
  layout.shapes.push_back(layout_shape);
  pptx::model::SlideMaster other;
  other.partPath = "ppt/slideMasters/slideMaster1.xml";
  pptx::model::SlideMaster master;
  master.partPath = "ppt/slideMasters/slideMaster2.xml";
  master.layoutPartPaths.push_back(layout.partPath);
  master.shapes.push_back(master_shape);
  package.layouts.push_back(layout);
  package.masters = {other, master};

  auto doc = deck_test::bootstrapped(package);
  auto deck = read_deck_snapshot(doc, package);
  ASSERT_TRUE(deck);
  const ShapeSnapshot& shape = deck->slides[0].shapes[0];
  EXPECT_EQ(shape.width, 0);
  ASSERT_TRUE(shape.inherited);
  EXPECT_EQ(shape.inherited->x, 77);
  EXPECT_EQ(shape.inherited->width, 4000);

  // The record takes the inherited box when an edit asks for it.
  deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
    auto record = deck_test::record(txn, kShapesRoot, kSlide + ":shape:0");
    ASSERT_TRUE(resolve_shape_rect(package, txn, kSlide, record));
    EXPECT_EQ(*read_shape_rect(record), (Rect{77, 0, 4000, 50}));
  });
  auto after = read_deck_snapshot(doc, package);
  EXPECT_EQ(after->slides[0].shapes[0].inherited, std::nullopt);

  // A shape whose own source element has a transform inherits nothing.
  std::get<pptx::model::Shape>(package.slides[0].shapes[0].as_variant()).common.transform.x = 5;
  auto own = read_deck_snapshot(deck_test::bootstrapped(package), package);
  EXPECT_EQ(own->slides[0].shapes[0].inherited, std::nullopt);
}

TEST(Snapshot, Equality) {
  ShapeSnapshot a;
  a.rotationDeg = 0.0;
  ShapeSnapshot b = a;
  b.rotationDeg = -0.0;
  EXPECT_EQ(a, b);
  a.rotationDeg = b.rotationDeg = NAN;
  EXPECT_NE(a, b);
  a.rotationDeg = b.rotationDeg = 0.0;
  b.resolvedFillColor = "#000000";
  EXPECT_NE(a, b);
  SlideSnapshot s, t;
  t.sourcePartPath = "";
  EXPECT_NE(s, t);
  ShapeSnapshot group, swapped;
  ShapeSnapshot one, two;
  one.id = "1";
  two.id = "2";
  group.children = {one, two};
  swapped.children = {two, one};
  EXPECT_NE(group, swapped);
}

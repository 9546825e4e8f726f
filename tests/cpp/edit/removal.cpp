// Removing shapes and slides: the collection order, the guards against
// cycles and endless nesting (nothing is deleted when one trips), and what a
// shape or slide removal takes with it.
#include "edit/removal.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;
using crdt::AnyValue;

namespace {

AnyValue strings(const std::vector<std::string>& items) {
  AnyValue::Array values;
  for (const auto& s : items) values.push_back(AnyValue::string(s));
  return AnyValue::array(std::move(values));
}

// A bare document with shape records and story texts.
struct Records {
  crdt::Document doc{crdt::DocumentOptions::with_client(9)};

  void shape(const std::string& id, const std::vector<std::string>& stories, const std::vector<std::string>& children) {
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      auto record = *deck_test::root(txn, kShapesRoot).insert_new_map(txn, id);
      record.insert(txn, "textStories", strings(stories));
      record.insert(txn, "children", strings(children));
    });
  }
  void story(const std::string& id) {
    deck_test::edit(
        doc, [&](crdt::WriteTransaction& txn) { deck_test::root(txn, kStoriesRoot).insert_new_text(txn, id, "x"); });
  }
  DeckResult<ShapeSubtree> collect(const std::vector<std::string>& roots) {
    auto txn = doc.transact_mut();
    ShapeSubtree collection;
    auto shapes = *get_root_map(txn->store(), kShapesRoot);
    for (const auto& root : roots) {
      SeenSet path;
      VELMORA_TRY(collect_shape_subtree(shapes, root, path, collection));
    }
    return collection;
  }
  std::string remove(const std::vector<std::string>& roots) {
    auto txn = doc.transact_mut();
    deck_test::root(*txn, kStoriesRoot);
    auto r = delete_shape_records(*txn, roots);
    return r ? "ok" : r.error().display();
  }
  std::size_t count(std::string_view root) {
    auto txn = doc.transact_mut();
    return deck_test::root(*txn, root).size();
  }
};

}  // namespace

TEST(Removal, CollectsChildrenFirstAndStoriesParentFirst) {
  Records r;
  r.shape("c1", {"s1"}, {});
  r.shape("c2", {"s2", "s0"}, {});
  r.shape("g", {"s0"}, {"c1", "c2"});
  r.shape("h", {}, {"c2"});
  for (const char* s : {"s0", "s1", "s2"}) r.story(s);
  auto collection = r.collect({"g", "h"});
  ASSERT_TRUE(collection);
  EXPECT_EQ(collection->shapeIds, (std::vector<std::string>{"c1", "c2", "g", "h"}));
  EXPECT_EQ(collection->storyIds, (std::vector<std::string>{"s0", "s1", "s2"}));
  EXPECT_EQ(r.remove({"g", "h"}), "ok");
  EXPECT_EQ(r.count(kShapesRoot), 0u);
  EXPECT_EQ(r.count(kStoriesRoot), 0u);
}

TEST(Removal, GuardsDeleteNothing) {
  struct Case {
    std::size_t depth;  // a chain of nested groups g0 > g1 > ...
    bool cycle;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{128, false, "ok"},
                                         {129, false, "invalid deck state: shape nesting exceeds 128 levels"},
                                         {3, true, "invalid deck state: shape cycle at g0"},
                                         {1, true, "invalid deck state: shape cycle at g0"}}) {
    Records r;
    for (std::size_t i = 0; i < c.depth; ++i) {
      std::vector<std::string> children;
      if (i + 1 < c.depth) children.push_back("g" + std::to_string(i + 1));
      if (i + 1 == c.depth && c.cycle) children.push_back("g0");
      r.shape("g" + std::to_string(i), {"s" + std::to_string(i)}, children);
      r.story("s" + std::to_string(i));
    }
    EXPECT_EQ(r.remove({"g0"}), c.expected) << c.depth;
    const std::size_t left = c.expected == "ok" ? 0 : c.depth;
    EXPECT_EQ(r.count(kShapesRoot), left);
    EXPECT_EQ(r.count(kStoriesRoot), left);
  }
}

// A listed child or story whose record is gone has nothing left to delete:
// the group goes; a malformed list still refuses, deleting nothing.
TEST(Removal, MissingRecordsAndMalformedLists) {
  Records r;
  r.shape("g", {"missing-story"}, {"gone"});
  r.shape("kept", {}, {});
  EXPECT_EQ(r.remove({"g"}), "ok");
  EXPECT_EQ(r.count(kShapesRoot), 1u);
  deck_test::edit(r.doc, [](crdt::WriteTransaction& txn) {
    auto record = *deck_test::root(txn, kShapesRoot).insert_new_map(txn, "bad");
    record.insert_str(txn, "children", "c1");
  });
  EXPECT_EQ(r.remove({"bad"}), "invalid deck state: children is not an array");
  EXPECT_EQ(r.count(kShapesRoot), 2u);
}

namespace {

// Slide 0: a group (0) of two text shapes, a text shape (1) listed twice, and
// an id without a record; one comment on the slide.
struct RemovalDeck {
  SessionPtr session;
  RemovalDeck() {
    model::GroupShape group;
    group.common.id = 10;
    group.children = {deck_test::text_shape(11, "a"), deck_test::text_shape(12, "b")};
    session = *open_deck_session(deck_test::one_slide_package({group, deck_test::text_shape(13, "c")}),
                                 std::string(64, 'a'), 4);
    deck_test::edit(session->document, [](crdt::WriteTransaction& txn) {
      auto slide = deck_test::record(txn, kSlidesRoot, "slide:0:256");
      crdt::SharedArray shapes(slide.get("shapes")->branch);
      shapes.push_back_str(txn, "slide:0:256:shape:1");
      shapes.push_back_str(txn, "no-record");
      auto comment = *deck_test::root(txn, kCommentsRoot).insert_new_map(txn, "comment:x");
      comment.insert_str(txn, "slideId", "slide:0:256");
    });
  }
  std::size_t count(std::string_view root) {
    auto txn = session->document.transact_mut();
    return deck_test::root(*txn, root).size();
  }
  std::vector<std::string> listed() {
    auto txn = session->document.transact();
    return list_array_strings(*get_slide_shapes_array(*get_slide_map(txn->store(), "slide:0:256")));
  }
};

}  // namespace

TEST(Removal, RemoveShapeTakesItsSubtreeFromEveryPlace) {
  RemovalDeck d;
  EXPECT_EQ(d.count(kShapesRoot), 4u);
  EXPECT_EQ(d.count(kStoriesRoot), 3u);
  auto child = remove_shape(*d.session, EditOrigin::local, "slide:0:256", "slide:0:256:shape:0.1");
  EXPECT_EQ(child ? "ok" : child.error().display(), "shape \"slide:0:256:shape:0.1\" was not found");
  ASSERT_TRUE(remove_shape(*d.session, EditOrigin::local, "slide:0:256", "slide:0:256:shape:1"));
  EXPECT_EQ(d.listed(), (std::vector<std::string>{"slide:0:256:shape:0", "no-record"}));
  ASSERT_TRUE(remove_shape(*d.session, EditOrigin::local, "slide:0:256", "slide:0:256:shape:0"));
  EXPECT_EQ(d.count(kShapesRoot), 0u);
  EXPECT_EQ(d.count(kStoriesRoot), 0u);
  EXPECT_EQ(d.count(kCommentsRoot), 1u);
}

TEST(Removal, DeleteSlideTakesShapesStoriesAndComments) {
  RemovalDeck d;
  auto missing = delete_slide(*d.session, EditOrigin::local, "slide:none");
  EXPECT_EQ(missing ? "ok" : missing.error().display(), "slide \"slide:none\" was not found");
  ASSERT_TRUE(delete_slide(*d.session, EditOrigin::local, "slide:0:256"));
  for (std::string_view root : {kShapesRoot, kStoriesRoot, kCommentsRoot, kSlidesRoot}) {
    EXPECT_EQ(d.count(root), 0u) << root;
  }
  auto deck = read_deck_snapshot(d.session->document, *d.session->package);
  ASSERT_TRUE(deck);
  EXPECT_TRUE(deck->slides.empty());
}

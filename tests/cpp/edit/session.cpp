// Opening sessions: client ids, schema versions, local ids, forks, the change
// count, the cached update and undo grouping on an injected clock.
#include "edit/session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "deck_fixture.hpp"
#include "edit/deck_reads.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"

using namespace velmora;
using namespace velmora::edit;
using crdt::AnyValue;

namespace {

DeckResult<SessionPtr> open(std::uint64_t client, UndoClock::WallClock wall = UndoClock::system_milliseconds) {
  return open_deck_session(deck_test::one_slide_package({deck_test::text_shape(2, "hello")}), std::string(64, 'a'),
                           client, std::move(wall));
}

void set_name(DeckSession& s, const std::string& name, EditOrigin origin = EditOrigin::local) {
  auto txn = open_origin_transaction(s, origin);
  deck_test::record(*txn, kShapesRoot, "slide:0:256:shape:0").insert_str(*txn, "name", name);
}

std::string name_of(DeckSession& s) {
  auto deck = read_deck_snapshot(s.document, *s.package);
  return deck->slides[0].shapes[0].name;
}

}  // namespace

TEST(Session, ClientIds) {
  for (const auto& [client, expected] : std::vector<std::pair<std::uint64_t, std::string>>{
           {1, "ok"},
           {9007199254740990ULL, "ok"},
           {0, "invalid client ID 0"},
           {9007199254740991ULL, "invalid client ID 9007199254740991"}}) {
    auto s = open(client);
    EXPECT_EQ(s ? "ok" : s.error().display(), expected);
  }
}

TEST(Session, SchemaVersions) {
  const auto package = deck_test::one_slide_package();
  struct Case {
    std::optional<AnyValue> version;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{AnyValue::bigint(2), true},
                                         {AnyValue::number(1.0), true},
                                         {AnyValue::number(2.3), false},
                                         {AnyValue::string("2.2"), false},
                                         {std::nullopt, false}}) {
    auto doc = deck_test::bootstrapped(package);
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      auto meta = deck_test::root(txn, kMetaRoot);
      if (c.version) {
        meta.insert(txn, "schemaVersion", *c.version);
      } else {
        meta.remove(txn, "schemaVersion");
      }
    });
    auto loaded = load_deck_meta(doc, nullptr);
    EXPECT_EQ(loaded ? "ok" : loaded.error().display(),
              c.opens ? "ok" : "invalid deck state: unsupported deck schema version");
  }
}

// A value that is not finite is stored as null, which the deck's own text
// then refuses to read back: such a package does not open, whichever member
// holds it.
TEST(Session, NonFiniteValuesDoNotOpen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::function<void(pptx::model::Shape&)> change;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           {"finite", [](pptx::model::Shape&) {}, "ok"},
           {"adjust value", [&](pptx::model::Shape& s) { s.adjustValues["adj"] = nan; },
            "invalid deck state: invalid type: null, expected f64 at line 1 column 1150"},
           {"rotation", [&](pptx::model::Shape& s) { s.common.transform.rotationDeg = nan; },
            "invalid deck state: invalid type: null, expected f64 at line 1 column 1141"},
       }) {
    auto shape = deck_test::text_shape(2, "hello");
    c.change(std::get<pptx::model::Shape>(shape.as_variant()));
    auto s = open_deck_session(deck_test::one_slide_package({shape}), std::string(64, 'a'), 1);
    EXPECT_EQ(s ? "ok" : s.error().display(), c.expected) << c.name;
  }
}

TEST(Session, HydrationCreatesMissingRoots) {
  crdt::Document source(crdt::DocumentOptions::with_client(3));
  {
    auto txn = source.transact_mut();
    crdt::get_or_insert_map(*txn, std::string(kMetaRoot)).insert_str(*txn, "k", "v");
  }
  std::vector<std::uint8_t> update;
  {
    auto txn = source.transact();
    update = crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{});
  }
  crdt::Document doc(crdt::DocumentOptions::with_client(4));
  ASSERT_TRUE(hydrate_doc(doc, update));
  auto txn = doc.transact();
  EXPECT_NE(txn->store().get_root(std::string(kCommentsRoot)), nullptr);
  EXPECT_EQ(hydrate_doc(doc, {1, 2, 3}).error().kind, DeckErrorKind::InvalidUpdate);
}

TEST(Session, LocalIdsAndForks) {
  auto s = open(7);
  ASSERT_TRUE(s);
  DeckSession& live = **s;
  EXPECT_EQ(new_local_id(live, "shape"), "shape:7:0");
  EXPECT_EQ(new_local_id(live, "shape"), "shape:7:1");
  auto fork = fork_session(live);
  ASSERT_TRUE(fork);
  EXPECT_EQ(new_local_id(**fork, "shape"), "shape:7:2");
  EXPECT_EQ((*fork)->nonce, 0u);
  EXPECT_EQ(*read_deck_snapshot((*fork)->document, *(*fork)->package),
            *read_deck_snapshot(live.document, *live.package));

  // A number whose id is already a record is passed over.
  {
    auto txn = open_origin_transaction(live, EditOrigin::system);
    deck_test::root(*txn, kShapesRoot).insert_new_map(*txn, "shape:7:3");
  }
  auto txn = live.document.transact();
  const crdt::SharedMap shapes(txn->store().get_root(std::string(kShapesRoot)));
  EXPECT_EQ(new_local_id(live, "shape", &shapes), "shape:7:4");
}

TEST(Session, ChangeCountAndCachedUpdate) {
  auto s = open(9);
  ASSERT_TRUE(s);
  DeckSession& live = **s;
  EXPECT_EQ(version_token(live).substr(16), "-0");
  auto first = cached_state_update(live);
  EXPECT_EQ(first.get(), cached_state_update(live).get());
  {
    auto txn = open_origin_transaction(live, EditOrigin::local);
  }
  EXPECT_EQ(change_count(live), 0u);
  set_name(live, "one");
  EXPECT_EQ(change_count(live), 1u);
  EXPECT_EQ(version_token(live).size(), 18u);
  auto second = cached_state_update(live);
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(*first, *second);
}

TEST(Session, VersionTokenIsTheNonceInHexThenTheChangeCount) {
  auto s = open(9);
  ASSERT_TRUE(s);
  DeckSession& live = **s;
  struct Case {
    std::uint64_t nonce;
    std::uint64_t changes;
    std::string token;
  };
  for (const Case& c : std::vector<Case>{
           {0x0123456789abcdefULL, 0, "0123456789abcdef-0"},
           {0xF, 42, "000000000000000f-42"},
           {0, UINT64_MAX, "0000000000000000-18446744073709551615"},
           {UINT64_MAX, 1000000, "ffffffffffffffff-1000000"},
       }) {
    live.nonce = c.nonce;
    live.changeCount->store(c.changes);
    EXPECT_EQ(version_token(live), c.token);
  }
}

TEST(Session, UndoGroupingOnAnInjectedClock) {
  struct Case {
    std::uint64_t gap;
    bool barrier;
    std::string after_one_undo;
  };
  std::uint64_t wall = 1'700'000'000'000;
  for (const Case& c : std::vector<Case>{{100, false, "Shape 2"}, {600, false, "a"}, {100, true, "a"}}) {
    auto s = open(11, [&] { return wall; });
    ASSERT_TRUE(s);
    DeckSession& live = **s;
    set_name(live, "a");
    if (c.barrier) undo_barrier(live);
    wall += c.gap;
    set_name(live, "b");
    EXPECT_TRUE(*undo_step(live));
    EXPECT_EQ(name_of(live), c.after_one_undo) << c.gap;
  }
  // A wall clock stepping back an hour costs no time: edits still merge.
  auto s = open(11, [&] { return wall; });
  DeckSession& live = **s;
  set_name(live, "a");
  wall -= 3'600'000;
  set_name(live, "b");
  EXPECT_TRUE(*undo_step(live));
  EXPECT_EQ(name_of(live), "Shape 2");

  // Edits of other origins are not undone.
  set_name(live, "agent", EditOrigin::agent);
  EXPECT_FALSE(*undo_step(live));
  EXPECT_EQ(name_of(live), "agent");
}

TEST(Session, StagedCommitIsOneUndoStep) {
  auto s = open(12);
  DeckSession& live = **s;
  auto fork = fork_session(live);
  ASSERT_TRUE(fork);
  set_name(**fork, "staged");
  auto sv = document_state_vector(live.document);
  ASSERT_TRUE(sv);
  auto staged = encode_staged_update((*fork)->document, *sv);
  ASSERT_TRUE(staged);
  ASSERT_TRUE(commit_batch_transaction(live, std::move(staged->update), HistoryMode::separate));
  EXPECT_EQ(name_of(live), "staged");
  EXPECT_TRUE(*undo_step(live));
  EXPECT_EQ(name_of(live), "Shape 2");
}

TEST(Session, StoriesAndSlideArguments) {
  auto s = open(13);
  DeckSession& live = **s;
  auto story = read_story_by_id(live, "story:slide:0:256:shape:0:0");
  ASSERT_TRUE(story);
  EXPECT_EQ(story->paragraphs[0].runs[0].text, "hello");
  EXPECT_EQ(read_story_by_id(live, "story:none").error().display(), "story \"story:none\" was not found");

  using Kind = SlideArgument::Kind;
  struct Case {
    SlideArgument argument;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{Kind::boolean}, "slide must be an ID (str) or an index (int), not bool"},
      {{Kind::other}, "slide must be an ID (str) or an index (int)"},
      {{Kind::id, "slide:0:256"}, "0"},
      {{Kind::id, "slide:9"}, "no slide with ID \"slide:9\""},
      {{Kind::integer, "", 0, "0"}, "0"},
      {{Kind::integer, "", 1, "1"}, "slide index 1 out of range for 1 slide(s)"},
      {{Kind::integer, "", std::nullopt, "-1"}, "slide index -1 out of range for 1 slide(s)"},
  };
  for (const Case& c : cases) {
    auto r = resolve_slide_argument(live, c.argument);
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message, c.expected);
  }
}

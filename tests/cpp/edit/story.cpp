// Story text: writing parsed paragraphs, the mark checks and reading back;
// comments: order, positions and which parent links count.
#include "edit/story.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "deck_fixture.hpp"
#include "edit/comments.hpp"
#include "edit/digest.hpp"
#include "edit/schema.hpp"
#include "edit/story_walk.hpp"

using namespace velmora;
using namespace velmora::edit;
using crdt::AnyValue;

namespace {

struct StoryDoc {
  crdt::Document doc{crdt::DocumentOptions::with_client(1)};
  pptx::model::Theme theme;

  void write(const std::vector<pptx::model::TextParagraph>& paragraphs) {
    auto txn = doc.transact_mut();
    auto stories = crdt::get_or_insert_map(*txn, std::string(kStoriesRoot));
    ASSERT_TRUE(write_story_text(stories, *txn, "s", paragraphs, theme));
  }
  crdt::SharedText text() {
    auto txn = doc.transact();
    return *get_story_text(txn->store(), "s");
  }
  DeckResult<StorySnapshot> read() { return read_story_snapshot(text(), "s"); }
};

pptx::model::TextRun styled_run(std::string text, std::optional<bool> bold = std::nullopt,
                                std::optional<bool> italic = std::nullopt) {
  pptx::model::TextRun r;
  r.text = std::move(text);
  r.properties.bold = bold;
  r.properties.italic = italic;
  return r;
}

pptx::model::TextParagraph paragraph_of_runs(std::vector<pptx::model::TextRun> runs) {
  pptx::model::TextParagraph p;
  p.runs = std::move(runs);
  return p;
}

}  // namespace

TEST(Story, WritesAndReadsParagraphsAndRuns) {
  StoryDoc d;
  const std::vector<pptx::model::TextParagraph> body = {
      paragraph_of_runs({styled_run("Bi", true, true), styled_run("B", true), styled_run("", true)}),
      paragraph_of_runs({}),
      paragraph_of_runs({styled_run("a\xF0\x9F\x98\x80"
                                    "b"),
                         styled_run("c")}),
  };
  d.write(body);
  auto story = d.read();
  ASSERT_TRUE(story);
  ASSERT_EQ(story->paragraphs.size(), 3u);
  const auto& first = story->paragraphs[0].runs;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].text, "B");
  EXPECT_EQ(first[1].style.bold, true);
  EXPECT_EQ(first[1].style.italic, std::nullopt);
  EXPECT_TRUE(story->paragraphs[1].runs.empty());
  EXPECT_EQ(story->paragraphs[2].id, "para:s:2");
  ASSERT_EQ(story->paragraphs[2].runs.size(), 1u);
  EXPECT_EQ(story->paragraphs[2].runs[0].text,
            "a\xF0\x9F\x98\x80"
            "bc");
  EXPECT_EQ(story->length, (3u + 1) + 1 + (5 + 1));
  EXPECT_EQ(*story, story_snapshot_from_paragraphs("s", body, d.theme));
}

// Writing a body skips the formatting of attributes no run has set; the
// document must hold exactly what formatting every run with all nine
// attributes writes (the same items, ids, origins and deletions).
TEST(Story, WritesWhatFormattingEveryAttributeWrites) {
  const auto run = [](std::string text, auto set) {
    pptx::model::TextRun r;
    r.text = std::move(text);
    set(r.properties);
    return r;
  };
  const auto plain = [](pptx::model::RunProperties&) {};
  const auto bold = [](pptx::model::RunProperties& p) { p.bold = true; };
  const auto sized = [](pptx::model::RunProperties& p) { p.fontSizePt = 12.5; };
  const auto all = [](pptx::model::RunProperties& p) {
    p.bold = false;
    p.italic = true;
    p.fontSizePt = 9;
    p.fontFamily = "Arial";
    p.underline = "dbl";
    p.spacingPt = -1.5;
    p.baselinePct = 30;
    p.caps = pptx::model::TextCaps::small;
  };
  const auto aligned = [](std::vector<pptx::model::TextRun> runs, std::string alignment, std::uint32_t level) {
    pptx::model::TextParagraph p = paragraph_of_runs(std::move(runs));
    p.properties.alignment = std::move(alignment);
    p.properties.level = level;
    return p;
  };
  const std::vector<std::vector<pptx::model::TextParagraph>> bodies = {
      {paragraph_of_runs({run("plain", plain), run("text", plain)})},
      {paragraph_of_runs({run("on", bold), run("off", plain), run("on", bold), run("on again", bold)})},
      {paragraph_of_runs({run("off", plain), run("on", bold)}), paragraph_of_runs({run("off", plain)})},
      {paragraph_of_runs({run("a\xF0\x9F\x98\x80"
                              "b",
                              sized),
                          run("\n", sized), run("", bold), run("c", all)}),
       paragraph_of_runs({}), aligned({run("d", all), run("e", plain), run("f", sized)}, "ctr", 2)},
      {aligned({run("x", plain)}, "r", 0), paragraph_of_runs({run("\xC3\xA9t\xC3\xA9", all), run("y", bold)})},
  };
  for (const auto& body : bodies) {
    const pptx::model::Theme theme;
    std::vector<std::vector<std::uint8_t>> states;
    for (bool every_attribute : {false, true}) {
      crdt::Document doc{crdt::DocumentOptions::with_client(1)};
      {
        auto txn = doc.transact_mut();
        auto stories = crdt::get_or_insert_map(*txn, std::string(kStoriesRoot));
        if (!every_attribute) {
          ASSERT_TRUE(write_story_text(stories, *txn, "s", body, theme));
        } else {
          auto text = *stories.insert_new_text(*txn, "s");
          for (std::size_t i = 0; i < body.size(); ++i) {
            for (const auto& r : body[i].runs) {
              if (r.text.empty()) continue;
              ASSERT_TRUE(insert_formatted_run(text, *txn, text.len(), r.text, style_from_run(r.properties, theme)));
            }
            const auto& p = body[i].properties;
            ASSERT_TRUE(insert_pilcrow_mark(text, *txn, source_paragraph_id("s", i), p.alignment, p.level, {}));
          }
        }
      }
      auto txn = doc.transact();
      states.push_back(crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{}));
    }
    EXPECT_EQ(states[0], states[1]);
  }
}

TEST(Story, RunColoursMakeTheSlideThemeOnlyWhenOneReadsIt) {
  // A theme whose accent differs from the default scheme's, so a colour
  // resolved without it would show.
  pptx::model::Theme theme;
  theme.colorScheme.accent1 = "123456";
  struct Case {
    std::optional<std::string> rgb;
    std::optional<std::string> scheme;
    std::optional<std::string> stored;
    bool made;
  };
  for (const Case& c : std::vector<Case>{
           {std::nullopt, std::nullopt, std::nullopt, false},
           {"FF0000", std::nullopt, "#FF0000", false},
           {"00FF00", "accent1", "#00FF00", false},
           {std::nullopt, "accent1", "#123456", true},
       }) {
    pptx::model::TextRun run = styled_run("x");
    if (c.rgb || c.scheme) {
      pptx::model::ColorValue color;
      color.rgb = c.rgb;
      color.themeColor = c.scheme;
      run.properties.color = color;
    }
    int made = 0;
    const RunTheme source([&]() -> const pptx::model::Theme& {
      ++made;
      return theme;
    });
    StoryDoc d;
    {
      auto txn = d.doc.transact_mut();
      auto stories = crdt::get_or_insert_map(*txn, std::string(kStoriesRoot));
      ASSERT_TRUE(write_story_text(stories, *txn, "s", {paragraph_of_runs({run, run})}, source));
    }
    auto story = d.read();
    ASSERT_TRUE(story);
    EXPECT_EQ(story->paragraphs.at(0).runs.at(0).style.color, c.stored);
    EXPECT_EQ(made, c.made ? 1 : 0);
  }
}

TEST(Story, EmptyBodyIsOneMark) {
  StoryDoc d;
  d.write({});
  auto story = d.read();
  ASSERT_TRUE(story);
  EXPECT_EQ(story->length, 1u);
  ASSERT_EQ(story->paragraphs.size(), 1u);
  EXPECT_EQ(story->paragraphs[0].id, "para:s:0");
  EXPECT_EQ(*story, story_snapshot_from_paragraphs("s", {}, d.theme));
}

TEST(Story, MarkValuesFromPeers) {
  struct Case {
    AnyValue level;
    std::uint32_t expected;
  };
  for (const Case& c : std::vector<Case>{{AnyValue::number(-3), 0},
                                         {AnyValue::number(5000000000.0), 4294967295u},
                                         {AnyValue::number(2.7), 2},
                                         {AnyValue::string("x"), 0},
                                         {AnyValue::bigint(4), 4}}) {
    StoryDoc d;
    d.write({paragraph_of_runs({styled_run("a")})});
    {
      auto delta = d.text().to_delta();
      auto txn = d.doc.transact_mut();
      crdt::SharedMap mark(delta.back().insert.branch);
      mark.insert(*txn, "level", c.level);
      mark.remove(*txn, "paraId");
    }
    auto story = d.read();
    ASSERT_TRUE(story);
    EXPECT_EQ(story->paragraphs[0].level, c.expected);
    EXPECT_EQ(story->paragraphs[0].id, "");
  }
}

TEST(Story, MarkChecks) {
  using crdt::PrelimValue;
  const auto embed = [](std::string kind) {
    return PrelimValue::new_map({{"_kind", PrelimValue::of(AnyValue::string(std::move(kind)))}});
  };
  struct Case {
    std::function<void(crdt::SharedText&, crdt::WriteTransaction&)> build;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[](auto&, auto&) {}, "ok"},
      {[](auto& t, auto& txn) { t.insert(txn, 0, "x"); }, "invalid deck state: story s has no final pilcrow"},
      {[&](auto& t, auto& txn) { t.insert_embed_with_attributes(txn, 0, embed("pilcro"), {}); },
       "invalid deck state: story s contains a non-pilcrow embed"},
      {[&](auto& t, auto& txn) {
         t.insert_embed_with_attributes(txn, 0, embed("pilcrow"), {});
         t.insert(txn, 1, "x");
       },
       "invalid deck state: story s has no final pilcrow"},
  };
  for (const Case& c : cases) {
    StoryDoc d;
    {
      auto txn = d.doc.transact_mut();
      auto stories = crdt::get_or_insert_map(*txn, std::string(kStoriesRoot));
      auto text = stories.insert_new_text(*txn, "s");
      c.build(*text, *txn);
    }
    auto r = check_story_marks(d.text(), "s");
    EXPECT_EQ(r ? "ok" : r.error().display(), c.expected);
  }
  StoryDoc empty;
  auto txn = empty.doc.transact();
  EXPECT_EQ(get_story_text(txn->store(), "s").error().display(), "story \"s\" was not found");
}

namespace {

struct CommentDoc {
  crdt::Document doc = deck_test::bootstrapped(deck_test::one_slide_package());
  void add(const std::string& id, std::vector<std::pair<std::string, AnyValue>> members) {
    deck_test::edit(doc, [&](crdt::WriteTransaction& txn) {
      auto record = *deck_test::root(txn, kCommentsRoot).insert_new_map(txn, id);
      record.insert_str(txn, "slideId", "slide:0:256");
      for (auto& [key, value] : members) record.insert(txn, key, value);
    });
  }
  std::vector<CommentSnapshot> list() {
    auto txn = doc.transact();
    return *list_comments(txn->store());
  }
};

}  // namespace

TEST(Comments, OrderPositionsAndParents) {
  CommentDoc d;
  const auto s = [](const char* v) { return AnyValue::string(v); };
  d.add("c2", {{"created", s("2024-01-02")}, {"x", AnyValue::number(12.9)}, {"y", AnyValue::number(-12.9)}});
  d.add("c1", {{"created", s("2024-01-01")}, {"x", s("5")}, {"resolved", AnyValue::boolean(true)}});
  d.add("c0", {{"parentId", s("c1")}});
  d.add("b0", {{"parentId", s("b0")}});
  d.add("a0", {{"parentId", s("c0")}});  // chain of two above: dropped
  d.add("a1", {{"parentId", s("a0")}});  // chain of three above: kept
  d.add("a2", {{"parentId", s("nobody")}});
  deck_test::edit(d.doc, [](crdt::WriteTransaction& txn) {
    auto record = *deck_test::root(txn, kCommentsRoot).insert_new_map(txn, "elsewhere");
    record.insert_str(txn, "slideId", "slide:9:9");
  });
  const auto comments = d.list();
  std::vector<std::string> ids;
  for (const auto& c : comments) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a0", "a1", "a2", "b0", "c0", "c1", "c2"}));
  const auto by_id = [&](const std::string& id) {
    return *std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
  };
  EXPECT_EQ(by_id("c2").x, 12);
  EXPECT_EQ(by_id("c2").y, -12);
  EXPECT_EQ(by_id("c1").x, 0);
  EXPECT_TRUE(by_id("c1").resolved);
  EXPECT_FALSE(by_id("c2").resolved);
  EXPECT_EQ(by_id("c0").parentId, "c1");
  EXPECT_EQ(by_id("b0").parentId, std::nullopt);
  EXPECT_EQ(by_id("a0").parentId, std::nullopt);
  EXPECT_EQ(by_id("a1").parentId, "a0");
  EXPECT_EQ(by_id("a2").parentId, std::nullopt);

  auto txn = d.doc.transact();
  EXPECT_EQ(read_comment_flavor(txn->store()), pptx::model::CommentFlavor::legacy);
  EXPECT_EQ(require_modern_comments(txn->store()).error().display(),
            "invalid comment: legacy comments carry no replies or status; switch the deck to modern comments");
}

TEST(Comments, SavedRecords) {
  EXPECT_EQ(comment_guid_from_text("abc"), "{BA7816BF-8F01-CFEA-4141-40DE5DAE2223}");
  EXPECT_EQ(comment_guid_from_text(""), "{E3B0C442-98FC-1C14-9AFB-F4C8996FB924}");

  pptx::model::Comment source3{"1:3", "7", "ppt/slides/slide1.xml", "t"};
  pptx::model::Comment source5{"1:5", "7", "ppt/slides/slide1.xml", "t"};
  source5.status = "resolved";
  PackageCommentMap map{{"comment:0:1:3", &source3}, {"comment:1:1:5", &source5}};
  std::vector<pptx::model::CommentAuthor> authors{{"7", "Ann", "A", 2u, 0u}, {"0", "Bo", "B"}, {"4", "Cy", "C"}};

  CommentSnapshot kept{"comment:1:1:5", "slide:0:256", "Ann", "A", "t"};
  kept.resolved = false;
  auto saved = write_comment_parts(authors, pptx::model::CommentFlavor::legacy, kept, map);
  EXPECT_EQ(saved.id, "1:5");
  EXPECT_EQ(saved.index, 5u);
  EXPECT_EQ(saved.status, "active");

  CommentSnapshot fresh{"c:new", "slide:0:256", "Ann", "A", "new"};
  EXPECT_EQ(write_comment_parts(authors, pptx::model::CommentFlavor::legacy, fresh, map).index, 6u);
  EXPECT_EQ(authors[0].lastIndex, 6u);

  CommentSnapshot stranger{"c:other", "slide:0:256", "Dee", "D", "x"};
  auto first = write_comment_parts(authors, pptx::model::CommentFlavor::legacy, stranger, map);
  auto second = write_comment_parts(authors, pptx::model::CommentFlavor::legacy, stranger, map);
  ASSERT_EQ(authors.size(), 4u);
  EXPECT_EQ(authors[3].id, "8");
  EXPECT_EQ(authors[3].colorIndex, 3u);
  EXPECT_EQ(first.index, 1u);
  EXPECT_EQ(second.index, 2u);
  EXPECT_EQ(first.authorId, "8");
}

TEST(Comments, NewAuthorsTakeIdsNothingHolds) {
  // Ids an author of the list or a comment of the package already holds are
  // passed over, so no earlier comment changes hands.
  const std::string guid = comment_guid_from_text("author:Dee:D");
  pptx::model::Comment orphan{"9:1", "9", "ppt/slides/slide1.xml", "t"};
  pptx::model::Comment by_guid{"{C}", guid, "ppt/slides/slide1.xml", "t"};
  struct Case {
    pptx::model::CommentFlavor flavor;
    std::vector<pptx::model::CommentAuthor> authors;
    PackageCommentMap map;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {pptx::model::CommentFlavor::legacy, {{"8", "Ann", "A"}}, {{"comment:0:9:1", &orphan}}, "10"},
      {pptx::model::CommentFlavor::legacy, {}, {{"comment:0:9:1", &orphan}}, "0"},
      {pptx::model::CommentFlavor::modern, {{guid, "Dee", "DD"}}, {}, comment_guid_from_text("author:Dee:D:1")},
      {pptx::model::CommentFlavor::modern,
       {{comment_guid_from_text("author:Dee:D:1"), "Other", "O"}},
       {{"comment:0:{C}", &by_guid}},
       comment_guid_from_text("author:Dee:D:2")},
      {pptx::model::CommentFlavor::modern, {}, {}, guid},
  };
  const CommentSnapshot fresh{"comment:1:0", "slide:0:256", "Dee", "D", "x"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<pptx::model::CommentAuthor> authors = cases[i].authors;
    const SavedComment saved = write_comment_parts(authors, cases[i].flavor, fresh, cases[i].map);
    EXPECT_EQ(saved.authorId, cases[i].expected) << i;
    EXPECT_EQ(authors.back().id, cases[i].expected) << i;
  }
}

// A story item a peer deleted parts of keeps them inside it: the walk
// reports its live pieces, in order, with their offsets.
TEST(Story, WalksTheLivePiecesOfAPartlyDeletedItem) {
  crdt::Document writer(crdt::DocumentOptions::with_client(1)), reader(crdt::DocumentOptions::with_client(2));
  auto send = [&] {
    crdt::StateVector seen;
    {
      auto r = reader.transact();
      seen = r->store().state_vector();
    }
    std::vector<std::uint8_t> diff;
    {
      auto r = writer.transact();
      diff = crdt::encode_diff_v1(r->store(), seen);
    }
    auto txn = reader.transact_mut(std::string("remote"));
    ASSERT_TRUE(crdt::integrate_update(*txn, *crdt::decode_update_v1(diff)));
  };
  {
    auto txn = writer.transact_mut();
    ASSERT_TRUE(crdt::get_or_insert_text(*txn, "t").insert(*txn, 0, "abcdefghij"));
  }
  send();
  {
    auto txn = writer.transact_mut();
    auto t = crdt::get_or_insert_text(*txn, "t");
    ASSERT_TRUE(t.remove_range(*txn, 2, 2));
    ASSERT_TRUE(t.remove_range(*txn, 5, 1));
  }
  send();
  auto r = reader.transact();
  ASSERT_EQ(r->store().clients.at(1).size(), 1u);  // one item, deleted inside
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> pieces;
  walk_story(crdt::SharedText(r->store().get_root("t")), [&](const StoryPiece& p) {
    pieces.emplace_back(p.offset, p.units, std::string(p.text));
    return true;
  });
  using Piece = std::tuple<std::uint32_t, std::uint32_t, std::string>;
  EXPECT_EQ(pieces, (std::vector<Piece>{{0, 2, "ab"}, {2, 3, "efg"}, {5, 2, "ij"}}));
}

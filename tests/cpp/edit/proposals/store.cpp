// The proposal operations on a small deck: ids, refusals that store nothing,
// the described changes, acceptance after the stale check as one undo step,
// and previews answered from the cache until the deck changes.
#include "edit/proposals/store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/shape_edits.hpp"
#include "edit/text_edits.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::proposals;
namespace model = velmora::pptx::model;

namespace {

using deck_test::kSlide;
const std::string kHello = kSlide + ":shape:0";
const std::string kOther = kSlide + ":shape:1";
const std::string kHelloStory = "story:" + kHello + ":0";

model::ShapeNode text_box(std::uint32_t id, std::vector<std::pair<std::string, bool>> runs) {
  model::ShapeNode node = deck_test::text_shape(id, "");
  auto& shape = std::get<model::Shape>(node.as_variant());
  shape.geometry = "rect";
  shape.common.transform = {100, 200, 300, 400};
  auto& paragraph = shape.text->paragraphs[0];
  paragraph.runs.clear();
  for (auto& [text, bold] : runs) {
    model::TextRun run;
    run.text = std::move(text);
    if (bold) run.properties.bold = true;
    paragraph.runs.push_back(std::move(run));
  }
  return node;
}

// Slide "slide:0:256" with the notes "Remember": shape 0 reads "Hello world"
// ("Hello" bold) in one paragraph and "Bye" in a second; shape 1 reads
// "other".
model::PptxPackage fixture() {
  model::ShapeNode hello = text_box(2, {{"Hello", true}, {" world", false}});
  model::TextParagraph bye;
  bye.runs.push_back(model::TextRun{"Bye"});
  std::get<model::Shape>(hello.as_variant()).text->paragraphs.push_back(bye);
  model::PptxPackage package = deck_test::one_slide_package({hello, text_box(3, {{"other", false}})});
  package.slides[0].notes = "Remember";
  return package;
}

std::string quoted(const std::string& text) {
  std::string out;
  json::append_escaped_string(out, text);
  return out;
}

std::string move_by_one(const std::string& shape) {
  return R"({"type":"setShapeRect","slideId":")" + kSlide + R"(","shapeId":")" + shape +
         R"(","rect":{"x":101,"y":200,"width":300,"height":400}})";
}
std::string fill(const std::string& shape, const std::string& color) {
  return R"({"type":"setShapeFill","slideId":")" + kSlide + R"(","shapeId":")" + shape + R"(","color":")" + color +
         "\"}";
}
std::string replace(std::uint32_t start, std::uint32_t end, const std::string& text) {
  return R"({"type":"replaceText","storyId":")" + kHelloStory + R"(","start":)" + std::to_string(start) + R"(,"end":)" +
         std::to_string(end) + R"(,"text":)" + quoted(text) + "}";
}
std::string notes(const std::string& text) {
  return R"({"type":"setSlideNotes","slideId":")" + kSlide + R"(","text":)" + quoted(text) + "}";
}
std::string request(const std::vector<std::string>& edits, const std::string& agent = "agent") {
  std::string text = R"({"agentId":)" + quoted(agent) + R"(,"edits":[)";
  for (std::size_t i = 0; i < edits.size(); ++i) text += (i ? "," : "") + edits[i];
  return text + "]}";
}

json::Value parsed(const std::string& text) {
  auto content = json::parse_content(text);
  if (!content) throw std::runtime_error(content.error().display());
  return json::value_from_content(*content);
}

struct Deck {
  SessionPtr session = *open_deck_session(fixture(), std::string(64, 'a'), 1);
  ProposalStore store;

  DeckSnapshot snapshot() { return *read_deck_snapshot(session->document, *session->package); }
  std::string version() { return version_token(*session); }
  // The stored proposal, or the failure's message.
  std::string propose(const std::string& text) {
    auto answer = propose_json(*session, store, text);
    if (answer) return *answer;
    if (auto* e = std::get_if<json::Error>(&answer.error())) return "<" + e->display() + ">";
    return "<" + std::get<ProposalError>(answer.error()).display() + ">";
  }
  std::string id(const std::string& text) {
    const std::string answer = propose(text);
    if (answer.starts_with("<")) return answer;
    return parsed(answer).find("id")->as_string();
  }
  std::string accept(const std::string& id, bool force = false) {
    auto r = accept_proposal(*session, store, id, force);
    return r ? (*r ? "true" : "false") : "<" + r.error().display() + ">";
  }
  std::string preview(const std::string& id) {
    auto r = preview_proposal_json(*session, store, id);
    return r ? *r : "<" + r.error().display() + ">";
  }
  std::vector<std::string> pending() {
    std::vector<std::string> ids;
    for (const Proposal& p : store.pending) ids.push_back(p.id);
    return ids;
  }
};

}  // namespace

TEST(Proposals, IdsCountEveryStoredProposalAndAreNotReused) {
  Deck d;
  EXPECT_EQ(d.id(request({notes("a")})), "p1");
  EXPECT_EQ(d.id(request({notes("b")})), "p2");
  EXPECT_TRUE(reject_proposal(d.store, "p1"));
  EXPECT_FALSE(reject_proposal(d.store, "p1"));
  EXPECT_EQ(d.id(request({notes("c")})), "p3");
  EXPECT_EQ(d.pending(), (std::vector<std::string>{"p2", "p3"}));
  EXPECT_FALSE(reject_proposal(d.store, "p9"));
  EXPECT_EQ(d.accept("p9"), "<no proposal p9>");
  EXPECT_EQ(d.preview("p9"), "<no proposal p9>");
}

TEST(Proposals, RefusedRequestsStoreNothing) {
  Deck d;
  std::vector<std::string> many(257, notes("x"));
  const std::string rule = "<invalid proposal: an agent and 1 to 256 edits are required>";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {request({notes("x")}, " \t\n\u3000\u2028"), rule},
      {request({}), rule},
      {request(many), rule},
      {"{" + std::string(16777216, ' ') + "}", "<invalid proposal: a request holds at most 16777216 bytes of JSON>"},
      {request({replace(0, 13, "x")}), "<text range 0..13 crosses a paragraph boundary>"},
      {request({replace(0, 99, "x")}), "<index 99 is outside length 16>"},
      {request({fill(kSlide + ":shape:7", "FF0000")}), "<shape \"slide:0:256:shape:7\" was not found>"},
      {request({fill(kHello, "red")}), "<invalid shape geometry: color red must be a six-digit hex value>"},
      {R"({"agentId":"a","edits":[)", "<EOF while parsing a list at line 1 column 24>"},
  };
  const std::string version = d.version();
  const DeckSnapshot before = d.snapshot();
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(d.propose(text), message) << text.substr(0, 80);
    EXPECT_TRUE(d.store.pending.empty());
    EXPECT_EQ(d.store.counter, 0u);
  }
  EXPECT_EQ(d.version(), version);
  EXPECT_EQ(d.snapshot(), before);
  std::vector<std::string> most(256, notes("x"));
  EXPECT_EQ(d.id(request(most, " a ")), "p1");
}

TEST(Proposals, AtMost64ArePending) {
  Deck d;
  for (int i = 0; i < 64; ++i) ASSERT_EQ(d.id(request({notes(std::to_string(i))})), "p" + std::to_string(i + 1));
  EXPECT_EQ(d.propose(request({notes("x")})), "<invalid proposal: 64 proposals are already pending>");
  EXPECT_EQ(d.store.counter, 64u);
  EXPECT_TRUE(reject_proposal(d.store, "p64"));
  EXPECT_EQ(d.id(request({notes("x")})), "p65");
}

TEST(Proposals, OneChangePerTargetInTargetOrder) {
  Deck d;
  const json::Value proposal =
      parsed(d.propose(request({fill(kOther, "00FF00"), replace(0, 5, "Howdy"), notes("Remember"), move_by_one(kHello),
                                fill(kOther, "0000FF")})));
  const auto& changes = proposal.find("changes")->as_array();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].find("shapeId")->is_null());
  EXPECT_TRUE(changes[0].find("before")->is_null());
  EXPECT_EQ(changes[0].find("oldText")->as_string(), "Remember");
  EXPECT_EQ(changes[0].find("newText")->as_string(), "Remember");
  EXPECT_EQ(changes[1].find("shapeId")->as_string(), kHello);
  EXPECT_EQ(changes[1].find("oldText")->as_string(), "Hello world\nBye");
  EXPECT_EQ(changes[1].find("newText")->as_string(), "Howdy world\nBye");
  EXPECT_EQ(changes[1].find("before")->find("x")->to_json(), "100");
  EXPECT_EQ(changes[1].find("after")->find("x")->to_json(), "101");
  EXPECT_EQ(changes[2].find("shapeId")->as_string(), kOther);
  EXPECT_EQ(changes[2].find("after")->find("resolvedFillColor")->as_string(), "#0000FF");
  EXPECT_TRUE(proposal.find("staleTargets")->as_array().empty());
  EXPECT_EQ(proposal.find("edits")->as_array().size(), 5u);
}

TEST(Proposals, ReplacingWithoutAStyleKeepsTheStyleAtTheStart) {
  Deck d;
  const std::string italic = R"({"type":"replaceText","storyId":")" + kHelloStory +
                             R"(","start":6,"end":11,"text":"there","style":{"italic":true}})";
  ASSERT_EQ(d.id(request({replace(0, 5, "Howdy"), italic})), "p1");
  ASSERT_EQ(d.accept("p1"), "true");
  const DeckSnapshot accepted = d.snapshot();
  const auto& runs = accepted.slides[0].shapes[0].textStories[0].paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Howdy");
  EXPECT_EQ(runs[0].style.bold, true);
  EXPECT_EQ(runs[2].text, "there");
  EXPECT_EQ(runs[2].style.italic, true);
  EXPECT_FALSE(runs[2].style.bold.has_value());
}

TEST(Proposals, EachReplacementTakesTheStyleInForceWhenItIsApplied) {
  const std::string italic =
      R"({"type":"formatText","storyId":")" + kHelloStory + R"(","start":0,"end":2,"patch":{"italic":true}})";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{replace(6, 11, "there"), replace(0, 5, "Howdy")}, "Howdy|b, there|"},
      {{replace(0, 5, "Howdy"), replace(6, 11, "there")}, "Howdy|b, there|"},
      {{replace(6, 11, "there"), italic, replace(0, 1, "J")}, "Je|bi,llo|b, there|"},
      {{replace(6, 11, "there"), replace(1, 5, ""), replace(0, 1, "J")}, "J|b, there|"},
  };
  for (const auto& [edits, runs] : cases) {
    Deck d;
    ASSERT_EQ(d.id(request(edits)), "p1");
    ASSERT_EQ(d.accept("p1"), "true");
    std::string shown;
    const DeckSnapshot accepted = d.snapshot();
    for (const RunSnapshot& run : accepted.slides[0].shapes[0].textStories[0].paragraphs[0].runs) {
      shown += (shown.empty() ? "" : ",") + run.text + "|" + (run.style.bold == true ? "b" : "") +
               (run.style.italic == true ? "i" : "");
    }
    EXPECT_EQ(shown, runs) << edits.size();
  }
}

TEST(Proposals, AcceptingWhatChangesNothingIsFalse) {
  Deck d;
  const std::string version = d.version();
  ASSERT_EQ(d.id(request({notes("Remember")})), "p1");
  EXPECT_EQ(d.accept("p1"), "false");
  EXPECT_TRUE(d.store.pending.empty());
  EXPECT_EQ(d.version(), version);
}

TEST(Proposals, ChangedTargetsAreStale) {
  const auto move_live = [](Deck& d, const std::string& shape) {
    ASSERT_TRUE(edit_set_shape_rect(*d.session, EditOrigin::local, kSlide, shape, Rect{101, 200, 300, 400}));
  };
  const std::vector<std::pair<const char*, std::function<void(Deck&)>>> changes = {
      {"moved by 1 EMU", [&](Deck& d) { move_live(d, kHello); }},
      {"filled",
       [](Deck& d) { ASSERT_TRUE(edit_set_shape_fill(*d.session, EditOrigin::remote, kSlide, kHello, "123456")); }},
      {"text edited",
       [](Deck& d) { ASSERT_TRUE(edit_insert_text(*d.session, EditOrigin::agent, kHelloStory, 15, "!", {})); }},
  };
  for (const auto& [what, change] : changes) {
    Deck d;
    ASSERT_EQ(d.id(request({fill(kHello, "FF0000"), notes("n")})), "p1");
    change(d);
    EXPECT_EQ(d.accept("p1"), "<stale proposal targets: [\"" + kHello + "\"]>") << what;
    EXPECT_EQ(d.pending(), std::vector<std::string>{"p1"}) << what;
    const json::Value listed = parsed(*proposals_json(*d.session, d.store));
    EXPECT_EQ(listed.as_array()[0].find("staleTargets")->to_json(), "[\"" + kHello + "\"]") << what;
    EXPECT_TRUE(d.store.pending[0].staleTargets.empty());
  }
  Deck d;
  ASSERT_EQ(d.id(request({fill(kHello, "FF0000")})), "p1");
  move_live(d, kOther);
  EXPECT_EQ(d.accept("p1"), "true");
}

TEST(Proposals, ForcedAcceptanceIsOneUndoStep) {
  Deck d;
  ASSERT_EQ(d.id(request({fill(kHello, "FF0000"), replace(6, 11, "there"), notes("new notes")})), "p1");
  ASSERT_TRUE(edit_set_shape_rect(*d.session, EditOrigin::local, kSlide, kHello, Rect{101, 200, 300, 400}));
  undo_barrier(*d.session);
  const DeckSnapshot moved = d.snapshot();
  EXPECT_EQ(d.accept("p1", true), "true");
  EXPECT_TRUE(d.store.pending.empty());
  const DeckSnapshot accepted = d.snapshot();
  const ShapeSnapshot& hello = accepted.slides[0].shapes[0];
  EXPECT_EQ(hello.x, 101);
  EXPECT_EQ(hello.resolvedFillColor, "#FF0000");
  EXPECT_EQ(hello.textStories[0].paragraphs[0].runs[1].text, " there");
  EXPECT_EQ(accepted.slides[0].notes, "new notes");
  ASSERT_EQ(undo_step(*d.session), true);
  EXPECT_EQ(d.snapshot(), moved);
}

TEST(Proposals, DeletedTargetsAreStaleAndFailWhenForced) {
  Deck d;
  ASSERT_EQ(d.id(request({fill(kOther, "FF0000")})), "p1");
  ASSERT_TRUE(remove_shape(*d.session, EditOrigin::local, kSlide, kOther));
  const std::string version = d.version();
  EXPECT_EQ(d.accept("p1"), "<stale proposal targets: [\"" + kOther + "\"]>");
  EXPECT_EQ(d.accept("p1", true), "<shape \"" + kOther + "\" was not found>");
  EXPECT_EQ(d.preview("p1"), "<shape \"" + kOther + "\" was not found>");
  EXPECT_EQ(d.pending(), std::vector<std::string>{"p1"});
  EXPECT_EQ(d.version(), version);
}

TEST(Proposals, PreviewsFollowTheDeck) {
  Deck d;
  const std::string proposed = d.propose(request({fill(kHello, "FF0000")}));
  const std::string first = d.preview("p1");
  EXPECT_EQ(d.preview("p1"), first);
  const json::Value answer = parsed(first);
  EXPECT_EQ(answer.find("proposal")->to_json(), parsed(proposed).to_json());
  const json::Value* snapshot = answer.find("snapshot");
  EXPECT_EQ(snapshot->find("widthEmu")->to_json(), "9144000");
  EXPECT_EQ(snapshot->find("commentFlavor"), nullptr);
  EXPECT_EQ(snapshot->find("comments"), nullptr);
  const auto& shapes = snapshot->find("slides")->as_array()[0].find("shapes")->as_array();
  EXPECT_EQ(shapes[0].find("resolvedFillColor")->as_string(), "#FF0000");

  ASSERT_TRUE(edit_set_shape_rect(*d.session, EditOrigin::local, kSlide, kHello, Rect{7, 200, 300, 400}));
  const json::Value after = parsed(d.preview("p1"));
  EXPECT_EQ(after.find("proposal")->find("staleTargets")->to_json(), "[\"" + kHello + "\"]");
  const json::Value& moved = after.find("snapshot")->find("slides")->as_array()[0].find("shapes")->as_array()[0];
  EXPECT_EQ(moved.find("x")->to_json(), "7");
  EXPECT_EQ(moved.find("resolvedFillColor")->as_string(), "#FF0000");
  const auto& change = after.find("proposal")->find("changes")->as_array()[0];
  EXPECT_EQ(change.find("before")->find("x")->to_json(), "7");
  EXPECT_EQ(d.store.pending[0].changes[0].before->x, 100);
}

TEST(Proposals, ForksShowTheDeckAsTheProposalLeavesIt) {
  Deck d;
  ASSERT_EQ(d.id(request({move_by_one(kOther)})), "p1");
  const std::string version = d.version();
  auto fork = fork_proposal(*d.session, d.store, "p1");
  ASSERT_TRUE(fork.has_value());
  EXPECT_EQ(fork->snapshot.slides[0]->shapes[1].x, 101);
  auto slide = read_deck_for_render(*fork->scratch, 0);
  ASSERT_TRUE(slide.has_value());
  EXPECT_EQ(slide->slide.shapes[1].x, 101);
  EXPECT_EQ(d.snapshot().slides[0].shapes[1].x, 100);
  EXPECT_EQ(d.version(), version);
  EXPECT_EQ(fork_proposal(*d.session, d.store, "p2").error().display(), "no proposal p2");
}

TEST(Proposals, PreviewsDroppedFromTheCacheAreComputedAgain) {
  Deck d;
  const std::string first = d.propose(request({fill(kOther, "00FF00")}));
  for (std::size_t i = 0; i < kMaxCachedPreviews; ++i) ASSERT_FALSE(d.propose(request({notes("x")})).starts_with("<"));
  ASSERT_EQ(d.store.cache.size(), kMaxCachedPreviews);
  ASSERT_NE(d.store.cache.front().id, "p1");
  const std::string preview = d.preview("p1");
  EXPECT_EQ(parsed(preview).find("proposal")->to_json(), parsed(first).to_json());
  EXPECT_EQ(d.preview("p1"), preview);
  EXPECT_EQ(d.store.cache.back().id, "p1");
}

// Accepting right after proposing commits the scratch deck the proposal was
// tried on; with the previews dropped the edits are tried again. Both leave
// the same document, byte for byte, whether the edits mint ids or not, and
// whether another proposal was tried in between.
TEST(Proposals, AcceptingRightAfterProposingLeavesTheDocumentOfATryAgain) {
  const auto state = [](Deck& deck) {
    auto txn = deck.session->document.transact();
    return crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{});
  };
  struct Case {
    std::vector<std::string> edits;
    bool later_proposal;
    std::string accepted;
  };
  const Case cases[] = {
      {{replace(0, 5, "Howdy"), move_by_one(kHello)}, false, "true"},
      {{replace(6, 11, "a\nb\nc")}, false, "true"},
      {{fill(kOther, "00FF00"), notes("Later")}, true, "true"},
      {{notes("Remember")}, false, "false"},
  };
  for (const Case& c : cases) {
    Deck kept, again;
    for (Deck* deck : {&kept, &again}) {
      ASSERT_EQ(deck->id(request(c.edits)), "p1");
      if (c.later_proposal) {
        ASSERT_EQ(deck->id(request({move_by_one(kOther)})), "p2");
      }
    }
    again.store.cache.clear();
    EXPECT_EQ(kept.accept("p1"), c.accepted);
    EXPECT_EQ(again.accept("p1"), c.accepted);
    EXPECT_EQ(state(kept), state(again)) << c.edits[0];
    EXPECT_EQ(kept.snapshot(), again.snapshot()) << c.edits[0];
    EXPECT_EQ(*undo_step(*kept.session), c.accepted == "true");
    EXPECT_EQ(*undo_step(*again.session), c.accepted == "true");
    EXPECT_EQ(kept.snapshot(), again.snapshot()) << c.edits[0];
  }
}

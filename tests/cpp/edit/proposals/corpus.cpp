// One proposal over every sample deck: moving the first shape that carries
// its own box by one EMU previews as a change of "x" alone, accepts, and one
// undo gives back the deck's read answer (all but its version).
#include <gtest/gtest.h>

#include <string>

#include "../deck_fixture.hpp"
#include "edit/digest.hpp"
#include "edit/proposals/store.hpp"
#include "edit/reader.hpp"
#include "edit/requests/read_find.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::proposals;

namespace {

json::Value parsed_answer(const std::string& text) {
  auto content = json::parse_content(text);
  EXPECT_TRUE(content);
  return content ? json::value_from_content(*content) : json::Value();
}

json::Value without_x(json::Value shape) {
  shape.set("x", nullptr);
  return shape;
}

}  // namespace

TEST(CorpusProposals, MovingAShapeByOneEmuAcceptsAndUndoes) {
  std::size_t decks_moved = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    auto opened = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
    ASSERT_TRUE(opened);
    DeckSession& session = **opened;
    const auto deck = read_deck_snapshot(session.document, *session.package);
    ASSERT_TRUE(deck);

    std::string edit;
    std::int64_t x = 0;
    for (const SlideSnapshot& slide : deck->slides) {
      for (const ShapeSnapshot& shape : slide.shapes) {
        if (shape.kind != ShapeKind::shape || shape.inherited) continue;
        x = shape.x;
        edit = R"({"type":"setShapeRect","slideId":)" + json::Value(slide.id).to_json() + R"(,"shapeId":)" +
               json::Value(shape.id).to_json() + R"(,"rect":{"x":)" + std::to_string(shape.x + 1) + R"(,"y":)" +
               std::to_string(shape.y) + R"(,"width":)" + std::to_string(shape.width) + R"(,"height":)" +
               std::to_string(shape.height) + "}}";
        break;
      }
      if (!edit.empty()) break;
    }
    if (edit.empty()) continue;
    ++decks_moved;

    const json::Value before = deck_test::read_without_version(session);
    ProposalStore store;
    auto proposed = propose_json(session, store, R"({"agentId":"corpus","edits":[)" + edit + "]}");
    ASSERT_TRUE(proposed);
    auto preview = preview_proposal_json(session, store, "p1");
    ASSERT_TRUE(preview) << preview.error().display();
    const json::Value answer = parsed_answer(*preview);
    const auto& changes = answer.find("proposal")->find("changes")->as_array();
    ASSERT_EQ(changes.size(), 1u);
    const json::Value& old_shape = *changes[0].find("before");
    const json::Value& new_shape = *changes[0].find("after");
    EXPECT_EQ(old_shape.find("x")->to_json(), std::to_string(x));
    EXPECT_EQ(new_shape.find("x")->to_json(), std::to_string(x + 1));
    EXPECT_EQ(without_x(old_shape).to_json(), without_x(new_shape).to_json());

    auto accepted = accept_proposal(session, store, "p1", false);
    ASSERT_TRUE(accepted) << accepted.error().display();
    EXPECT_TRUE(*accepted);
    EXPECT_NE(deck_test::read_without_version(session).to_json(), before.to_json());
    ASSERT_EQ(undo_step(session), true);
    EXPECT_EQ(deck_test::read_without_version(session).to_json(), before.to_json());
  }
  EXPECT_GT(decks_moved, 0u);
}

// Proposal JSON: each edit kind reads and writes back in its fixed compact
// form, optional members written as null, the patch without the members it
// lacks, adjustments in name order; refusals carry the reader's messages.
#include "edit/proposals/proposal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::edit::proposals;

namespace {

std::string proposal_request_with(const std::string& edit) { return R"({"agentId":"a","edits":[)" + edit + "]}"; }

// The request's edits written back as a stored proposal writes them.
std::string written_edits(const std::string& text) {
  auto read = parse_proposal_request(text);
  if (!read) return "<" + read.error().display() + ">";
  std::string out;
  json::write_json(out, read->edits);
  return out;
}

std::string read_error(const std::string& text) {
  auto read = parse_proposal_request(text);
  return read ? "<read>" : read.error().display();
}

}  // namespace

TEST(ProposalJson, EditsAreWrittenInTheirFixedForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"storyId":"s","start":0,"end":2,"text":"x","type":"replaceText"})",
       R"({"type":"replaceText","storyId":"s","start":0,"end":2,"text":"x","style":null})"},
      {R"({"type":"replaceText","storyId":"s","start":0,"end":2,"text":"x","style":null})",
       R"({"type":"replaceText","storyId":"s","start":0,"end":2,"text":"x","style":null})"},
      {R"({"type":"replaceText","storyId":"s","start":0,"end":0,"text":"","style":{"bold":true,"caps":"all","x":1}})",
       R"({"type":"replaceText","storyId":"s","start":0,"end":0,"text":"","style":{"bold":true,"italic":null,)"
       R"("fontSizePt":null,"color":null,"fontFamily":null,"underline":null,"caps":"all"}})"},
      {R"({"type":"formatText","storyId":"s","start":1,"end":4294967295,"patch":{"bold":true}})",
       R"({"type":"formatText","storyId":"s","start":1,"end":4294967295,"patch":{"bold":true,"italic":null,)"
       R"("fontSizePt":null,"color":null,"fontFamily":null,"underline":null}})"},
      {R"({"type":"formatText","storyId":"s","start":1,"end":2,"patch":{"spacingPt":1.5,"fontSizePt":12,"q":[]}})",
       R"({"type":"formatText","storyId":"s","start":1,"end":2,"patch":{"bold":null,"italic":null,)"
       R"("fontSizePt":12.0,"color":null,"fontFamily":null,"underline":null,"spacingPt":1.5}})"},
      {R"({"type":"setParagraphAlignment","storyId":"s","start":0,"end":1})",
       R"({"type":"setParagraphAlignment","storyId":"s","start":0,"end":1,"alignment":null})"},
      {R"({"type":"setShapeRect","slideId":"a","shapeId":"b","rect":{"height":4,"width":3,"y":-2,"x":1}})",
       R"({"type":"setShapeRect","slideId":"a","shapeId":"b","rect":{"x":1,"y":-2,"width":3,"height":4}})"},
      {R"({"type":"setShapeFill","slideId":"a","shapeId":"b","color":"#ff0000"})",
       R"({"type":"setShapeFill","slideId":"a","shapeId":"b","color":"#ff0000"})"},
      {R"({"type":"setShapeFill","slideId":"a","shapeId":"b"})",
       R"({"type":"setShapeFill","slideId":"a","shapeId":"b","color":null})"},
      {R"({"type":"setShapeStroke","slideId":"a","shapeId":"b","stroke":{"widthPt":2}})",
       R"({"type":"setShapeStroke","slideId":"a","shapeId":"b","stroke":{"color":null,"widthPt":2.0}})"},
      {R"({"type":"setShapeAdjust","slideId":"a","shapeId":"b","adjustments":{"b":1,"a":2,"adj":0.25}})",
       R"({"type":"setShapeAdjust","slideId":"a","shapeId":"b","adjustments":{"a":2,"adj":0.25,"b":1}})"},
      {R"({"type":"setShapeAdjust","slideId":"a","shapeId":"b","adjustments":{"adj":1,"adj":0.5}})",
       R"({"type":"setShapeAdjust","slideId":"a","shapeId":"b","adjustments":{"adj":0.5}})"},
      {R"({"type":"setSlideNotes","slideId":"a","text":"line\n\"two\""})",
       R"({"type":"setSlideNotes","slideId":"a","text":"line\n\"two\""})"},
  };
  for (const auto& [edit, written] : cases)
    EXPECT_EQ(written_edits(proposal_request_with(edit)), "[" + written + "]") << edit;
}

TEST(ProposalJson, RefusalsCarryTheReadersMessage) {
  const std::string setNotes = R"("type":"setSlideNotes","slideId":"s","text":"x")";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {proposal_request_with(R"({"type":"formatText","storyId":"s","start":-1,"end":0,"patch":{}})"),
       "invalid value: integer `-1`, expected u32 at line 1 column 89"},
      {proposal_request_with(R"({"type":"formatText","storyId":"s","start":4294967296,"end":0,"patch":{}})"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 97"},
      {proposal_request_with("{" + setNotes + R"(,"shapeId":"y"})"),
       "unknown field `shapeId`, expected `slideId` or `text` at line 1 column 87"},
      {proposal_request_with(R"({"type":"moveShape"})"),
       "unknown variant `moveShape`, expected one of `replaceText`, `formatText`, `setParagraphAlignment`, "
       "`setShapeRect`, `setShapeFill`, `setShapeStroke`, `setShapeAdjust`, `setSlideNotes` at line 1 column 43"},
      {proposal_request_with(R"({"slideId":"s","text":"x"})"), "missing field `type` at line 1 column 50"},
      {R"({"agentId":"a","edits":[],"extra":1})",
       "unknown field `extra`, expected one of `agentId`, `note`, `edits` at line 1 column 34"},
      {R"({"agentId":"a","agentId":"b","edits":[]})", "duplicate field `agentId` at line 1 column 25"},
      {R"({"note":null,"edits":[]})", "missing field `agentId` at line 1 column 24"},
      {R"({"agentId":"a"})", "missing field `edits` at line 1 column 15"},
      {R"({"agentId":"a","edits":[]} x)", "trailing characters at line 1 column 28"},
      {R"({"agentId":"a","edits":[{"slideId":)" + std::string(200, '[') + std::string(200, ']') +
           R"(,"type":"setSlideNotes"}]})",
       "recursion limit exceeded at line 1 column 160"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

TEST(ProposalJson, RequestsReadAsObjectsOrArrays) {
  auto object = parse_proposal_request(" \n{\"edits\":[],\"note\":null,\"agentId\":\"a\"}\t");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->agentId, "a");
  EXPECT_FALSE(object->note.has_value());
  auto array = parse_proposal_request(R"(["b","hello",[{"type":"setSlideNotes","slideId":"s","text":"x"}]])");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->note, "hello");
  ASSERT_EQ(array->edits.size(), 1u);
  EXPECT_EQ(std::get<SetSlideNotesEdit>(array->edits[0]).text, "x");
}

TEST(ProposalJson, StoredProposalsWriteEveryMemberInOrder) {
  edit::ShapeSnapshot shape;
  shape.id = "slide:1:shape:0";
  shape.geometry = "rect";
  Proposal proposal{"p1", "agent", std::nullopt, {SetSlideNotesEdit{"slide:1", "n"}}, {}, {"slide:1"}};
  proposal.changes.push_back(ProposalChange{"slide:1", std::nullopt, std::nullopt, std::nullopt, "", "n"});
  proposal.changes.push_back(ProposalChange{"slide:1", shape.id, shape, shape, "a", "a"});
  std::string shape_json;
  json::write_json(shape_json, shape);
  std::string out;
  write_proposal_json(out, proposal);
  EXPECT_EQ(out, R"({"id":"p1","agentId":"agent","note":null,)"
                 R"("edits":[{"type":"setSlideNotes","slideId":"slide:1","text":"n"}],"changes":[)"
                 R"({"slideId":"slide:1","shapeId":null,"before":null,"after":null,"oldText":"","newText":"n"},)"
                 R"({"slideId":"slide:1","shapeId":"slide:1:shape:0","before":)" +
                     shape_json + R"(,"after":)" + shape_json +
                     R"(,"oldText":"a","newText":"a"}],"staleTargets":["slide:1"]})");
}

// Planning edit batches on the fixture deck: the request's limits and their
// order, the first failing step, overlaps, the text steps' checks, the shape
// steps' rules, and the receipts' shifted ranges.
#include "edit/requests/plan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "edit/text_edits.hpp"
#include "fixture_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::requests;

namespace {

const std::string kPlanSlide = "slide:0:256";
const std::string kDated = kPlanSlide + ":shape:0";
const std::string kGroup = kPlanSlide + ":shape:1";
const std::string kChild = kPlanSlide + ":shape:1.0";

std::string range(const std::string& shape, std::uint32_t start, std::uint32_t end) {
  return R"({"kind":"range","slideId":")" + kPlanSlide + R"(","shapeId":")" + shape + R"(","storyId":"story:)" + shape +
         R"(:0","start":)" + std::to_string(start) + R"(,"end":)" + std::to_string(end) + "}";
}
std::string insert(const std::string& target, const std::string& text, const std::string& at = "start") {
  return R"({"op":"insertText","target":)" + target + R"(,"at":")" + at + R"(","text":")" + text + R"("})";
}
std::string op(const std::string& name, const std::string& target, const std::string& rest = "") {
  return R"({"op":")" + name + R"(","target":)" + target + (rest.empty() ? "" : "," + rest) + "}";
}
std::string shape_target(const std::string& shape) {
  return R"({"slideId":")" + kPlanSlide + R"(","shapeId":")" + shape + R"("})";
}

struct Planner {
  SessionPtr session;

  explicit Planner(pptx::model::PptxPackage package = request_test::fixture_package())
      : session(request_test::open_fixture(std::move(package))) {}

  std::expected<BatchPlan, PlanFailure> plan(const std::vector<std::string>& steps, std::string version = "") {
    std::string text =
        R"({"expectVersion":")" + (version.empty() ? version_token(*session) : version) + R"(","steps":[)";
    for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? "," : "") + steps[i];
    text += "]}";
    auto request = deserialize_edit_request(text);
    EXPECT_TRUE(request) << request.error().display() << "\n" << text.substr(0, 300);
    return plan_edit_batch(*session, *request);
  }
  // "ok", or the failure answer with the version replaced by "V".
  std::string outcome(const std::vector<std::string>& steps, std::string version = "") {
    auto planned = plan(steps, std::move(version));
    if (planned) return "ok";
    FailedBatch failed = std::get<FailedBatch>(planned.error());
    failed.version = "V";
    return failed_batch_answer(failed);
  }
};

std::string plan_failure(const std::string& code, const std::string& message, const std::string& extra = "") {
  return R"({"failure":{"code":")" + code + R"(","message":")" + message + "\"" + extra +
         R"(},"ok":false,"version":"V"})";
}

}  // namespace

TEST(BatchPlanning, RequestLimitsComeBeforeTheVersion) {
  Planner p;
  Planner long_story(deck_test::one_slide_package({deck_test::text_shape(2, std::string(200, 'a'))}));
  std::vector<std::string> steps129;
  for (std::uint32_t i = 0; i < 129; ++i) steps129.push_back(insert(range(kPlanSlide + ":shape:0", i, i), "b"));
  const std::vector<std::string> steps128(steps129.begin(), steps129.end() - 1);
  const std::string units_limit = std::string(1048576 - 2, 'a') + "\\uD83D\\uDE00";
  EXPECT_EQ(long_story.outcome(steps128), "ok");
  EXPECT_EQ(long_story.outcome(steps129, "stale"), plan_failure("limit-exceeded", "a batch holds at most 128 steps"));
  EXPECT_EQ(p.outcome({insert(range(kChild, 0, 0), units_limit)}, "stale"),
            plan_failure("stale-version", "the deck changed since the expected version was read"));
  EXPECT_EQ(p.outcome({insert(range(kChild, 0, 0), units_limit + "a")}, "stale"),
            plan_failure("limit-exceeded", "a batch inserts at most 1048576 UTF-16 units"));
  EXPECT_EQ(p.outcome({insert(range(kDated, 0, 0), std::string(9000000, 'a')),
                       insert(range(kChild, 0, 0), std::string(8000000, 'a'))},
                      "stale"),
            plan_failure("limit-exceeded", "a request holds at most 16777216 bytes of JSON"));
  EXPECT_EQ(p.outcome({insert(range(kChild, 0, 0), "x"), op("deleteText", range("nope", 0, 0))}, "stale"),
            plan_failure("stale-version", "the deck changed since the expected version was read"));
}

TEST(BatchPlanning, FirstFailingStepWinsOverLaterOverlaps) {
  Planner p;
  const std::string missing = R"(,"stepIndex":2,"target":{"end":0,"kind":"range","shapeId":"nope","slideId":")" +
                              kPlanSlide + R"(","start":0,"storyId":"story:nope:0"})";
  EXPECT_EQ(p.outcome({insert(range(kChild, 1, 1), "x"), insert(range(kChild, 3, 3), "y"),
                       op("deleteText", range("nope", 0, 0)), insert(range(kChild, 1, 1), "z")}),
            plan_failure("missing-target", R"(shape \"nope\" was not found)", missing));
}

TEST(BatchPlanning, StepsThatTouchTheSameThingConflict) {
  Planner p;
  const std::string conflict = "step 1 conflicts with step 0";
  struct Case {
    std::string first;
    std::string second;
    bool conflicts;
  };
  const std::string child = R"({"slideId":")" + kPlanSlide + R"(","shapeId":")" + kChild + "\"}";
  const Case cases[] = {
      {insert(range(kChild, 3, 3), "a"), insert(range(kChild, 3, 3), "b"), true},
      {insert(range(kChild, 3, 3), "a"), insert(range(kChild, 4, 4), "b"), false},
      {op("replaceText", range(kChild, 2, 5), R"("text":"x")"), insert(range(kChild, 5, 5), "b"), true},
      {op("formatText", range(kChild, 5, 9), R"("patch":{"bold":true})"), insert(range(kChild, 5, 5), "b"), true},
      {op("deleteText", range(kChild, 2, 5)), op("formatText", range(kChild, 5, 9), R"("patch":{"bold":true})"), false},
      {op("setParagraphAlignment", range(kDated, 0, 0), R"("alignment":"ctr")"), insert(range(kDated, 3, 3), "b"),
       true},
      {op("setParagraphAlignment", range(kDated, 0, 0), R"("alignment":"ctr")"), insert(range(kDated, 17, 17), "b"),
       false},
      {op("setShapeRect", shape_target(kDated), R"("rect":{"x":1,"y":2,"width":3,"height":4})"),
       op("setShapeFill", shape_target(kDated), R"("color":"FF0000")"), false},
      {op("setShapeFill", shape_target(kDated), R"("color":"FF0000")"),
       op("setShapeFill", shape_target(kDated), R"("color":"00FF00")"), true},
      {op("setSlideNotes", R"({"slideId":")" + kPlanSlide + "\"}", R"("text":"a")"),
       op("setSlideNotes", R"({"slideId":")" + kPlanSlide + "\"}", R"("text":"b")"), true},
  };
  for (const Case& c : cases) {
    const std::string outcome = p.outcome({c.first, c.second});
    if (c.conflicts) {
      EXPECT_NE(outcome.find("\"code\":\"overlapping-steps\",\"conflictingStepIndex\":0,\"message\":\"" + conflict),
                std::string::npos)
          << outcome;
    } else {
      EXPECT_EQ(outcome, "ok") << c.first << " / " << c.second;
    }
  }
}

TEST(BatchPlanning, TextStepsRefuseWhatCouldNotBeSavedFaithfully) {
  Planner p;
  struct Case {
    std::string step;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {insert(range(kDated, 8, 8), "x"), "unsupported", "text cannot be inserted inside a field"},
      {op("replaceText", range(kDated, 7, 7), R"("text":"x")"), "unsupported",
       "text cannot be inserted inside a field"},
      {op("deleteText", range(kDated, 9, 12)), "unsupported", "text steps cannot change a field's text"},
      {op("deleteText", range(kDated, 12, 16)), "unsupported", "a text range must stay within one paragraph"},
      {op("deleteText", range(kDated, 0, 4), R"("expect":{"text":"Data"})"), "content-mismatch",
       R"(the target reads \"Date\", not the expected \"Data\")"},
      {insert(range(kChild, 0, 0), "a\\u2028b"), "invalid-step",
       "inserted text may not contain paragraph or line breaks"},
      {insert(range(kChild, 0, 0), "a\\u000bb"), "invalid-step",
       "inserted text may not contain paragraph or line breaks"},
      {op("formatText", range(kDated, 0, 8), R"("patch":{"bold":true})"), "unsupported",
       "formatting part of a field would unbind it"},
      {op("formatText", range(kDated, 0, 8), R"("patch":{"fontSizePt":0.5})"), "invalid-step",
       "invalid text: font size 0.5pt is outside the 1-4000pt range"},
      {op("setParagraphAlignment", range(kDated, 0, 0), R"("alignment":"sideways")"), "invalid-step",
       R"(invalid text: unrecognized paragraph alignment \"sideways\")"},
      {op("setShapeRect", shape_target(kChild), R"("rect":{"x":1,"y":2,"width":3,"height":4})"), "unsupported",
       "geometry, fill and outline steps address shapes at the top of a slide"},
      {op("setShapeStroke", shape_target(kGroup), R"("stroke":{"color":"FF0000"})"), "unsupported",
       "only preset shapes support shape styling"},
      {op("setShapeStroke", shape_target(kGroup), R"("stroke":{"color":"FF0000"},"expect":{"outline":{"width":1}})"),
       "content-mismatch", "the shape's outline differs from the expected outline"},
      {op("setShapeRect", shape_target(kDated), R"("rect":{"x":1,"y":2,"width":0,"height":4})"), "invalid-step",
       "invalid shape geometry: shape width and height must be positive"},
      {op("setShapeRect", shape_target(kDated),
          R"("rect":{"x":1,"y":2,"width":3,"height":4},"expect":{"rect":{"x":0,"y":0,"width":1,"height":1}})"),
       "content-mismatch",
       "the shape's rectangle is ShapeRect { x: 0, y: 0, width: 100, height: 50 }, not the expected ShapeRect { x: "
       "0, y: 0, width: 1, height: 1 }"},
  };
  for (const Case& c : cases) {
    const std::string outcome = p.outcome({c.step});
    EXPECT_NE(outcome.find(R"("code":")" + c.code + R"(","message":")" + c.message + "\""), std::string::npos)
        << outcome;
    EXPECT_NE(outcome.find(R"("stepIndex":0)"), std::string::npos) << outcome;
  }
}

TEST(BatchPlanning, DecidesWhetherEachStepChangesSomething) {
  Planner p;
  auto plan = p.plan({
      insert(range(kChild, 2, 5), "", "end"),
      op("replaceText", range(kDated, 0, 4), R"("text":"Date")"),
      op("deleteText", range(kDated, 5, 5)),
      op("replaceText", range(kDated, 15, 15), R"("text":"!")"),
      op("setShapeFill", shape_target(kDated), R"("color":null)"),
      op("formatText", range(kChild, 6, 10), R"("patch":{"bold":null})"),
      insert(range(kPlanSlide + ":shape:2", 0, 2), "X", "end"),
  });
  ASSERT_TRUE(plan);
  std::vector<bool> changes;
  for (const PlannedStep& step : plan->steps) changes.push_back(step.changes());
  EXPECT_EQ(changes, (std::vector<bool>{false, false, false, true, true, false, true}));
  EXPECT_EQ(std::get<InsertTextEdit>(plan->steps[6].edit).start, 2u);
  EXPECT_EQ(plan->steps[0].ranges[0].start, 5u);
  EXPECT_EQ(plan->steps[1].receiptLength, 4u);
}

TEST(BatchPlanning, ReceiptsShiftByTheEditsBeforeThem) {
  Planner p;
  auto inserts = p.plan({insert(range(kChild, 2, 2), "a"), insert(range(kChild, 7, 7), "b")});
  ASSERT_TRUE(inserts);
  const BatchReceipts applied = build_step_receipts(*inserts, true, "v2");
  EXPECT_EQ(std::get<TextRange>(applied.receipts[0].target).start, 2u);
  EXPECT_EQ(std::get<TextRange>(applied.receipts[0].target).end, 3u);
  EXPECT_EQ(std::get<TextRange>(applied.receipts[1].target).start, 8u);
  EXPECT_EQ(std::get<TextRange>(applied.receipts[1].target).end, 9u);
  EXPECT_EQ(applied.changedStories, (std::vector<std::string>{"story:" + kChild + ":0"}));
  const BatchReceipts unapplied = build_step_receipts(*inserts, false, inserts->version);
  EXPECT_EQ(std::get<TextRange>(unapplied.receipts[1].target).start, 7u);
  EXPECT_TRUE(unapplied.changedSlides.empty());

  auto mixed = p.plan(
      {op("deleteText", range(kChild, 0, 4)), op("formatText", range(kChild, 6, 10), R"("patch":{"italic":true})")});
  ASSERT_TRUE(mixed);
  const BatchReceipts receipts = build_step_receipts(*mixed, true, "v2");
  const auto& format = std::get<TextRange>(receipts.receipts[1].target);
  EXPECT_EQ(format.start, 2u);
  EXPECT_EQ(format.end, 6u);
  EXPECT_EQ(apply_answer(receipts),
            R"({"applied":true,"baseVersion":")" + mixed->version +
                R"(","changedSlides":["slide:0:256"],)"
                R"("changedStories":["story:slide:0:256:shape:1.0:0"],"ok":true,"receipts":[)"
                R"({"changed":true,"stepIndex":0,"target":{"end":0,"kind":"range","shapeId":"slide:0:256:shape:1.0",)"
                R"("slideId":"slide:0:256","start":0,"storyId":"story:slide:0:256:shape:1.0:0"}},)"
                R"({"changed":true,"stepIndex":1,"target":{"end":6,"kind":"range","shapeId":"slide:0:256:shape:1.0",)"
                R"("slideId":"slide:0:256","start":2,"storyId":"story:slide:0:256:shape:1.0:0"}}],)"
                R"("source":"host","version":"v2"})");
}

TEST(BatchPlanning, TextStepsReadTheStylesAroundTheirOffsets) {
  // "ab" bold, "cd" 12 pt / an empty paragraph / "e" 20 pt, an astral
  // character bold.
  const auto styled = [](std::string text, std::optional<bool> bold, std::optional<double> size) {
    pptx::model::TextRun run;
    run.text = std::move(text);
    run.properties.bold = bold;
    run.properties.fontSizePt = size;
    return run;
  };
  pptx::model::ShapeNode node = deck_test::text_shape(2, "");
  auto& paragraphs = std::get<pptx::model::Shape>(node).text->paragraphs;
  paragraphs.assign(3, {});
  paragraphs[0].runs = {styled("ab", true, {}), styled("cd", {}, 12)};
  paragraphs[2].runs = {styled("e", {}, 20), styled("\U0001F600", true, {})};
  Planner p(deck_test::one_slide_package({node}));
  const std::string shape = kPlanSlide + ":shape:0";
  for (std::uint32_t offset = 0; offset <= 9; ++offset) {
    if (offset == 8) continue;  // inside the surrogate pair
    auto plan = p.plan({insert(range(shape, offset, offset), "x")});
    ASSERT_TRUE(plan) << offset;
    const auto& story = plan->snapshot.slides[0]->shapes[0].textStories[0].paragraphs;
    EXPECT_EQ(std::get<InsertTextEdit>(plan->steps[0].edit).style, style_at_story_offset(story, offset)) << offset;
  }
  const auto format_changes = [&](std::uint32_t start, std::uint32_t end) {
    auto plan = p.plan({op("formatText", range(shape, start, end), R"("patch":{"bold":true})")});
    EXPECT_TRUE(plan) << start;
    return plan && plan->steps[0].changes();
  };
  EXPECT_FALSE(format_changes(0, 2));
  EXPECT_TRUE(format_changes(1, 3));
  EXPECT_TRUE(format_changes(6, 7));
  EXPECT_FALSE(format_changes(7, 9));
}

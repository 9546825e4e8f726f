// Formatting text through the presentation: every member of the run style
// that a format call gives reaches the story, and the save writes it into the
// run's properties.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "opc/zip_reader.hpp"
#include "presentation/presentation.hpp"
#include "sample_decks.hpp"

namespace velmora::presentation {
namespace {

const std::string blank_deck = VELMORA_SHARED_DIR "/corpus/pptx/sld-blank.pptx";

SlideArgument first_slide() {
  SlideArgument argument;
  argument.kind = SlideArgument::Kind::integer;
  argument.index = 0;
  argument.shown = "0";
  return argument;
}

// The run properties the saved slide writes for the run holding `text`: the
// markup from the run's start to its text.
std::string saved_run_markup(const std::vector<std::uint8_t>& saved, const std::string& part, const std::string& text) {
  auto parts = opc::read_zip_parts(saved, [](std::string_view name, std::string& key) {
    key.assign(name);
    return true;
  });
  if (!parts) return "unreadable archive: " + parts.error();
  for (const opc::PackagePart& p : *parts) {
    if (p.name != part) continue;
    const std::string xml(p.data.begin(), p.data.end());
    const auto at = xml.find("<a:t>" + text + "</a:t>");
    if (at == std::string::npos) return "no run with the text";
    return xml.substr(xml.rfind("<a:r>", at), at - xml.rfind("<a:r>", at));
  }
  return "no part " + part;
}

TEST(PresentationFormatText, EveryGivenMemberReachesTheStoryAndTheSave) {
  struct Case {
    const char* member;
    std::function<void(TextStyle&)> give;
    std::string markup;  // what the saved run's properties hold
  };
  const Case cases[] = {
      {"bold", [](TextStyle& s) { s.bold = true; }, "b=\"1\""},
      {"italic", [](TextStyle& s) { s.italic = true; }, "i=\"1\""},
      {"fontSizePt", [](TextStyle& s) { s.fontSizePt = 20; }, "sz=\"2000\""},
      {"color", [](TextStyle& s) { s.color = "#12AB34"; }, "<a:srgbClr val=\"12AB34\"/>"},
      {"fontFamily", [](TextStyle& s) { s.fontFamily = "Georgia"; }, "<a:latin typeface=\"Georgia\""},
      {"underline", [](TextStyle& s) { s.underline = "dbl"; }, "u=\"dbl\""},
      {"spacingPt", [](TextStyle& s) { s.spacingPt = 2.5; }, "spc=\"250\""},
      {"baselinePct", [](TextStyle& s) { s.baselinePct = 30; }, "baseline=\"30000\""},
      {"caps", [](TextStyle& s) { s.caps = pptx::model::TextCaps::all; }, "cap=\"all\""},
  };
  const std::vector<std::uint8_t> bytes = test::read_file_bytes(blank_deck);
  // Each case in a function of its own, so that one failing member still
  // lets the others run.
  const auto check = [&bytes](const Case& c) {
    auto opened = Presentation::open_borrowed(bytes, ParseLimits{});
    ASSERT_TRUE(opened);
    Presentation& deck = **opened;
    const auto slide = deck.slide(first_slide());
    ASSERT_TRUE(slide);
    const auto box = deck.add_text_box(slide->slide.id, Rect{0, 0, 2000000, 500000}, "Hello world", std::nullopt, {});
    ASSERT_TRUE(box);
    const auto shape = deck.slide(first_slide());
    ASSERT_TRUE(shape);
    const std::string story_id = shape->slide.shapes.back().textStories.at(0).id;

    TextStyle given;
    c.give(given);
    ASSERT_TRUE(deck.format_text(story_id, 0, 5, given));

    // The formatted run carries exactly the given member; the rest of the
    // text keeps its plain style.
    const auto story = deck.story(story_id);
    ASSERT_TRUE(story);
    const auto& runs = story->paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0].text, "Hello");
    EXPECT_EQ(runs[0].style, given);
    EXPECT_EQ(runs[1].style, TextStyle{});

    const auto saved = deck.save();
    ASSERT_TRUE(saved);
    std::string part = slide->slide.sourcePartPath.value_or("");
    if (part.starts_with('/')) part.erase(0, 1);
    const std::string markup = saved_run_markup(*saved, part, "Hello");
    EXPECT_NE(markup.find(c.markup), std::string::npos) << markup;

    // The saved deck reads the member back.
    auto reopened = Presentation::open_borrowed(*saved, ParseLimits{});
    ASSERT_TRUE(reopened);
    const auto again = (*reopened)->slide(first_slide());
    ASSERT_TRUE(again);
    const auto& read = again->slide.shapes.back().textStories.at(0).paragraphs.at(0).runs.at(0);
    EXPECT_EQ(read.text, "Hello");
    EXPECT_EQ(read.style, given);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    check(c);
  }
}

}  // namespace
}  // namespace velmora::presentation

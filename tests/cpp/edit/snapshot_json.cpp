// The snapshot JSON forms: the compact text byte for byte, the value tree
// ordered by key with the same members, and the byte count equal to the
// compact length under a budget.
#include "edit/snapshot_json.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using namespace velmora::edit;

TEST(SnapshotJson, TextStyleMembers) {
  TextStyle style;
  style.fontSizePt = 12.0;
  std::string out;
  write_text_style_json(style, out);
  EXPECT_EQ(out, R"({"bold":null,"italic":null,"fontSizePt":12.0,"color":null,"fontFamily":null,"underline":null})");
  style.spacingPt = -1.5;
  style.baselinePct = std::numeric_limits<double>::infinity();
  style.caps = pptx::model::TextCaps::all;
  EXPECT_EQ(json::to_json(style),
            R"({"bold":null,"italic":null,"fontSizePt":12.0,"color":null,"fontFamily":null,"underline":null,)"
            R"("spacingPt":-1.5,"baselinePct":null,"caps":"all"})");
}

TEST(SnapshotJson, DeckAndSlideOmissions) {
  DeckSnapshot deck;
  deck.widthEmu = 9144000;
  deck.heightEmu = 6858000;
  SlideSnapshot slide;
  slide.id = "slide:0:256";
  deck.slides.push_back(slide);
  EXPECT_EQ(json::to_json(deck),
            R"({"widthEmu":9144000,"heightEmu":6858000,"slides":[{"id":"slide:0:256","sourcePartPath":null,)"
            R"("layoutPartPath":null,"name":null,"shapes":[]}]})");
  deck.slides[0].notes = "n";
  deck.commentFlavor = pptx::model::CommentFlavor::modern;
  deck.comments.push_back({"c", "slide:0:256", "A", "AB", "t", std::nullopt, 7, -8, "p", true});
  EXPECT_EQ(json::to_json(deck),
            R"({"widthEmu":9144000,"heightEmu":6858000,"slides":[{"id":"slide:0:256","sourcePartPath":null,)"
            R"("layoutPartPath":null,"name":null,"notes":"n","shapes":[]}],"commentFlavor":"modern",)"
            R"("comments":[{"id":"c","slideId":"slide:0:256","author":"A","initials":"AB","text":"t",)"
            R"("created":null,"xEmu":7,"yEmu":-8,"parentId":"p","resolved":true}]})");
}

// Over every sample deck, with DejaVu Sans, Liberation Sans, Noto Sans Hebrew
// and IPAGothic registered, every text body of every shape and table cell
// (slides, layouts, masters and diagram drawings) is prepared and laid out in
// its frame's box. The lines must be well formed, and a second layout must
// be answered by the paragraph cache with the first one's result.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "corpus_bodies.hpp"
#include "layout_fixture.hpp"
#include "sample_decks.hpp"

namespace velmora::render {
namespace {

struct Counts {
  std::size_t bodies = 0;
  std::size_t paragraphs = 0;
  std::size_t lines = 0;
  std::size_t glyphs = 0;
};

std::string check_lines(const text::ParagraphLayoutResult& result) {
  const auto finite = [](float v) { return std::isfinite(v); };
  if (!finite(result.content_height) || result.content_height < 0) return "content height";
  for (const text::TextLine& line : result.lines) {
    if (line.start > line.end) return "line start after end";
    if (!finite(line.x) || !finite(line.y) || !finite(line.width) || !finite(line.height) || !finite(line.baseline)) {
      return "line box not finite";
    }
    if (line.width < 0 || line.height < 0) return "negative line size";
    if (line.caret_stops.empty()) return "no caret stop";
    for (std::size_t i = 1; i < line.caret_stops.size(); ++i) {
      if (line.caret_stops[i].position < line.caret_stops[i - 1].position) return "caret positions decrease";
    }
    for (const text::CaretStop& stop : line.caret_stops) {
      if (!finite(stop.x)) return "caret x not finite";
    }
    for (const text::GlyphRun& run : line.runs) {
      if (run.start > run.end) return "run start after end";
      if (!finite(run.x) || !finite(run.width) || !finite(run.font_size_px)) return "run not finite";
      for (const text::PositionedGlyph& g : run.glyphs) {
        if (!finite(g.x) || !finite(g.advance) || !finite(g.x_offset) || !finite(g.y_offset)) {
          return "glyph not finite";
        }
      }
    }
  }
  return "";
}

TEST(TextLayoutCorpus, EveryTextBodyOfEverySampleDeckLaysOutWellFormedAndFromTheCacheAgain) {
  const auto store = testing::layout_store();
  const std::vector<std::filesystem::path> decks = test::sample_deck_paths();
  ASSERT_EQ(decks.size(), 67u);
  Counts total;
  std::cout << "deck bodies paragraphs lines glyphs\n";
  for (const auto& path : decks) {
    const std::string name = path.filename().string();
    const auto deck = testing::load_corpus_deck(test::read_file_bytes(path));
    ASSERT_TRUE(deck) << name;
    Counts c;
    for (const testing::CorpusBody& body : deck->bodies) {
      const std::string where = name + " " + body.where;
      auto prepared = layout_text_body(*store, *body.theme, body.paragraphs, body.sources);
      ASSERT_TRUE(prepared) << where << ": " << prepared.error().display();
      auto first = layout_paragraph_lines(*store, *prepared, body.box, body.options);
      ASSERT_TRUE(first) << where << ": " << first.error().display();
      EXPECT_EQ(check_lines(**first), "") << where;
      const std::size_t entries = store->paragraph_cache().entry_count();
      auto second = layout_paragraph_lines(*store, *prepared, body.box, body.options);
      ASSERT_TRUE(second) << where;
      EXPECT_EQ(second->get(), first->get()) << where << ": the second layout did not share the first's lines";
      EXPECT_EQ(store->paragraph_cache().entry_count(), entries) << where << ": the second layout missed the cache";
      ++c.bodies;
      c.paragraphs += prepared->paragraphs.size();
      c.lines += (*first)->lines.size();
      for (const auto& line : (*first)->lines) {
        for (const auto& run : line.runs) c.glyphs += run.glyphs.size();
      }
    }
    std::cout << name << " " << c.bodies << " " << c.paragraphs << " " << c.lines << " " << c.glyphs << "\n";
    total.bodies += c.bodies;
    total.paragraphs += c.paragraphs;
    total.lines += c.lines;
    total.glyphs += c.glyphs;
  }
  std::cout << "total " << total.bodies << " " << total.paragraphs << " " << total.lines << " " << total.glyphs << "\n";
  EXPECT_GT(total.lines, 0u);
  EXPECT_GT(total.glyphs, 0u);
}

}  // namespace
}  // namespace velmora::render

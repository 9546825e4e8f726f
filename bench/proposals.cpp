// Agent proposals against the same edits made directly. The largest sample
// deck gets one more shape on its first slide holding a story of 1,000
// paragraphs of 99 characters (the edit request benchmark's deck). 128 edits
// (64 one-character replacements spread over the story, last first as an
// agent writes replacements of differing lengths, then 32 moves and 32 fills
// of that shape) are proposed and accepted as one proposal, and made once as
// deck-session edits each, on fresh sessions; the fastest run of each is
// kept. The replacements carry no style, so they read their story for the
// style in force at their start; two variants show that read's share: the
// replacements in story order (each then reads the story again) and with an
// explicit style (none reads it). A preview answered from the cache is timed
// beside one computed afresh. Targets: propose plus accept at most 4x the
// direct edits; a cached preview at most 0.1x a fresh one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/cpp/edit/deck_fixture.hpp"
#include "../tests/cpp/sample_decks.hpp"
#include "edit/proposals/store.hpp"
#include "edit/reader.hpp"
#include "edit/shape_edits.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"

namespace {

using namespace velmora;
namespace model = velmora::pptx::model;

constexpr int kRuns = 5;
constexpr std::uint32_t kParagraphs = 1000;
constexpr std::uint32_t kParagraphUnits = 100;  // 99 characters and the mark
constexpr std::uint32_t kTextEdits = 64;
constexpr std::uint32_t kShapeEdits = 64;

double seconds_of(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

model::PptxPackage largest_deck_with_long_story() {
  std::filesystem::path largest;
  for (const auto& path : test::sample_deck_paths())
    if (largest.empty() || std::filesystem::file_size(path) > std::filesystem::file_size(largest)) largest = path;
  auto package = pptx::package::load_pptx_package(test::read_file_bytes(largest), pptx::ParseLimits{});
  require(package.has_value() && !package->slides.empty(), "the largest sample deck does not load");
  model::Shape shape = std::get<model::Shape>(deck_test::text_shape(9999, std::string(kParagraphUnits - 1, 'p')));
  shape.geometry = "rect";
  const model::TextParagraph paragraph = shape.text->paragraphs[0];
  shape.text->paragraphs.assign(kParagraphs, paragraph);
  package->slides[0].shapes.push_back(shape);
  return std::move(*package);
}

struct Target {
  edit::SessionPtr session;
  std::string slide_id, shape_id, story_id;
};

// A fresh session on the deck, and the ids of the long story's shape.
Target open_target(const model::PptxPackage& package) {
  auto opened = edit::open_deck_session(package, std::string(64, '0'), 1);
  require(opened.has_value(), "the deck does not open");
  auto deck = edit::read_deck_snapshot((*opened)->document, *(*opened)->package);
  require(deck.has_value(), "the deck does not read");
  const edit::SlideSnapshot& slide = deck->slides[0];
  const edit::ShapeSnapshot& shape = slide.shapes.back();
  require(shape.textStories.size() == 1, "the long story's shape is not last");
  return Target{std::move(*opened), slide.id, shape.id, shape.textStories[0].id};
}

std::uint32_t text_offset(std::uint32_t i) { return i * (kParagraphs / kTextEdits) * kParagraphUnits + 7; }
std::int64_t shape_x(std::uint32_t i) { return 1000 + i; }
std::string fill_color(std::uint32_t i) { return i % 2 ? "00FF00" : "0000FF"; }

enum class Replacements { last_first, in_story_order, styled };

std::string proposal_request(const Target& t, Replacements replacements) {
  std::string text = R"({"agentId":"bench","edits":[)";
  const bool styled = replacements == Replacements::styled;
  for (std::uint32_t n = 0; n < kTextEdits; ++n) {
    const std::uint32_t at = text_offset(replacements == Replacements::in_story_order ? n : kTextEdits - 1 - n);
    text += R"({"type":"replaceText","storyId":")" + t.story_id + R"(","start":)" + std::to_string(at) + R"(,"end":)" +
            std::to_string(at + 1) + R"(,"text":"x")" + (styled ? R"(,"style":{}},)" : "},");
  }
  for (std::uint32_t i = 0; i < kShapeEdits; ++i) {
    const std::string shape = R"("slideId":")" + t.slide_id + R"(","shapeId":")" + t.shape_id + "\"";
    text += i % 2 ? R"({"type":"setShapeFill",)" + shape + R"(,"color":")" + fill_color(i) + "\"}"
                  : R"({"type":"setShapeRect",)" + shape + R"(,"rect":{"x":)" + std::to_string(shape_x(i)) +
                        R"(,"y":0,"width":100,"height":50}})";
    text += i + 1 < kShapeEdits ? "," : "";
  }
  return text + "]}";
}

bool direct_edits(Target& t) {
  bool ok = true;
  for (std::uint32_t i = kTextEdits; i-- > 0;) {
    const std::uint32_t at = text_offset(i);
    ok &= edit::edit_delete_text(*t.session, edit::EditOrigin::local, t.story_id, at, at + 1).has_value();
    ok &= edit::edit_insert_text(*t.session, edit::EditOrigin::local, t.story_id, at, "x", {}).has_value();
  }
  for (std::uint32_t i = 0; i < kShapeEdits; ++i) {
    ok &= i % 2 ? edit::edit_set_shape_fill(*t.session, edit::EditOrigin::local, t.slide_id, t.shape_id, fill_color(i))
                      .has_value()
                : edit::edit_set_shape_rect(*t.session, edit::EditOrigin::local, t.slide_id, t.shape_id,
                                            edit::Rect{shape_x(i), 0, 100, 50})
                      .has_value();
  }
  return ok;
}

edit::DeckSnapshot snapshot_of(const Target& t) {
  return *edit::read_deck_snapshot(t.session->document, *t.session->package);
}

// Proposes the request on the target's deck and accepts it; the time of both.
double propose_and_accept(Target& t, const std::string& request) {
  edit::proposals::ProposalStore store;
  bool accepted = false;
  const double seconds = seconds_of([&] {
    accepted = edit::proposals::propose_json(*t.session, store, request).has_value() &&
               edit::proposals::accept_proposal(*t.session, store, "p1", false).value_or(false);
  });
  require(accepted, "the proposal was not accepted");
  return seconds;
}

}  // namespace

int main() {
  try {
    const model::PptxPackage package = largest_deck_with_long_story();
    double proposed = 1e9, in_order = 1e9, styled = 1e9, direct = 1e9, cached = 1e9, fresh = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      Target by_proposal = open_target(package);
      proposed =
          std::min(proposed, propose_and_accept(by_proposal, proposal_request(by_proposal, Replacements::last_first)));
      Target story_order = open_target(package);
      in_order = std::min(in_order,
                          propose_and_accept(story_order, proposal_request(story_order, Replacements::in_story_order)));
      Target with_style = open_target(package);
      styled = std::min(styled, propose_and_accept(with_style, proposal_request(with_style, Replacements::styled)));
      Target by_hand = open_target(package);
      bool ok = false;
      direct = std::min(direct, seconds_of([&] { ok = direct_edits(by_hand); }));
      require(ok, "a direct edit failed");
      require(snapshot_of(by_proposal) == snapshot_of(by_hand) && snapshot_of(with_style) == snapshot_of(by_hand) &&
                  snapshot_of(story_order) == snapshot_of(by_hand),
              "the proposals and the direct edits differ");

      edit::proposals::ProposalStore store;
      require(edit::proposals::propose_json(*by_proposal.session, store,
                                            proposal_request(by_proposal, Replacements::last_first))
                  .has_value(),
              "the preview's proposal failed");
      std::string first, second;
      fresh = std::min(fresh, seconds_of([&] {
                         store.cache.clear();
                         first = edit::proposals::preview_proposal_json(*by_proposal.session, store, "p1").value_or("");
                       }));
      cached = std::min(cached, seconds_of([&] {
                          second =
                              edit::proposals::preview_proposal_json(*by_proposal.session, store, "p1").value_or("");
                        }));
      require(!first.empty() && first == second, "the cached preview differs from the fresh one");
    }
    std::printf("propose + accept of %u edits: %.3f ms, direct edits %.3f ms, ratio %.2f (target <= 4)\n",
                kTextEdits + kShapeEdits, 1e3 * proposed, 1e3 * direct, proposed / direct);
    std::printf("replacements in story order: %.3f ms, ratio %.2f\n", 1e3 * in_order, in_order / direct);
    std::printf("replacements with a style: %.3f ms, ratio %.2f\n", 1e3 * styled, styled / direct);
    std::printf("preview: cached %.3f ms, fresh %.3f ms, ratio %.3f (target <= 0.1)\n", 1e3 * cached, 1e3 * fresh,
                cached / fresh);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "proposals: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Edit batches against the same edits made directly. The largest sample deck
// gets one more shape on its first slide, a story of 1,000 paragraphs of 99
// characters (100,000 UTF-16 units with the marks); 16, 64 and 128 one-
// character inserts spread over it are applied once as one batch request and
// once as one deck-session edit each, on fresh sessions, and the fastest run
// of each is kept. Targets: 128 batch steps at most 3x the direct edits, and
// each step a batch adds at most 1.5x one direct edit. The two hostile
// requests of the request tests (a long search over a long paragraph, a read
// naming one of 2,000 slides 900,000 times) are timed beside them; each
// should answer in under a second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/cpp/edit/requests/fixture_decks.hpp"
#include "../tests/cpp/sample_decks.hpp"
#include "edit/digest.hpp"
#include "edit/requests/batch.hpp"
#include "edit/text_edits.hpp"
#include "json/reader.hpp"
#include "pptx/package/loader.hpp"

namespace {

using namespace velmora;
namespace model = velmora::pptx::model;

constexpr int kRuns = 5;
constexpr std::uint32_t kParagraphs = 1000;
constexpr std::uint32_t kParagraphUnits = 100;  // 99 characters and the mark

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
  const model::TextParagraph paragraph = shape.text->paragraphs[0];
  shape.text->paragraphs.assign(kParagraphs, paragraph);
  package->slides[0].shapes.push_back(shape);
  return std::move(*package);
}

struct Story {
  edit::SessionPtr session;
  std::string slide_id, shape_id, story_id;
};

// A fresh session on the deck, and the ids of its long story.
Story open_story(const model::PptxPackage& package) {
  auto opened = edit::open_deck_session(package, std::string(64, '0'), 1);
  require(opened.has_value(), "the deck does not open");
  Story story{std::move(*opened), {}, {}, {}};
  auto read = edit::requests::read_content_json(*story.session, "{}");
  require(read.has_value(), "the deck does not read");
  auto content = json::parse_content(*read);
  require(content.has_value(), "the read answer does not parse");
  const json::Value value = json::value_from_content(*content);
  for (const json::Value& s : value.find("stories")->as_array()) {
    if (s.find("paragraphs")->as_array().size() != kParagraphs) continue;
    story.slide_id = s.find("slideId")->as_string();
    story.shape_id = s.find("shapeId")->as_string();
    story.story_id = s.find("storyId")->as_string();
  }
  require(!story.story_id.empty(), "the long story is not in the read answer");
  return story;
}

// The offsets of `steps` inserts spread over the story, last first, so that
// none shifts another.
std::vector<std::uint32_t> insert_offsets(std::uint32_t steps) {
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = steps; i-- > 0;) offsets.push_back(i * (kParagraphs / steps) * kParagraphUnits + 7);
  return offsets;
}

std::string story_text(edit::DeckSession& session, const std::string& story_id) {
  auto txn = session.document.transact();
  auto text = crdt::SharedMap(txn->store().get_root("pptx:stories")).get(story_id);
  return text ? crdt::SharedText(text->branch).to_string() : std::string();
}

struct Timing {
  double batch = 1e9, direct = 1e9;
};

Timing time_steps(const model::PptxPackage& package, std::uint32_t steps) {
  Timing best;
  for (int run = 0; run < kRuns; ++run) {
    Story batch = open_story(package);
    std::string request = R"({"expectVersion":")" + edit::version_token(*batch.session) + R"(","steps":[)";
    bool first = true;
    for (std::uint32_t at : insert_offsets(steps)) {
      const std::string offset = std::to_string(at);
      request += std::string(first ? "" : ",") + R"({"op":"insertText","target":{"kind":"range","slideId":")" +
                 batch.slide_id + R"(","shapeId":")" + batch.shape_id + R"(","storyId":")" + batch.story_id +
                 R"(","start":)" + offset + R"(,"end":)" + offset + R"(},"at":"start","text":"x"})";
      first = false;
    }
    request += "]}";
    bool applied = false;
    best.batch = std::min(best.batch, seconds_of([&] {
                            auto answer = edit::requests::apply_edits_json(*batch.session, request);
                            applied = answer.has_value() && answer->applied;
                          }));
    require(applied, "the batch did not apply");

    Story direct = open_story(package);
    bool ok = true;
    best.direct = std::min(best.direct, seconds_of([&] {
                             for (std::uint32_t at : insert_offsets(steps))
                               ok &= edit::edit_insert_text(*direct.session, edit::EditOrigin::local, direct.story_id,
                                                            at, "x", {})
                                         .has_value();
                           }));
    require(ok, "a direct edit failed");
    require(story_text(*batch.session, batch.story_id) == story_text(*direct.session, direct.story_id),
            "the batch and the direct edits leave different texts");
  }
  return best;
}

double best_of(const std::function<void()>& fn) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, seconds_of(fn));
  return best;
}

void time_hostile_requests() {
  auto long_paragraph =
      request_test::open_fixture(deck_test::one_slide_package({deck_test::text_shape(2, std::string(1000000, 'a'))}));
  const std::string search = R"({"text":")" + std::string(500000, 'a') + R"(b"})";
  const double find =
      best_of([&] { require(edit::requests::find_text_json(*long_paragraph, search).has_value(), "find"); });

  model::PptxPackage package = deck_test::one_slide_package();
  for (std::uint32_t i = 1; i < 2000; ++i) {
    const std::string path = "ppt/slides/slide" + std::to_string(i + 1) + ".xml";
    package.presentation.slides.push_back({256 + i, "rId" + std::to_string(i + 2), path});
    model::Slide slide;
    slide.partPath = path;
    package.slides.push_back(slide);
  }
  auto many_slides = request_test::open_fixture(std::move(package));
  std::string listing = R"({"slideIds":[)";
  for (int i = 0; i < 900000; ++i) listing += i ? R"(,"slide:1999:2255")" : R"("slide:1999:2255")";
  listing += "]}";
  const double read =
      best_of([&] { require(edit::requests::read_content_json(*many_slides, listing).has_value(), "read"); });
  std::printf("hostile find (500,000 units over 1,000,000): %.3f s (target < 1 s)\n", find);
  std::printf("hostile read (one of 2,000 slides named 900,000 times): %.3f s (target < 1 s)\n", read);
}

}  // namespace

int main() {
  try {
    const model::PptxPackage package = largest_deck_with_long_story();
    std::vector<std::pair<std::uint32_t, Timing>> timings;
    for (std::uint32_t steps : {16u, 64u, 128u}) {
      const Timing t = time_steps(package, steps);
      timings.emplace_back(steps, t);
      std::printf("%3u steps: batch %.3f ms, direct %.3f ms, ratio %.2f\n", steps, 1e3 * t.batch, 1e3 * t.direct,
                  t.batch / t.direct);
    }
    const Timing& low = timings.front().second;
    const Timing& high = timings.back().second;
    const double added = (high.batch - low.batch) / (128 - 16);
    const double one_direct = high.direct / 128;
    std::printf("128 steps: batch / direct %.2f (target <= 3)\n", high.batch / high.direct);
    std::printf("each added batch step %.4f ms vs one direct edit %.4f ms, ratio %.2f (target <= 1.5)\n", 1e3 * added,
                1e3 * one_direct, added / one_direct);
    time_hostile_requests();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "edit_requests: %s\n", e.what());
    return 1;
  }
  return 0;
}

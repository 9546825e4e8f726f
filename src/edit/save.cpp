#include "edit/save.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "edit/baseline.hpp"
#include "edit/inheritance.hpp"
#include "edit/reader.hpp"
#include "edit/records.hpp"
#include "edit/save_deck_plan.hpp"
#include "edit/schema.hpp"
#include "json/codecs.hpp"
#include "json/record_text_reading.hpp"
#include "json/try.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/writer/package_writer.hpp"

namespace velmora::edit {

namespace model = pptx::model;
namespace writer = pptx::writer;

namespace {

// Meta keys listing restored characters whose run attribute only the source
// file can supply, with the attribute each names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kPendingSourceKeys{{
    {"baselinesPendingSource", "baseline"},
    {"spacingPendingSource", "spacing"},
}};

using PendingLists = std::map<std::string, std::vector<std::vector<std::uint64_t>>>;

// True when the text does not read as lists of (client, clock) pairs, or one
// of the pairs names a character the document still holds.
bool is_pending(crdt::BlockStore& store, const std::string& text) {
  auto lists = json::parse_json<PendingLists>(text);
  if (!lists) return true;
  for (const auto& [key, pairs] : *lists)
    for (const auto& pair : pairs)
      if (pair.size() != 2 || pair[1] > std::numeric_limits<std::uint32_t>::max()) return true;
  for (const auto& [key, pairs] : *lists)
    for (const auto& pair : pairs)
      if (crdt::find_item_at(store, pair[0], static_cast<std::uint32_t>(pair[1]))) return true;
  return false;
}

DeckResult<void> check_pending_source(const crdt::Document& document) {
  auto txn = document.transact();
  if (!txn) return invalid_deck_state(txn.error().display());
  auto meta = get_root_map(txn->store(), kMetaRoot);
  if (!meta) return {};
  for (const auto& [key, attribute] : kPendingSourceKeys) {
    std::optional<std::string> text = get_map_string(*meta, std::string(key));
    if (text && is_pending(txn->store_mut(), *text))
      return deck_failure(DeckErrorKind::Write, "run " + std::string(attribute) +
                                                    " could not be recovered from the source file for some restored "
                                                    "text, and saving now would drop it");
  }
  return {};
}

// A signed integer passed through a double, as the deck stores it.
std::int64_t through_double(std::int64_t value) {
  const double d = static_cast<double>(value);
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

DeckResult<std::int64_t> deck_size(std::int64_t value, std::string_view name) {
  if (std::abs(static_cast<double>(value)) > 1e15) return invalid_deck_state("invalid integer " + std::string(name));
  return through_double(value);
}

// A reply hangs directly under a top-level comment: the chain above it must
// reach a comment without a parent in an odd number of steps.
void normalise_parents(std::vector<CommentSnapshot>& comments) {
  std::unordered_map<std::string_view, const CommentSnapshot*> by_id;
  for (const CommentSnapshot& comment : comments) by_id.emplace(comment.id, &comment);
  std::vector<bool> keep(comments.size(), true);
  for (std::size_t i = 0; i < comments.size(); ++i) {
    if (!comments[i].parentId) continue;
    std::string_view at = *comments[i].parentId;
    std::set<std::string_view> visited;
    int steps = 0;
    bool dropped = false;
    while (true) {
      if (!visited.insert(at).second || steps >= 128) {
        dropped = true;
        break;
      }
      auto found = by_id.find(at);
      if (found == by_id.end()) break;
      ++steps;
      if (!found->second->parentId) break;
      at = *found->second->parentId;
    }
    keep[i] = !dropped && steps % 2 == 1;
  }
  for (std::size_t i = 0; i < comments.size(); ++i)
    if (!keep[i]) comments[i].parentId.reset();
}

DeckResult<std::vector<CommentSnapshot>> source_comments(
    const model::PptxPackage& package, const std::unordered_map<std::string_view, std::string>& slide_ids) {
  std::vector<CommentSnapshot> comments;
  for (std::size_t i = 0; i < package.comments.size(); ++i) {
    const model::Comment& comment = package.comments[i];
    auto slide = slide_ids.find(comment.slidePartPath);
    if (slide == slide_ids.end()) continue;
    CommentSnapshot snapshot;
    snapshot.id = "comment:" + std::to_string(i) + ":" + comment.id;
    snapshot.slideId = slide->second;
    for (const model::CommentAuthor& author : package.commentAuthors) {
      if (author.id == comment.authorId) {
        snapshot.author = author.name;
        snapshot.initials = author.initials;
        break;
      }
    }
    snapshot.text = comment.text;
    snapshot.created = comment.created;
    snapshot.x = through_double(comment.xEmu);
    snapshot.y = through_double(comment.yEmu);
    if (comment.parentId) {
      for (std::size_t j = 0; j < package.comments.size(); ++j) {
        if (package.comments[j].id == *comment.parentId) {
          snapshot.parentId = "comment:" + std::to_string(j) + ":" + *comment.parentId;
          break;
        }
      }
    }
    snapshot.resolved = comment.status == "resolved";
    comments.push_back(std::move(snapshot));
  }
  normalise_parents(comments);
  std::stable_sort(comments.begin(), comments.end(), [](const CommentSnapshot& a, const CommentSnapshot& b) {
    if (a.created != b.created) return a.created < b.created;  // absent first
    return a.id < b.id;
  });
  return comments;
}

}  // namespace

DeckResult<DeckSnapshot> source_deck_snapshot(const model::PptxPackage& package) {
  DeckSnapshot deck;
  std::unordered_map<std::string_view, std::string> slide_ids;
  for (std::size_t m = 0; m < package.slides.size(); ++m) {
    const model::Slide& slide = package.slides[m];
    if (m >= package.presentation.slides.size())
      return invalid_deck_state("missing slide reference for slide " + std::to_string(m));
    SlideSnapshot snapshot;
    snapshot.id = "slide:" + std::to_string(m) + ":" + std::to_string(package.presentation.slides[m].id);
    slide_ids.emplace(slide.partPath, snapshot.id);
    const model::Theme chain = pptx::package::resolve_slide_chain(package, slide.partPath, slide.layoutPartPath);
    snapshot.shapes.reserve(slide.shapes.size());
    for (std::size_t k = 0; k < slide.shapes.size(); ++k)
      snapshot.shapes.push_back(
          VELMORA_TRY(snapshot_source_shape(snapshot.id, std::to_string(k), slide.shapes[k], chain)));
    inherit_placeholder_transforms(snapshot.shapes,
                                   find_inheritance_sources(package, slide.partPath, slide.layoutPartPath));
    snapshot.notes = slide.notes;
    snapshot.sourcePartPath = slide.partPath;
    snapshot.layoutPartPath = slide.layoutPartPath;
    snapshot.name = slide.name;
    deck.slides.push_back(std::move(snapshot));
  }
  deck.widthEmu = VELMORA_TRY(deck_size(package.presentation.widthEmu, "widthEmu"));
  deck.heightEmu = VELMORA_TRY(deck_size(package.presentation.heightEmu, "heightEmu"));
  deck.comments = VELMORA_TRY(source_comments(package, slide_ids));
  deck.commentFlavor = package.commentFlavor.value_or(model::CommentFlavor::legacy);
  return deck;
}

DeckResult<std::vector<std::uint8_t>> save_deck_to_pptx(const DeckSession& session) {
  const writer::SourcePackage source = writer::source_package_of(*session.package);
  if (source.parts->empty())
    return deck_failure(DeckErrorKind::Write,
                        "this session carries no source file bytes; open it from the file, or from the update plus "
                        "the source file, to save");
  VELMORA_TRY(check_pending_source(session.document));
  const DeckSnapshot current = VELMORA_TRY(read_deck_snapshot(session.document, *session.package));
  const DeckSnapshot baseline = VELMORA_TRY(source_deck_snapshot(*session.package));

  if (current == baseline) {
    auto bytes = writer::package_to_bytes(*session.package);
    if (!bytes) return deck_failure(DeckErrorKind::Write, bytes.error().display());
    return std::move(*bytes);
  }
  const writer::SavePlan plan = VELMORA_TRY(write_deck_to_package(current, baseline, source));
  auto bytes = writer::write_pptx(source, plan);
  if (!bytes) return deck_failure(DeckErrorKind::Write, bytes.error().display());
  return std::move(*bytes);
}

}  // namespace velmora::edit

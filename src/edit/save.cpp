#include "edit/save.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "edit/baseline.hpp"
#include "edit/comments.hpp"
#include "edit/inheritance.hpp"
#include "edit/reader.hpp"
#include "edit/records.hpp"
#include "edit/save_deck_plan.hpp"
#include "edit/schema.hpp"
#include "edit/source_records.hpp"
#include "edit/story.hpp"
#include "json/codecs.hpp"
#include "json/record_text_reading.hpp"
#include "json/try.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/writer/helpers.hpp"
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

// The slide without its shapes, for the parts of the plan that read only
// slide members. The shapes' buffer goes too (clearing would keep its
// capacity in the outline until the save ends).
SlideSnapshot outline_of(SlideSnapshot slide) {
  std::vector<ShapeSnapshot>().swap(slide.shapes);
  return slide;
}

// The source slides a save compares the deck's slides with, by id. A slide
// that cannot be built (or one of whose shapes cannot) is remembered, so that
// its failure is reported in source order once the deck itself has been read.
class SourceSlides {
 public:
  explicit SourceSlides(const model::PptxPackage& package)
      : package_(package), chains_(package), built_(package.slides.size(), false), errors_(package.slides.size()) {
    const std::size_t named = std::min(package.slides.size(), package.presentation.slides.size());
    ids_.reserve(named);
    for (std::size_t m = 0; m < named; ++m) ids_.push_back(source_slide_id(package, m));
  }

  // The position of the source slide with the id.
  std::optional<std::size_t> find(std::string_view id) const { return find_source_slide(package_, id); }

  // Source slide m whole; nothing when it cannot be built.
  std::optional<SlideSnapshot> build(std::size_t m) {
    if (errors_[m]) return std::nullopt;
    built_[m] = true;
    auto slide = source_slide_snapshot(package_, m, chains_);
    if (!slide) {
      errors_[m] = std::move(slide).error();
      return std::nullopt;
    }
    return std::move(*slide);
  }

  // Shape k of source slide m as its slide snapshot holds it, under the
  // slide's chain and inheritance sources (and the graphic the deck stores
  // for the shape, when known); nothing when it cannot be built. The shapes
  // before it must have been built.
  // The slide must have been found by its id.
  std::optional<ShapeSnapshot> build_shape(std::size_t m, std::size_t k, const model::Theme& chain,
                                           const InheritanceSources& inheritance, const KnownGraphic* known) {
    built_[m] = true;
    auto shape = snapshot_source_shape(ids_[m], std::to_string(k), package_.slides[m].shapes[k], chain, known);
    if (!shape) {
      errors_[m] = std::move(shape).error();
      return std::nullopt;
    }
    inherit_placeholder_transform(*shape, inheritance);
    return std::move(*shape);
  }

  // The first failure in source order, building the slides no deck slide
  // asked for.
  DeckResult<void> check_all() {
    for (std::size_t m = 0; m < built_.size(); ++m) {
      if (errors_[m]) return std::unexpected(std::move(*errors_[m]));
      if (!built_[m]) VELMORA_TRY(source_slide_snapshot(package_, m, chains_));
    }
    return {};
  }

 private:
  const model::PptxPackage& package_;
  pptx::package::SlideChains chains_;  // for the slides built whole
  std::vector<std::string> ids_;       // of the slides that have a slide reference
  std::vector<bool> built_;
  std::vector<std::optional<DeckError>> errors_;
};

// The outline of a deck slide read the way read_slide_snapshot reads it,
// without its shapes.
SlideSnapshot outline_of(const SlideMembers& record, std::string notes) {
  SlideSnapshot slide;
  slide.id = record.id;
  slide.notes = std::move(notes);
  slide.sourcePartPath = record.sourcePartPath;
  slide.layoutPartPath = record.layoutPartPath;
  slide.name = record.name;
  return slide;
}

// The graphic text the deck stores for a shape read with a graphic.
std::optional<std::string> stored_graphic_json(const SlideRoots& roots, const ShapeSnapshot& shape,
                                               const std::string& id) {
  if (!shape.graphic) return std::nullopt;
  const std::optional<crdt::SharedMap> record = get_map_nested_map(roots.shapes, id);
  if (!record) return std::nullopt;
  return get_map_string(*record, "graphicJson");
}

// The shape with its placeholder transform inherited, as a slide read
// leaves it.
DeckResult<ShapeSnapshot> read_inherited_shape(const SlideRoots& roots, const std::string& id,
                                               const model::Theme& chain, const InheritanceSources& sources,
                                               ReadBudget& budget) {
  PathSet path;
  DeckResult<ShapeSnapshot> shape = read_shape_snapshot(roots, id, path, chain, budget);
  if (shape) inherit_placeholder_transform(*shape, sources);
  return shape;
}

// A deck slide that does not read exactly as its source slide, with the
// source slide when the comparison built it whole.
struct SlideDifference {
  SlideSnapshot current;
  std::optional<SlideSnapshot> source;
};

// Compares the deck slide with source slide m one shape at a time: every deck
// shape is read under the deck read's budget, in order, so each failure and
// cap comes as a whole-slide read gives it. When the two slides name the same
// parts (so the deck slide's chain and inheritance sources serve the source
// shapes too), the source shape at the same position is built beside each
// deck shape, and the rest of the source shapes after the deck's last. Nothing
// when the slide reads exactly as the source slide; else the deck slide whole
// (its shapes before the first difference read again under a budget of their
// own, the deck read having been charged for them), with the source slide
// when all of its shapes were built.
DeckResult<std::optional<SlideDifference>> compare_with_source(const SlideRoots& roots, const SlideMembers& record,
                                                               const model::Theme& chain, SlideSnapshot outline,
                                                               std::size_t m, SourceSlides& sources,
                                                               const model::PptxPackage& package, ReadBudget& budget) {
  const model::Slide& source = package.slides[m];
  const InheritanceSources inheritance =
      find_inheritance_sources(package, record.sourcePartPath, record.layoutPartPath);
  const std::vector<std::string>& ids = record.shapeIds;
  bool building = outline.sourcePartPath == source.partPath && outline.layoutPartPath == source.layoutPartPath;
  bool same =
      building && ids.size() == source.shapes.size() && outline.notes == source.notes && outline.name == source.name;
  std::vector<ShapeSnapshot> shapes;  // once a difference is found
  std::vector<ShapeSnapshot> source_shapes;
  if (!same) shapes.reserve(ids.size());
  if (building) source_shapes.reserve(source.shapes.size());
  const auto build = [&](std::size_t k, const ShapeSnapshot* deck_shape) {
    std::optional<std::string> graphic_json;
    if (deck_shape) graphic_json = stored_graphic_json(roots, *deck_shape, ids[k]);
    const KnownGraphic known{graphic_json ? std::string_view(*graphic_json) : std::string_view(),
                             deck_shape && deck_shape->graphic ? &*deck_shape->graphic : nullptr};
    std::optional<ShapeSnapshot> built = sources.build_shape(m, k, chain, inheritance, graphic_json ? &known : nullptr);
    if (built)
      source_shapes.push_back(std::move(*built));
    else
      building = false;  // the source slide's failure is reported later
  };
  for (std::size_t k = 0; k < ids.size(); ++k) {
    ShapeSnapshot shape = VELMORA_TRY(read_inherited_shape(roots, ids[k], chain, inheritance, budget));
    if (building && k < source.shapes.size()) build(k, &shape);
    if (same) {
      if (building && source_shapes.back() == shape) continue;
      same = false;
      shapes.reserve(ids.size());
      ReadBudget again;
      for (std::size_t i = 0; i < k; ++i)
        shapes.push_back(VELMORA_TRY(read_inherited_shape(roots, ids[i], chain, inheritance, again)));
    }
    shapes.push_back(std::move(shape));
  }
  if (same) return std::nullopt;
  for (std::size_t k = ids.size(); building && k < source.shapes.size(); ++k) build(k, nullptr);
  SlideDifference difference{std::move(outline), std::nullopt};
  difference.current.shapes = std::move(shapes);
  if (building) {
    difference.source = source_outline(package, m);
    difference.source->shapes = std::move(source_shapes);
  }
  return std::optional<SlideDifference>(std::move(difference));
}

// The package writer's bytes, or its failure as the deck's Write error.
DeckResult<std::vector<std::uint8_t>> package_written(
    std::expected<std::vector<std::uint8_t>, pptx::PackageError> bytes) {
  if (!bytes) return deck_failure(DeckErrorKind::Write, bytes.error().display());
  return std::move(*bytes);
}

}  // namespace

DeckResult<std::vector<std::uint8_t>> save_deck_to_pptx(const DeckSession& session) {
  const writer::SourcePackage source = writer::source_package_of(*session.package);
  if (source.parts->empty())
    return deck_failure(DeckErrorKind::Write,
                        "this session carries no source file bytes; open it from the file, or from the update plus "
                        "the source file, to save");
  VELMORA_TRY(check_pending_source(session.document));
  const model::PptxPackage& package = *session.package;
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  const crdt::BlockStore& store = txn->store();
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  const crdt::SharedArray order = VELMORA_TRY(get_slide_order(store));
  const SlideRoots roots = VELMORA_TRY(get_slide_roots(store));

  // The deck is read one slide at a time, each compared with its source slide
  // and planned before the next is read, so at most one slide of each deck is
  // held whole. What the rest of the save needs stays in shape-less outlines.
  // The failures keep their order: the deck's reads, then the source slides'
  // (in source order), then the plan's.
  DeckSnapshot current, baseline;
  SourceSlides sources(package);
  pptx::package::SlideChains chains(package);
  std::vector<writer::SlideSave> saves;
  std::optional<DeckError> plan_error;
  bool unchanged = true;
  ReadBudget budget;
  for (const std::string& id : live_array_ids(order, roots.slides)) {
    const std::size_t position = current.slides.size();
    const std::optional<std::size_t> m = plan_error ? std::nullopt : sources.find(id);
    if (!m) {
      // A new slide, or a save that already failed: read whole.
      SlideSnapshot slide = VELMORA_TRY(read_slide_snapshot(roots, package, id, budget));
      if (!plan_error) {
        unchanged = false;
        auto planned = plan_slide(slide, nullptr, package);
        if (planned)
          saves.push_back(std::move(*planned));
        else
          plan_error = std::move(planned).error();
      }
      current.slides.push_back(outline_of(std::move(slide)));
      continue;
    }
    SlideMembers record = VELMORA_TRY(read_slide_members(roots, id));
    const model::Theme& chain = chains.resolve(record.sourcePartPath, record.layoutPartPath);
    std::string notes = read_slide_notes(record.map, package.slides);
    SlideSnapshot outline = outline_of(record, std::move(notes));
    std::optional<SlideDifference> difference =
        VELMORA_TRY(compare_with_source(roots, record, chain, outline, *m, sources, package, budget));
    if (!difference) {
      unchanged &= *m == position;
      saves.push_back(writer::UnchangedSlide{*outline.sourcePartPath});
      baseline.slides.push_back(source_outline(package, *m));
    } else if (std::optional<SlideSnapshot> matched =
                   difference->source ? std::move(difference->source) : sources.build(*m)) {
      unchanged = false;
      auto planned = plan_slide(difference->current, &*matched, package);
      if (planned)
        saves.push_back(std::move(*planned));
      else
        plan_error = std::move(planned).error();
      baseline.slides.push_back(outline_of(std::move(*matched)));
    } else {
      unchanged = false;  // the source slide's failure is reported below
    }
    current.slides.push_back(std::move(outline));
  }
  current.widthEmu = VELMORA_TRY(get_required_integer(meta, "widthEmu"));
  current.heightEmu = VELMORA_TRY(get_required_integer(meta, "heightEmu"));
  current.commentFlavor = VELMORA_TRY(read_comment_flavor(store));
  current.comments = VELMORA_TRY(list_comments(store));

  VELMORA_TRY(sources.check_all());
  baseline.widthEmu = VELMORA_TRY(source_dimension(package.presentation.widthEmu, "widthEmu"));
  baseline.heightEmu = VELMORA_TRY(source_dimension(package.presentation.heightEmu, "heightEmu"));
  baseline.comments = VELMORA_TRY(source_comments(package));
  baseline.commentFlavor = package.commentFlavor.value_or(model::CommentFlavor::legacy);

  if (unchanged && !plan_error && current.slides.size() == package.slides.size() &&
      current.widthEmu == baseline.widthEmu && current.heightEmu == baseline.heightEmu &&
      current.commentFlavor == baseline.commentFlavor && current.comments == baseline.comments) {
    return package_written(writer::package_to_bytes(package));
  }
  if (plan_error) return std::unexpected(std::move(*plan_error));
  const writer::SavePlan plan = VELMORA_TRY(finish_plan(std::move(saves), current, baseline, package));
  return package_written(writer::write_pptx(source, plan));
}

}  // namespace velmora::edit

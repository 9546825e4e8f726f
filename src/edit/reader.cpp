#include "edit/reader.hpp"

#include <algorithm>

#include "edit/comments.hpp"
#include "edit/inheritance.hpp"
#include "edit/record_keys.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/color_resolution.hpp"

namespace velmora::edit {

DeckResult<SlideRoots> get_slide_roots(const crdt::BlockStore& store) {
  SlideRoots roots;
  roots.slides = VELMORA_TRY(get_root_map(store, kSlidesRoot));
  roots.shapes = VELMORA_TRY(get_root_map(store, kShapesRoot));
  roots.stories = VELMORA_TRY(get_root_map(store, kStoriesRoot));
  return roots;
}

namespace {

using crdt::SharedValue;

std::optional<crdt::SharedMap> nested_map(const crdt::SharedMap& root, std::string_view key) {
  auto value = root.get(key);
  if (!value || value->kind != SharedValue::Kind::Map || !value->branch) return std::nullopt;
  return crdt::SharedMap(value->branch);
}

DeckResult<void> charge(std::uint64_t& counter, std::uint64_t amount, std::uint64_t cap, const char* what) {
  counter += amount;
  if (counter > cap) {
    return invalid_deck_state("one deck read exceeds " + std::to_string(cap) + " " + what);
  }
  return {};
}

std::unexpected<DeckError> nesting_error() {
  return invalid_deck_state("shape nesting exceeds " + std::to_string(kMaxShapeDepth) + " levels");
}

// How many present ids the member lists, counted without copying them;
// nothing when get_map_string_array refuses the member.
std::optional<std::size_t> present_id_count(const crdt::SharedMap& map, crdt::MapKey key,
                                            const crdt::SharedMap& records) {
  auto ids = get_map_listed_ids(map, key);
  if (!ids) return std::nullopt;
  return ids->present_count(records);
}

// Measures a shape's tree without building it, each id once per read: a
// shape listed many times costs one lookup after the first. The recursion
// stops below the deepest level a read accepts. A shape met again while its
// own tree is being measured (a cycle), a missing record or a malformed
// children list measure as one snapshot here; the read itself refuses them.
ShapeTreeSize measure_shape_tree(const SlideRoots& roots, const std::string& shape_id, std::size_t depth,
                                 std::unordered_map<std::string, ShapeTreeSize>& measured) {
  if (auto it = measured.find(shape_id); it != measured.end()) return it->second;
  ShapeTreeSize size;
  auto record = nested_map(roots.shapes, shape_id);
  if (!record) return measured[shape_id] = size;
  if (auto stories = present_id_count(*record, kRecordKeys.textStories, roots.stories))
    size.stories = std::min<std::uint64_t>(*stories, kMaxStoriesPerRead + 1);
  if (present_id_count(*record, kRecordKeys.children, roots.shapes).value_or(0) == 0) return measured[shape_id] = size;
  const std::vector<std::string> children =
      present_ids(*get_map_string_array(*record, kRecordKeys.children), roots.shapes);
  if (depth >= kMaxShapeDepth) return {1, kMaxShapeDepth + 1};
  measured.emplace(shape_id, size);
  for (const std::string& child_id : children) {
    const ShapeTreeSize child = measure_shape_tree(roots, child_id, depth + 1, measured);
    size.snapshots = std::min(size.snapshots + child.snapshots, kMaxShapesPerRead + 1);
    size.levels = std::max(size.levels, child.levels + 1);
    size.stories = std::min(size.stories + child.stories, kMaxStoriesPerRead + 1);
  }
  return measured[shape_id] = size;
}

// The bytes of run text in the snapshot of a story whose marks passed the
// check, without reading the snapshot: the delta reads every live string and
// every string embedded as a value as a run, and all of them lie before the
// final mark, so all of them count.
std::uint64_t story_run_bytes(const crdt::SharedText& text) {
  std::uint64_t bytes = 0;
  for (const crdt::Item* i = text.branch()->start; i; i = i->right) {
    if (i->deleted()) continue;
    if (i->content.kind == crdt::ContentKind::String) {
      if (!i->partly_deleted()) {
        bytes += i->content.text.size();
        continue;
      }
      crdt::for_each_piece(*i, 0, [&](const crdt::ItemPiece& p) {
        if (!p.deleted) bytes += p.text.size();
      });
    } else if (i->content.kind == crdt::ContentKind::Embed &&
               i->content.value().kind() == crdt::AnyValue::Kind::String) {
      bytes += i->content.value().as_string().size();
    }
  }
  return bytes;
}

// Whether the read parses the shapes' JSON members and resolves their colours.
bool reads_texts(const ReadBudget& budget) { return budget.keep || !budget.writtenTexts; }

// Reads a listed story, charging it to the budget; a read that only checks
// checks its marks and counts its bytes but builds no snapshot (an empty one
// is returned).
DeckResult<StorySnapshot> read_listed_story(const SlideRoots& roots, std::string_view story_id, ReadBudget& budget) {
  auto value = roots.stories.get(story_id);
  if (!value || value->kind != SharedValue::Kind::Text || !value->branch) {
    return invalid_deck_state("missing story " + std::string(story_id));
  }
  const crdt::SharedText text(value->branch);
  VELMORA_TRY(charge(budget.stories, 1, kMaxStoriesPerRead, "story snapshots"));
  auto known = budget.storyBytes.find(value->branch);
  if (known != budget.storyBytes.end()) {
    VELMORA_TRY(charge(budget.textBytes, known->second, kMaxStoryTextBytesPerRead, "bytes of story text"));
    if (!budget.keep) return StorySnapshot{};
    return read_story_snapshot(text, story_id);
  }
  StorySnapshot story;
  std::uint64_t bytes = 0;
  if (budget.keep) {
    story = VELMORA_TRY(read_story_snapshot(text, story_id));
    for (const ParagraphSnapshot& p : story.paragraphs) {
      for (const RunSnapshot& r : p.runs) bytes += r.text.size();
    }
  } else {
    VELMORA_TRY(check_story_marks(text, story_id));
    bytes = story_run_bytes(text);
  }
  VELMORA_TRY(charge(budget.textBytes, bytes, kMaxStoryTextBytesPerRead, "bytes of story text"));
  budget.storyBytes.emplace(value->branch, bytes);
  return story;
}

}  // namespace

DeckResult<pptx::model::AdjustValueMap> read_adjust_values_json(const crdt::SharedMap& shape) {
  auto values = VELMORA_TRY(read_json_member<pptx::model::AdjustValueMap>(shape, kRecordKeys.adjustValuesJson));
  return values ? std::move(*values) : pptx::model::AdjustValueMap{};
}

DeckResult<std::optional<pptx::model::Placeholder>> read_placeholder_json(const crdt::SharedMap& shape) {
  return read_json_member<pptx::model::Placeholder>(shape, kRecordKeys.placeholderJson);
}

DeckResult<std::vector<pptx::model::BlipEffect>> read_blip_effects_json(const crdt::SharedMap& shape) {
  auto effects =
      VELMORA_TRY(read_json_member<std::vector<pptx::model::BlipEffect>>(shape, kRecordKeys.blipEffectsJson));
  return effects ? std::move(*effects) : std::vector<pptx::model::BlipEffect>{};
}

namespace {

// A shape record's own members. With `texts` false its JSON members are
// neither parsed nor kept and no colour is resolved (see
// ReadBudget::writtenTexts); every other member is checked as always. With
// `keep` false the strings are checked where they are held and not copied
// into the snapshot (the read keeps nothing). The members are read into `s`,
// a fresh snapshot the caller then fills on, so the snapshot is not moved.
DeckResult<void> read_record_members(ShapeSnapshot& s, const crdt::SharedMap& r, std::string_view shape_id,
                                     const ReadChain& chain, bool texts, bool keep) {
  if (keep) s.id = shape_id;
  if (texts) {
    s.fill = VELMORA_TRY(read_json_member<pptx::model::ShapeFill>(r, kRecordKeys.fillJson));
    s.outline = VELMORA_TRY(read_json_member<pptx::model::ShapeOutline>(r, kRecordKeys.outlineJson));
    if (s.fill && s.fill->type != "none")
      s.resolvedFillColor = pptx::style::resolve_color_hex(s.fill->color, &chain.get());
    if (s.outline) s.resolvedOutlineColor = pptx::style::resolve_color_hex(s.outline->color, &chain.get());
  }
  s.sourceId = VELMORA_TRY(read_source_id(r));
  s.kind = VELMORA_TRY(read_shape_kind(r));
  if (keep)
    s.name = VELMORA_TRY(get_required_string(r, kRecordKeys.name));
  else
    VELMORA_TRY(require_string(r, kRecordKeys.name));
  const Rect rect = VELMORA_TRY(read_shape_rect(r));
  s.x = rect.x;
  s.y = rect.y;
  s.width = rect.width;
  s.height = rect.height;
  s.rotationDeg = get_map_finite_number(r, kRecordKeys.rotationDeg).value_or(0.0);
  s.flipH = get_map_bool(r, kRecordKeys.flipH).value_or(false);
  s.flipV = get_map_bool(r, kRecordKeys.flipV).value_or(false);
  s.hidden = get_map_bool(r, kRecordKeys.hidden).value_or(false);
  if (keep)
    s.geometry = VELMORA_TRY(get_shape_geometry(r));
  else
    VELMORA_TRY(require_string(r, kRecordKeys.geometry));
  if (texts) {
    s.adjustValues = VELMORA_TRY(read_adjust_values_json(r));
    s.placeholder = VELMORA_TRY(read_placeholder_json(r));
  }
  if (keep) s.mediaPartPath = get_map_string(r, kRecordKeys.mediaPartPath);
  if (texts) s.blipEffects = VELMORA_TRY(read_blip_effects_json(r));
  return {};
}

}  // namespace

DeckResult<ShapeSnapshot> read_shape_record(const crdt::SharedMap& shapes, const std::string& shape_id,
                                            const pptx::model::Theme& chain) {
  auto record = nested_map(shapes, shape_id);
  if (!record) return invalid_deck_state("missing shape " + shape_id);
  VELMORA_TRY(get_map_string_array(*record, kRecordKeys.textStories));
  VELMORA_TRY(get_map_string_array(*record, kRecordKeys.children));
  ShapeSnapshot s;
  VELMORA_TRY(read_record_members(s, *record, shape_id, chain, true, true));
  return s;
}

DeckResult<void> check_unlisted_shape(const crdt::SharedMap& shapes, std::string_view id) {
  const auto value = shapes.get(std::string(id));
  if (!value || value->kind != crdt::SharedValue::Kind::Map) return {};
  // No theme: colours resolve against none, which no read refuses.
  static const pptx::model::Theme kNoTheme;
  VELMORA_TRY(read_shape_record(shapes, std::string(id), kNoTheme));
  return {};
}

DeckResult<void> check_unlisted_shapes(const crdt::SharedMap& shapes,
                                       const std::function<bool(std::string_view)>& listed) {
  DeckResult<void> read;
  shapes.for_each_entry([&](std::string_view id, const crdt::SharedValue& value) {
    if (value.kind != crdt::SharedValue::Kind::Map || listed(id)) return true;
    read = check_unlisted_shape(shapes, id);
    return read.has_value();
  });
  return read;
}

namespace {

DeckResult<void> read_shape_into(ShapeSnapshot& shape, const SlideRoots& roots, std::string_view shape_id,
                                 PathSet& path, const ReadChain& chain, ReadBudget& budget);

// Reads a listed shape's tree: a read that keeps it reads it straight into a
// new last entry of the list, instead of building it apart and moving it
// there; any other read reads it into a snapshot it then drops.
DeckResult<void> read_listed_shape(std::vector<ShapeSnapshot>& list, const SlideRoots& roots, std::string_view shape_id,
                                   PathSet& path, const ReadChain& chain, ReadBudget& budget) {
  if (budget.keep) return read_shape_into(list.emplace_back(), roots, shape_id, path, chain, budget);
  ShapeSnapshot dropped;
  return read_shape_into(dropped, roots, shape_id, path, chain, budget);
}

// read_shape_snapshot's work, into `shape`, a fresh snapshot.
DeckResult<void> read_shape_into(ShapeSnapshot& shape, const SlideRoots& roots, std::string_view shape_id,
                                 PathSet& path, const ReadChain& chain, ReadBudget& budget) {
  const std::optional<crdt::SharedMap> record = nested_map(roots.shapes, shape_id);
  // A shape that lists no children is a tree of its own alone: it is measured
  // here from its story list, and it cannot be on the path (every shape there
  // lists the child being read), so it is neither cached nor put on the path.
  const bool leaf = !record || present_id_count(*record, kRecordKeys.children, roots.shapes) == 0;
  // The ids are viewed where the record holds them: nothing writes to the
  // document while it is read.
  DeckResult<ListedIds> story_ids = ListedIds{};
  if (record) story_ids = get_map_listed_ids(*record, kRecordKeys.textStories);
  if (path.empty()) {
    ShapeTreeSize size;
    if (!leaf)
      size = measure_shape_tree(roots, std::string(shape_id), 1, budget.measured);
    else if (story_ids)
      size.stories = std::min<std::uint64_t>(story_ids->present_count(roots.stories), kMaxStoriesPerRead + 1);
    if (size.levels > kMaxShapeDepth) return nesting_error();
    if (budget.shapes + size.snapshots > kMaxShapesPerRead) {
      return invalid_deck_state("one deck read exceeds " + std::to_string(kMaxShapesPerRead) + " shape snapshots");
    }
    if (budget.stories + size.stories > kMaxStoriesPerRead) {
      return invalid_deck_state("one deck read exceeds " + std::to_string(kMaxStoriesPerRead) + " story snapshots");
    }
  }
  if (path.size() >= kMaxShapeDepth) return nesting_error();
  if (!leaf && !path.insert(std::string(shape_id)).second) {
    return invalid_deck_state("shape cycle at " + std::string(shape_id));
  }
  VELMORA_TRY(charge(budget.shapes, 1, kMaxShapesPerRead, "shape snapshots"));
  if (!record) return invalid_deck_state("missing shape " + std::string(shape_id));
  if (!story_ids) return std::unexpected(std::move(story_ids).error());
  const ListedIds child_ids = leaf ? ListedIds{} : VELMORA_TRY(get_map_listed_ids(*record, kRecordKeys.children));
  const bool texts = reads_texts(budget);
  VELMORA_TRY(read_record_members(shape, *record, shape_id, chain, texts, budget.keep));
  if (budget.keep) {
    shape.textStories.reserve(story_ids->size());
    shape.children.reserve(child_ids.size());
  }
  VELMORA_TRY(story_ids->each_present(roots.stories, [&](std::string_view story_id) -> DeckResult<void> {
    StorySnapshot story = VELMORA_TRY(read_listed_story(roots, story_id, budget));
    if (budget.keep) shape.textStories.push_back(std::move(story));
    return {};
  }));
  VELMORA_TRY(child_ids.each_present(roots.shapes, [&](std::string_view child_id) {
    return read_listed_shape(shape.children, roots, child_id, path, chain, budget);
  }));
  if (!leaf) path.erase(std::string(shape_id));
  if (!texts) return {};
  const auto graphic_value = budget.graphics ? record->get(kRecordKeys.graphicJson) : std::nullopt;
  if (const std::string* graphic = held_string(graphic_value)) {
    auto parsed = json::parse_json<pptx::model::GraphicFrameData>(*graphic);
    if (!parsed) return std::unexpected(json_state_error(parsed.error()));
    if (budget.keep) shape.graphic = std::move(*parsed);
  }
  if (!budget.keep) return {};
  auto base64 = get_map_string(*record, kRecordKeys.pendingMediaBase64);
  auto content_type = get_map_string(*record, kRecordKeys.pendingMediaContentType);
  if (base64 && content_type) shape.pendingMedia = PendingMedia{std::move(*content_type), std::move(*base64)};
  return {};
}

}  // namespace

DeckResult<ShapeSnapshot> read_shape_snapshot(const SlideRoots& roots, std::string_view shape_id, PathSet& path,
                                              const ReadChain& chain, ReadBudget& budget) {
  ShapeSnapshot shape;
  VELMORA_TRY(read_shape_into(shape, roots, shape_id, path, chain, budget));
  return shape;
}

std::string read_slide_notes(const crdt::SharedMap& slide, const pptx::model::SlideList& package_slides) {
  if (auto notes = get_map_string(slide, kRecordKeys.notes)) return std::move(*notes);
  // The source path is compared where the record holds it.
  return slide.read_value(kRecordKeys.sourcePartPath, [&](const crdt::AnyValue* source) -> std::string {
    if (!source || source->kind() != crdt::AnyValue::Kind::String) return {};
    for (const pptx::model::Slide& s : package_slides) {
      if (s.partPath == source->as_string()) return s.notes;
    }
    return {};
  });
}

const pptx::model::Theme& ReadChain::get() const {
  if (!chain_) chain_ = &chains_->resolve(record_->sourcePartPath, record_->layoutPartPath);
  return *chain_;
}

namespace {

// read_slide_members; without `strings` the part paths and the name, which
// cannot fail and which only a read of texts or a kept snapshot uses, are
// left unread.
DeckResult<SlideMembers> read_members(const SlideRoots& roots, const std::string& slide_id, bool strings) {
  auto map = nested_map(roots.slides, slide_id);
  if (!map) return invalid_deck_state("missing slide " + slide_id);
  SlideMembers record;
  record.id = slide_id;
  record.map = *map;
  if (strings) {
    record.sourcePartPath = get_map_string(*map, kRecordKeys.sourcePartPath);
    record.layoutPartPath = get_map_string(*map, kRecordKeys.layoutPartPath);
  }
  const crdt::SharedArray order = VELMORA_TRY(get_slide_shapes_array(*map));
  record.shapeIds = live_array_ids(order, roots.shapes);
  if (strings) record.name = get_map_string(*map, kRecordKeys.name);
  return record;
}

}  // namespace

DeckResult<SlideMembers> read_slide_members(const SlideRoots& roots, const std::string& slide_id) {
  return read_members(roots, slide_id, true);
}

namespace {

// read_slide_snapshot with the chains of the slides read before it.
DeckResult<SlideSnapshot> read_slide_snapshot_with(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                                   const std::string& slide_id, ReadBudget& budget,
                                                   pptx::package::SlideChains& chains) {
  SlideMembers record = VELMORA_TRY(read_members(roots, slide_id, reads_texts(budget)));
  const ReadChain chain(chains, record);
  SlideSnapshot slide;
  slide.id = slide_id;
  // The notes are only read and cannot fail: a read that only checks skips
  // them.
  if (budget.keep) {
    slide.notes = read_slide_notes(record.map, package.slides);
    slide.shapes.reserve(record.shapeIds.size());
  }
  for (const std::string& shape_id : record.shapeIds) {
    PathSet path;
    VELMORA_TRY(read_listed_shape(slide.shapes, roots, shape_id, path, chain, budget));
  }
  if (budget.keep) {
    inherit_placeholder_transforms(slide.shapes,
                                   find_inheritance_sources(package, record.sourcePartPath, record.layoutPartPath));
  }
  slide.sourcePartPath = std::move(record.sourcePartPath);
  slide.layoutPartPath = std::move(record.layoutPartPath);
  slide.name = std::move(record.name);
  return slide;
}

}  // namespace

DeckResult<SlideRecord> read_slide_record(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                          const std::string& slide_id) {
  SlideMembers members = VELMORA_TRY(read_slide_members(roots, slide_id));
  pptx::model::Theme chain =
      pptx::package::resolve_slide_chain(package, members.sourcePartPath, members.layoutPartPath);
  return SlideRecord{std::move(members), std::move(chain)};
}

DeckResult<SlideSnapshot> read_slide_snapshot(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                              const std::string& slide_id, ReadBudget& budget) {
  pptx::package::SlideChains chains(package);
  return read_slide_snapshot_with(roots, package, slide_id, budget, chains);
}

namespace {

DeckResult<DeckSnapshot> read_deck(const crdt::BlockStore& store, const pptx::model::PptxPackage& package, bool keep,
                                   bool written_texts, bool graphics = true) {
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  const crdt::SharedArray order = VELMORA_TRY(get_slide_order(store));
  const SlideRoots roots = VELMORA_TRY(get_slide_roots(store));
  DeckSnapshot deck;
  ReadBudget budget;
  budget.keep = keep;
  budget.writtenTexts = written_texts;
  budget.graphics = graphics;
  pptx::package::SlideChains chains(package);
  const std::vector<std::string> slide_ids = live_array_ids(order, roots.slides);
  if (keep) deck.slides.reserve(slide_ids.size());
  for (const std::string& id : slide_ids) {
    SlideSnapshot slide = VELMORA_TRY(read_slide_snapshot_with(roots, package, id, budget, chains));
    if (keep) deck.slides.push_back(std::move(slide));
  }
  deck.widthEmu = VELMORA_TRY(get_required_integer(meta, "widthEmu"));
  deck.heightEmu = VELMORA_TRY(get_required_integer(meta, "heightEmu"));
  deck.commentFlavor = VELMORA_TRY(read_comment_flavor(store));
  deck.comments = VELMORA_TRY(list_comments(store));
  return deck;
}

}  // namespace

DeckResult<DeckSnapshot> read_deck_snapshot_in(const crdt::BlockStore& store, const pptx::model::PptxPackage& package) {
  return read_deck(store, package, true, false);
}

DeckResult<DeckSnapshot> check_deck_snapshot_in(const crdt::BlockStore& store, const pptx::model::PptxPackage& package,
                                                bool written_texts) {
  return read_deck(store, package, false, written_texts);
}

DeckResult<DeckSnapshot> read_deck_snapshot(const crdt::Document& document, const pptx::model::PptxPackage& package) {
  auto txn = document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  return read_deck_snapshot_in(txn->store(), package);
}

DeckResult<DeckSnapshot> read_deck_snapshot_without_graphics(const crdt::Document& document,
                                                             const pptx::model::PptxPackage& package) {
  auto txn = document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  return read_deck(txn->store(), package, true, false, false);
}

}  // namespace velmora::edit

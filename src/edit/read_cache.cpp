#include "edit/read_cache.hpp"

#include <array>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "edit/comments.hpp"
#include "edit/deck_reads.hpp"
#include "edit/reader.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "edit/story.hpp"

namespace velmora::edit {

// The cache's own types, named so that the cache (declared in the header)
// can hold them.
namespace kept_reads {

// The roots whose records slide reads look at.
enum class RecordRoot : std::uint8_t { slides = 0, shapes = 1, stories = 2 };

std::optional<RecordRoot> record_root(std::string_view name) {
  if (name == kSlidesRoot) return RecordRoot::slides;
  if (name == kShapesRoot) return RecordRoot::shapes;
  if (name == kStoriesRoot) return RecordRoot::stories;
  return std::nullopt;
}

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

template <class T>
using KeyMap = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;

// What one slide's read charged against the caps of a deck read.
struct ReadCharge {
  std::uint64_t shapes = 0;
  std::uint64_t stories = 0;
  std::uint64_t textBytes = 0;
};

struct KeptSlide {
  std::shared_ptr<const SlideSnapshot> slide;
  ReadCharge charge;
  // The records the read looked at, by root and key.
  std::vector<std::pair<RecordRoot, std::string>> reads;
};

// The deck's own members, read after its slides.
struct DeckMembers {
  std::int64_t widthEmu = 0;
  std::int64_t heightEmu = 0;
  pptx::model::CommentFlavor commentFlavor = pptx::model::CommentFlavor::legacy;
  std::vector<CommentSnapshot> comments;
};

}  // namespace kept_reads

using namespace kept_reads;

struct ReadCache {
  std::mutex mutex;
  KeyMap<KeptSlide> slides;
  // For each record root, the slides whose read looked at a key of it.
  std::array<KeyMap<std::vector<std::string>>, 3> readers;
  // Dropped when the slide order, a key of the slides root or any record
  // outside the three record roots changes.
  std::optional<std::vector<std::string>> order;
  std::optional<DeckMembers> members;
  // Moves with every change noted here: a cache viewing this one as its base
  // lets go of it then.
  std::uint64_t generation = 0;
  // A scratch session's cache views the reads of the cache it was made from
  // (its base) instead of copying them. What is not kept here is the base's,
  // unless a change here made it stale: the slides named stale, the order
  // and the members once they are dropped here. The view ends when the base
  // changes, or when everything is dropped here.
  std::shared_ptr<ReadCache> base;
  std::uint64_t baseGeneration = 0;
  std::unordered_set<std::string, KeyHash, std::equal_to<>> staleInBase;
  bool baseOrder = false;
  bool baseMembers = false;
};

namespace {

// The base the cache still views, held and locked for the caller's work;
// a base that changed since is let go of.
struct BaseView {
  std::shared_ptr<ReadCache> base;
  std::unique_lock<std::mutex> lock;
};
BaseView view_base(ReadCache& cache) {
  if (cache.base && cache.base->generation != cache.baseGeneration) cache.base.reset();
  BaseView view{cache.base, {}};
  if (view.base) view.lock = std::unique_lock(view.base->mutex);
  return view;
}

const KeptSlide* kept_slide(const ReadCache& cache, std::string_view id) {
  if (const auto kept = cache.slides.find(id); kept != cache.slides.end()) return &kept->second;
  if (!cache.base || cache.staleInBase.contains(id)) return nullptr;
  const auto kept = cache.base->slides.find(id);
  return kept == cache.base->slides.end() ? nullptr : &kept->second;
}

const std::vector<std::string>* kept_order(const ReadCache& cache) {
  if (cache.order) return &*cache.order;
  return cache.base && cache.baseOrder && cache.base->order ? &*cache.base->order : nullptr;
}

const DeckMembers* kept_members(const ReadCache& cache) {
  if (cache.members) return &*cache.members;
  return cache.base && cache.baseMembers && cache.base->members ? &*cache.base->members : nullptr;
}

void drop_slide(ReadCache& cache, std::string_view id) {
  if (cache.base) cache.staleInBase.emplace(id);
  const auto kept = cache.slides.find(id);
  if (kept == cache.slides.end()) return;
  for (const auto& [root, key] : kept->second.reads) {
    auto& readers = cache.readers[static_cast<std::size_t>(root)];
    const auto listed = readers.find(key);
    if (listed == readers.end()) continue;
    std::erase(listed->second, kept->first);
    if (listed->second.empty()) readers.erase(listed);
  }
  cache.slides.erase(kept);
}

void drop_readers(ReadCache& cache, RecordRoot root, std::string_view key) {
  if (cache.base) {
    const auto& readers = cache.base->readers[static_cast<std::size_t>(root)];
    if (const auto listed = readers.find(key); listed != readers.end()) {
      for (const std::string& id : listed->second) drop_slide(cache, id);
    }
  }
  auto& readers = cache.readers[static_cast<std::size_t>(root)];
  const auto listed = readers.find(key);
  if (listed == readers.end()) return;
  const std::vector<std::string> ids = std::move(listed->second);
  readers.erase(listed);
  for (const std::string& id : ids) drop_slide(cache, id);
}

void drop_order(ReadCache& cache) {
  cache.order.reset();
  cache.baseOrder = false;
  cache.members.reset();
  cache.baseMembers = false;
}

void drop_everything(ReadCache& cache) {
  cache.slides.clear();
  for (auto& readers : cache.readers) readers.clear();
  drop_order(cache);
  cache.base.reset();
  cache.staleInBase.clear();
}

// A change to a key of a root, or (with no key) to the root's sequence or to
// a record nested under a root's sequence. `inside` tells a change inside the
// record under the key from a change of the key's entry itself (a record
// made, replaced or removed), which the slide list and the comments also see.
void note_root_change(ReadCache& cache, const crdt::Branch& root, const crdt::SharedString* key, bool inside) {
  const std::optional<RecordRoot> kind = root.name ? record_root(*root.name) : std::nullopt;
  if (!kind) return drop_order(cache);
  if (!key || !*key) return drop_everything(cache);
  if (*kind == RecordRoot::slides && !inside) drop_order(cache);
  drop_readers(cache, *kind, **key);
}

void note_changes(ReadCache& cache, const crdt::WriteTransaction& txn) {
  ++cache.generation;
  for (const auto& [branch, changed] : txn.changed_types) {
    if (!branch->item) {
      if (changed.sequence) note_root_change(cache, *branch, nullptr, false);
      for (const crdt::SharedString& key : changed.keys) note_root_change(cache, *branch, &key, false);
      continue;
    }
    // A change inside a record changes the record: climb to the entry of
    // the root that holds it.
    const crdt::Branch* inner = branch;
    while (true) {
      const crdt::Item* owner = inner->item;
      if (owner->parent.kind != crdt::ParentRef::Kind::Branch || !owner->parent.branch) {
        drop_everything(cache);
        break;
      }
      const crdt::Branch* parent = owner->parent.branch;
      if (!parent->item) {
        note_root_change(cache, *parent, &owner->key, true);
        break;
      }
      inner = parent;
    }
  }
}

void note_shape_reads(const ShapeSnapshot& shape, std::vector<std::pair<RecordRoot, std::string>>& reads) {
  reads.emplace_back(RecordRoot::shapes, shape.id);
  for (const StorySnapshot& story : shape.textStories) reads.emplace_back(RecordRoot::stories, story.id);
  for (const ShapeSnapshot& child : shape.children) note_shape_reads(child, reads);
}

// The records a successful read of the slide looked at: its record, every
// id its shape order lists (a record made later under a listed id joins the
// slide), and the shapes and stories it read.
DeckResult<std::vector<std::pair<RecordRoot, std::string>>> slide_reads(const SlideRoots& roots,
                                                                        const std::string& slide_id,
                                                                        const SlideSnapshot& slide) {
  std::vector<std::pair<RecordRoot, std::string>> reads;
  reads.emplace_back(RecordRoot::slides, slide_id);
  const auto record = get_map_nested_map(roots.slides, slide_id);
  if (!record) return invalid_deck_state("missing slide " + slide_id);
  const crdt::SharedArray order = VELMORA_TRY(get_slide_shapes_array(*record));
  for (std::string& id : list_array_strings(order)) reads.emplace_back(RecordRoot::shapes, std::move(id));
  for (const ShapeSnapshot& shape : slide.shapes) note_shape_reads(shape, reads);
  return reads;
}

bool over_caps(const ReadCharge& total) {
  return total.shapes > kMaxShapesPerRead || total.stories > kMaxStoriesPerRead ||
         total.textBytes > kMaxStoryTextBytesPerRead;
}

DeckResult<DeckMembers> read_deck_members(const crdt::BlockStore& store) {
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  DeckMembers members;
  members.widthEmu = VELMORA_TRY(get_required_integer(meta, "widthEmu"));
  members.heightEmu = VELMORA_TRY(get_required_integer(meta, "heightEmu"));
  members.commentFlavor = VELMORA_TRY(read_comment_flavor(store));
  members.comments = VELMORA_TRY(list_comments(store));
  return members;
}

// Brings the cache up to the document: the slide list, every listed slide
// and the deck's members. False when the kept slides cannot answer as the
// whole read would: some read fails, or the slides together pass a cap of
// one read. The caller then reads the whole deck.
bool refresh(ReadCache& cache, const crdt::BlockStore& store, const pptx::model::PptxPackage& package) {
  if (!kept_order(cache)) {
    auto ids = read_slide_list_in(store);
    if (!ids) return false;
    cache.order = std::move(*ids);
  }
  const auto roots = get_slide_roots(store);
  if (!roots) return false;
  ReadCharge total;
  for (const std::string& id : *kept_order(cache)) {
    const KeptSlide* kept = kept_slide(cache, id);
    if (!kept) {
      ReadBudget budget;
      auto slide = read_slide_snapshot(*roots, package, id, budget);
      if (!slide) return false;
      auto reads = slide_reads(*roots, id, *slide);
      if (!reads) return false;
      for (const auto& [root, key] : *reads) cache.readers[static_cast<std::size_t>(root)][key].push_back(id);
      KeptSlide entry{std::make_shared<const SlideSnapshot>(std::move(*slide)),
                      ReadCharge{budget.shapes, budget.stories, budget.textBytes}, std::move(*reads)};
      kept = &cache.slides.insert_or_assign(id, std::move(entry)).first->second;
    }
    total.shapes += kept->charge.shapes;
    total.stories += kept->charge.stories;
    total.textBytes += kept->charge.textBytes;
    if (over_caps(total)) return false;
  }
  if (!kept_members(cache)) {
    auto members = read_deck_members(store);
    if (!members) return false;
    cache.members = std::move(*members);
  }
  return true;
}

const pptx::model::PptxPackage& session_package(const DeckSession& session) {
  static const pptx::model::PptxPackage empty;
  return session.package ? *session.package : empty;
}

DeckSnapshot members_only(const DeckMembers& members) {
  DeckSnapshot deck;
  deck.widthEmu = members.widthEmu;
  deck.heightEmu = members.heightEmu;
  deck.commentFlavor = members.commentFlavor;
  deck.comments = members.comments;
  return deck;
}

// Answers from the kept slides, or from a whole read of the deck when they
// cannot answer: `kept(cache)` or `whole(deck)`.
template <class Kept, class Whole>
auto answer_read(const DeckSession& session, Kept kept, Whole whole) -> decltype(whole(std::declval<DeckSnapshot>())) {
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  if (session.readCache) {
    std::lock_guard lock(session.readCache->mutex);
    const BaseView base = view_base(*session.readCache);
    if (refresh(*session.readCache, txn->store(), session_package(session))) return kept(*session.readCache);
  }
  auto deck = read_deck_snapshot_in(txn->store(), session_package(session));
  if (!deck) return std::unexpected(std::move(deck.error()));
  return whole(std::move(*deck));
}

}  // namespace

DeckResult<std::shared_ptr<ReadCache>> watch_reads(crdt::Document& document, crdt::ObserverSubscription& subscription) {
  auto cache = std::make_shared<ReadCache>();
  auto subscribed = document.observe_after_transaction([cache](crdt::WriteTransaction& txn) {
    std::lock_guard lock(cache->mutex);
    const BaseView base = view_base(*cache);
    note_changes(*cache, txn);
  });
  if (!subscribed) return deck_failure(DeckErrorKind::ObserverFailed, subscribed.error().message);
  subscription = std::move(*subscribed);
  return cache;
}

void share_kept_reads(const DeckSession& from, DeckSession& to) {
  if (!from.readCache || !to.readCache || from.readCache == to.readCache) return;
  std::scoped_lock lock(from.readCache->mutex, to.readCache->mutex);
  ReadCache& target = *to.readCache;
  // A cache that views a base is not viewed in turn: the copy reads afresh.
  if (from.readCache->base) return;
  drop_everything(target);
  target.base = from.readCache;
  target.baseGeneration = from.readCache->generation;
  target.baseOrder = true;
  target.baseMembers = true;
}

std::optional<KeptSlideRead> kept_slide_read(const DeckSession& session, std::string_view id) {
  if (!session.readCache) return std::nullopt;
  std::lock_guard lock(session.readCache->mutex);
  const BaseView base = view_base(*session.readCache);
  const KeptSlide* kept = kept_slide(*session.readCache, id);
  if (!kept) return std::nullopt;
  return KeptSlideRead{kept->slide, kept->charge.shapes, kept->charge.stories, kept->charge.textBytes};
}

DeckResult<SharedDeckSnapshot> read_session_deck_shared(const DeckSession& session) {
  return answer_read(
      session,
      [](const ReadCache& cache) -> DeckResult<SharedDeckSnapshot> {
        const DeckMembers& members = *kept_members(cache);
        const std::vector<std::string>& order = *kept_order(cache);
        SharedDeckSnapshot deck{members.widthEmu, members.heightEmu, {}, members.commentFlavor, members.comments};
        deck.slides.reserve(order.size());
        for (const std::string& id : order) deck.slides.push_back(kept_slide(cache, id)->slide);
        return deck;
      },
      [](DeckSnapshot deck) -> DeckResult<SharedDeckSnapshot> { return SharedDeckSnapshot::of(std::move(deck)); });
}

DeckResult<DeckSnapshot> read_session_deck(const DeckSession& session) {
  return answer_read(
      session,
      [](const ReadCache& cache) -> DeckResult<DeckSnapshot> {
        DeckSnapshot deck = members_only(*kept_members(cache));
        const std::vector<std::string>& order = *kept_order(cache);
        deck.slides.reserve(order.size());
        for (const std::string& id : order) deck.slides.push_back(*kept_slide(cache, id)->slide);
        return deck;
      },
      [](DeckSnapshot deck) -> DeckResult<DeckSnapshot> { return deck; });
}

DeckResult<std::optional<SlideSnapshot>> read_session_slide(const DeckSession& session, std::size_t index) {
  return answer_read(
      session,
      [&](const ReadCache& cache) -> DeckResult<std::optional<SlideSnapshot>> {
        const std::vector<std::string>& order = *kept_order(cache);
        if (index >= order.size()) return std::nullopt;
        return *kept_slide(cache, order[index])->slide;
      },
      [&](DeckSnapshot deck) -> DeckResult<std::optional<SlideSnapshot>> {
        if (index >= deck.slides.size()) return std::nullopt;
        return std::move(deck.slides[index]);
      });
}

DeckResult<DeckSnapshot> read_session_slides(const DeckSession& session, std::span<const std::string> ids) {
  const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
  const auto listed = [&](std::string_view id) { return wanted.contains(id); };
  return answer_read(
      session,
      [&](const ReadCache& cache) -> DeckResult<DeckSnapshot> {
        DeckSnapshot deck = members_only(*kept_members(cache));
        for (const std::string& id : *kept_order(cache))
          if (listed(id)) deck.slides.push_back(*kept_slide(cache, id)->slide);
        return deck;
      },
      [&](DeckSnapshot deck) -> DeckResult<DeckSnapshot> {
        std::erase_if(deck.slides, [&](const SlideSnapshot& slide) { return !listed(slide.id); });
        return deck;
      });
}

namespace {

bool tree_holds_any(const std::vector<ShapeSnapshot>& tree, const std::unordered_set<std::string_view>& ids) {
  for (const ShapeSnapshot& shape : tree)
    if (ids.contains(shape.id) || tree_holds_any(shape.children, ids)) return true;
  return false;
}

}  // namespace

DeckResult<DeckSnapshot> read_session_slides_around(const DeckSession& session, std::span<const std::string> slide_ids,
                                                    std::span<const std::string> shape_ids) {
  const std::unordered_set<std::string_view> wanted(slide_ids.begin(), slide_ids.end());
  const std::unordered_set<std::string_view> shapes(shape_ids.begin(), shape_ids.end());
  return answer_read(
      session,
      [&](const ReadCache& cache) -> DeckResult<DeckSnapshot> {
        std::unordered_set<std::string_view> around(wanted);
        const auto add_readers = [&](const ReadCache& holder, bool stale_here) {
          const auto& readers = holder.readers[static_cast<std::size_t>(RecordRoot::shapes)];
          for (std::string_view shape : shapes) {
            const auto found = readers.find(shape);
            if (found == readers.end()) continue;
            for (const std::string& id : found->second)
              if (!stale_here || !cache.staleInBase.contains(id)) around.insert(id);
          }
        };
        add_readers(cache, false);
        if (cache.base) add_readers(*cache.base, true);
        DeckSnapshot deck = members_only(*kept_members(cache));
        for (const std::string& id : *kept_order(cache))
          if (around.contains(id)) deck.slides.push_back(*kept_slide(cache, id)->slide);
        return deck;
      },
      [&](DeckSnapshot deck) -> DeckResult<DeckSnapshot> {
        std::erase_if(deck.slides, [&](const SlideSnapshot& slide) {
          return !wanted.contains(slide.id) && !tree_holds_any(slide.shapes, shapes);
        });
        return deck;
      });
}

DeckResult<std::vector<std::string>> read_session_slide_list(const DeckSession& session) {
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  if (!session.readCache) return read_slide_list_in(txn->store());
  std::lock_guard lock(session.readCache->mutex);
  const BaseView base = view_base(*session.readCache);
  if (const std::vector<std::string>* order = kept_order(*session.readCache)) return *order;
  session.readCache->order = VELMORA_TRY(read_slide_list_in(txn->store()));
  return *session.readCache->order;
}

}  // namespace velmora::edit

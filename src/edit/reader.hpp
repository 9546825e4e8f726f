#pragma once
// Reading the deck's records into snapshots, all in one read transaction.
// Every failure is InvalidDeckState and ends the read; members of the wrong
// kind where absence is allowed read as absent.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::pptx::package {
class SlideChains;
}

namespace velmora::edit {

// The snapshots reading a shape builds (itself and every child, counted once
// under each parent that lists it, saturating above the cap), the levels its
// tree spans and the story snapshots its tree builds (each listed story once
// per listing, saturating above the cap).
struct ShapeTreeSize {
  std::uint64_t snapshots = 1;
  std::size_t levels = 1;
  std::uint64_t stories = 0;
};

// What one read has built so far, against the caps of schema.hpp, the tree
// sizes measured so far, by shape id, and the text bytes of each story read
// so far, by the story's text (one id names one text, and the text's address
// is a key that costs no copy of the id).
struct ReadBudget {
  std::uint64_t shapes = 0;
  std::uint64_t stories = 0;
  std::uint64_t textBytes = 0;
  std::unordered_map<std::string, ShapeTreeSize> measured;
  std::unordered_map<const crdt::Branch*, std::uint64_t> storyBytes;
  // False for a read that only checks: each snapshot is dropped once read.
  bool keep = true;
  // True for a check of a document written moments before from a package
  // whose values all read back: the JSON members written from those values
  // parse, so a read that only checks neither parses them nor resolves the
  // colours they name.
  bool writtenTexts = false;
  // False for a read whose caller has no use for the shapes' graphic data and
  // knows that every graphic text in the document parses (see
  // DeckSession::graphicsParse): those texts are then not parsed again.
  bool graphics = true;
};

// The roots a slide read looks records up in.
struct SlideRoots {
  crdt::SharedMap slides;
  crdt::SharedMap shapes;
  crdt::SharedMap stories;
};

// The three root maps of a deck's document.
DeckResult<SlideRoots> get_slide_roots(const crdt::BlockStore& store);

// A slide's own members and its kept shape ids.
struct SlideMembers {
  std::string id;
  crdt::SharedMap map;
  std::optional<std::string> sourcePartPath;
  std::optional<std::string> layoutPartPath;
  std::optional<std::string> name;
  std::vector<std::string> shapeIds;
};

// The members with the slide chain (the theme with the colour map in force).
struct SlideRecord : SlideMembers {
  pptx::model::Theme chain;
};

// The chain a shape read resolves colours under: one at hand, or the slide's,
// resolved when a shape first needs it (resolving copies the theme, and on
// many slides no shape has a fill or an outline).
class ReadChain {
 public:
  ReadChain(const pptx::model::Theme& chain) : chain_(&chain) {}
  ReadChain(pptx::package::SlideChains& chains, const SlideMembers& record) : chains_(&chains), record_(&record) {}
  ReadChain(const ReadChain&) = delete;

  const pptx::model::Theme& get() const;

 private:
  pptx::package::SlideChains* chains_ = nullptr;
  const SlideMembers* record_ = nullptr;
  mutable const pptx::model::Theme* chain_ = nullptr;
};

// Opens a read transaction on the document and reads the whole deck.
DeckResult<DeckSnapshot> read_deck_snapshot(const crdt::Document& document, const pptx::model::PptxPackage& package);
// The same read leaving every shape's graphic empty, for a caller that has
// no use for it and knows that every graphic text of the document parses.
DeckResult<DeckSnapshot> read_deck_snapshot_without_graphics(const crdt::Document& document,
                                                             const pptx::model::PptxPackage& package);
// The same inside a transaction the caller holds.
DeckResult<DeckSnapshot> read_deck_snapshot_in(const crdt::BlockStore& store, const pptx::model::PptxPackage& package);
// The same read with every check it makes, keeping no slide: each slide,
// shape and story snapshot is dropped as soon as it is read, so the read
// holds one shape's at a time. The deck's own members and comments are kept.
// With `written_texts` (see ReadBudget::writtenTexts) the shapes' JSON
// members are not parsed.
DeckResult<DeckSnapshot> check_deck_snapshot_in(const crdt::BlockStore& store, const pptx::model::PptxPackage& package,
                                                bool written_texts);

DeckResult<SlideSnapshot> read_slide_snapshot(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                              const std::string& slide_id, ReadBudget& budget);
DeckResult<SlideRecord> read_slide_record(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                          const std::string& slide_id);
// The same record without its chain, for a caller that resolves the chains of
// many slides through one pptx::package::SlideChains.
DeckResult<SlideMembers> read_slide_members(const SlideRoots& roots, const std::string& slide_id);
// The record's "notes" text, else the notes of its source slide, else empty.
std::string read_slide_notes(const crdt::SharedMap& slide, const pptx::model::SlideList& package_slides);

// The ids of the shapes being read above the current one.
using PathSet = std::unordered_set<std::string>;

// Reads a shape and its tree. Called with an empty path, it first measures the
// tree from the records alone and refuses one that would break the nesting,
// shape snapshot or story snapshot cap, so a tree that lists one child many
// times at many levels, or one story many times, is refused before any of it
// is built. A story listed again is charged its text, known from its first
// read, before it is built again.
DeckResult<ShapeSnapshot> read_shape_snapshot(const SlideRoots& roots, std::string_view shape_id, PathSet& path,
                                              const ReadChain& chain, ReadBudget& budget);
// The record's own members: no stories, children, graphic or pending media.
DeckResult<ShapeSnapshot> read_shape_record(const crdt::SharedMap& shapes, const std::string& shape_id,
                                            const pptx::model::Theme& chain);
// Reads, in table order, the own members of every shape record that no
// slide's tree lists (`listed` says which are). A peer can leave such a
// record (a slide deleted before the record came), and an undo, a redo or
// a later update can list it again: it must read meanwhile as a listed one.
DeckResult<void> check_unlisted_shapes(const crdt::SharedMap& shapes,
                                       const std::function<bool(std::string_view)>& listed);
// The same for one record, when the entry is one.
DeckResult<void> check_unlisted_shape(const crdt::SharedMap& shapes, std::string_view id);

DeckResult<pptx::model::AdjustValueMap> read_adjust_values_json(const crdt::SharedMap& shape);
DeckResult<std::optional<pptx::model::Placeholder>> read_placeholder_json(const crdt::SharedMap& shape);
DeckResult<std::vector<pptx::model::BlipEffect>> read_blip_effects_json(const crdt::SharedMap& shape);

}  // namespace velmora::edit

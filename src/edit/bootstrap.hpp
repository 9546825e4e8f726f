#pragma once
// Writing a parsed package into an empty document as the deck's six roots,
// and the check every opened or hydrated document passes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/theme.hpp"

namespace velmora::edit {

class RunTheme;

// Writes the whole deck in one write transaction with the origin
// "pptx:bootstrap"; the transaction ends (and commits) on every path.
DeckResult<void> bootstrap_deck(crdt::Document& document, const pptx::model::PptxPackage& package,
                                std::string_view fingerprint);
// The same for a session's own document, which shares the package: the
// package JSON is made the first time anything reads it or sends the
// document, and so is the fingerprint when it is given deferred. Opening,
// editing, reading and saving never read either.
DeckResult<void> bootstrap_deck(crdt::Document& document, std::shared_ptr<const pptx::model::PptxPackage> package,
                                crdt::AnyValue fingerprint);

// Writes one shape record with its stories and, for a group, its children;
// returns the shape id.
DeckResult<std::string> write_shape_record(crdt::SharedMap& shapes, crdt::SharedMap& stories,
                                           crdt::WriteTransaction& txn, const std::string& slide_id,
                                           const std::string& index_path, const pptx::model::ShapeNode& shape,
                                           const RunTheme& chain);

// Whether the meta record names a schema version this system opens.
bool accepted_schema_version(const crdt::SharedMap& meta);

// The checks every read of a deck makes, shared by the whole and the warm
// checks: the meta record (an accepted schema version, a fingerprint by its
// kind, not its text, which a session's own document makes only when it is
// first read; the package data, which is returned), positive slide
// dimensions, and every story's marks in the stories map's order.
DeckResult<crdt::SharedValue> checked_package_data(const crdt::BlockStore& store);
DeckResult<void> check_dimensions(std::int64_t width, std::int64_t height);
DeckResult<void> check_every_story(const crdt::BlockStore& store);

struct LoadedDeck {
  std::optional<pptx::model::PptxPackage> package;  // decoded when none was given
  DeckSnapshot snapshot;
};

// Checks, in one read transaction: the meta record (schema version,
// fingerprint, package data), the package JSON when no package is given, the
// whole snapshot, positive slide dimensions and every story's marks.
DeckResult<LoadedDeck> load_deck_meta(const crdt::Document& document, const pptx::model::PptxPackage* package);

struct DeckSession;
// load_deck_meta of a session's document with its package (without one when
// it has none), the snapshot read as the session reads its deck (kept slide
// reads, read again where the document changed, and shared rather than
// copied): the same outcome at the cost of what changed.
DeckResult<SharedDeckSnapshot> load_session_deck(const DeckSession& session);

// Opening's check of a document just filled from `package`: the outcome of
// load_deck_meta without a package, holding less at once (the decoded
// package, when equal to `package`, is dropped before the snapshot is read,
// and no snapshot is kept beyond the shape being read).
DeckResult<void> check_opened_deck(const crdt::Document& document, const pptx::model::PptxPackage& package);

}  // namespace velmora::edit

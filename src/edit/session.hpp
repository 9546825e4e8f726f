#pragma once
// A deck session: one opened deck in its collaborative document, with the
// shared parsed package, the replica's client id, the change count, the id
// counter, the undo manager on its clock, the nonce and the cached full-state
// update. Opening bootstraps the package straight into the session's own
// document as the bootstrap replica, then hands the document to the session's
// client id; scratch copies are hydrated from the cached update.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/crdt.hpp"
#include "crdt/undo.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"

namespace velmora::edit {

// Client ids a session may carry: 1 to 2^53 - 2 (2^53 - 1 is the bootstrap's).
inline constexpr std::uint64_t kMaxSessionClientId = 0x1FFFFFFFFFFFFEULL;

// The clock the undo manager reads: milliseconds that start at 1, never go
// back, and take no time from a wall clock that steps back.
class UndoClock {
 public:
  // Milliseconds since the Unix epoch (0 before it).
  using WallClock = std::function<std::uint64_t()>;
  static std::uint64_t system_milliseconds();

  explicit UndoClock(WallClock wall = system_milliseconds);
  std::uint64_t now();

 private:
  std::mutex mutex_;
  WallClock wall_;
  std::uint64_t virtual_ = 1;
  std::uint64_t last_;
};

enum class EditOrigin : std::uint8_t { local = 0, agent = 1, remote = 2, system = 3 };

// The undo or redo step being replayed, seen by the session's commit-start
// callback so that members the step leaves without a value get one back
// inside the step's own transaction.
struct UndoReplay;

// The copy of the live document a peer's update is checked on (warm_copy.hpp).
struct WarmCopy;
// The slide snapshots kept between reads (edit/read_cache.hpp).
struct ReadCache;

struct DeckSession {
  crdt::Document document;
  std::shared_ptr<const pptx::model::PptxPackage> package;
  std::shared_ptr<std::atomic<std::uint64_t>> changeCount;
  crdt::ObserverSubscription changeSubscription;
  std::uint64_t clientId = 0;
  std::shared_ptr<std::atomic<std::uint64_t>> nextLocalNumber;
  std::shared_ptr<UndoClock> undoClock;
  std::unique_ptr<crdt::UndoManager> undo;
  std::shared_ptr<UndoReplay> undoReplay;
  crdt::ObserverSubscription undoReplaySubscription;
  std::uint64_t nonce = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> cachedUpdate;
  std::uint64_t cachedAt = 0;
  // Set by an open whose check either parsed every shape's graphic text or
  // found them written from values that read back. Until the change count
  // first moves the document holds those texts alone, so a read with no use
  // for the parsed graphics may leave them unparsed (see graphics_parse).
  bool graphicsParse = false;
  // Made by the first peer update and kept in step with the document after;
  // dropped when an update is refused.
  std::shared_ptr<WarmCopy> warm;
  // Made by the first batch and kept in step with the document after: the
  // base its batches are staged and rehearsed on, each as a trial taken back
  // afterwards (fork_on_trial).
  std::shared_ptr<WarmCopy> forkBase;
  // Kept slide reads, dropped by the transactions that change what they read.
  std::shared_ptr<ReadCache> readCache;
  crdt::ObserverSubscription readCacheSubscription;
  // Scratch copies are made by copying the document (fork_session); off,
  // they are hydrated from the cached update, the reference the copies are
  // tested against.
  bool copyForks = true;

  explicit DeckSession(crdt::Document doc) : document(std::move(doc)) {}
  DeckSession(const DeckSession&) = delete;
  DeckSession& operator=(const DeckSession&) = delete;
};

using SessionPtr = std::unique_ptr<DeckSession>;

// Opens a session from a parsed package and the fingerprint of its bytes.
// The wall clock drives undo grouping; tests inject their own.
DeckResult<SessionPtr> open_deck_session(pptx::model::PptxPackage package, std::string fingerprint,
                                         std::uint64_t client_id,
                                         UndoClock::WallClock wall = UndoClock::system_milliseconds);
// The same with the fingerprint of the package's own source bytes (of no
// bytes when it holds none), taken the first time anything reads the meta
// record's "fingerprint" or sends the document. The package must hold its
// source bytes as long as it lives, as a loaded package does.
DeckResult<SessionPtr> open_source_deck_session(pptx::model::PptxPackage package, std::uint64_t client_id,
                                                UndoClock::WallClock wall = UndoClock::system_milliseconds);
// Integrates an update with the origin "pptx:hydrate" and makes sure the six
// roots exist.
DeckResult<void> hydrate_doc(crdt::Document& document, const std::vector<std::uint8_t>& update);
// Builds a session around a filled document.
DeckResult<SessionPtr> new_deck_session(crdt::Document document, std::uint64_t client_id,
                                        std::shared_ptr<std::atomic<std::uint64_t>> next_local_number,
                                        std::shared_ptr<const pptx::model::PptxPackage> package, std::uint64_t nonce,
                                        UndoClock::WallClock wall = UndoClock::system_milliseconds);
// A scratch copy of a live session: a new document with the live client id
// holding what the cached update holds, sharing the package and the id
// counter, nonce 0. Ids made on it continue the live numbering. The document
// is a block-for-block copy of the live one (copy_session) when it can be,
// else hydrated from the cached update.
DeckResult<SessionPtr> fork_session(DeckSession& live);
// The scratch copy of fork_session made by copying the live document, which
// also takes the live session's kept slide reads; null when the document
// cannot be copied (blocks or deletions wait in it, or this thread holds a
// write transaction on it).
DeckResult<SessionPtr> copy_session(const DeckSession& live);
// A scratch session over a document that reads as the live one does, with
// the live client id, id counter and package, nonce 0, sharing the live
// session's kept slide reads.
DeckResult<SessionPtr> scratch_session(const DeckSession& live, crdt::Document document);
// Whether every graphic text of the document is known to parse: the texts of
// the open's check, while nothing has changed since.
bool graphics_parse(const DeckSession& session);
// The whole document as one update, shared until the change count moves or
// a peer's update is integrated (what it brings may only wait);
// null while this thread holds a write transaction on the document.
std::shared_ptr<const std::vector<std::uint8_t>> cached_state_update(DeckSession& session);
// A fresh "{prefix}:{client}:{number}"; when a root is given, numbers whose id
// is already a key of it are passed over, so a new id never replaces a record.
std::string new_local_id(DeckSession& session, std::string_view prefix, const crdt::SharedMap* root = nullptr);
crdt::Result<crdt::WriteTransaction> open_origin_transaction(DeckSession& session, EditOrigin origin);
std::uint64_t change_count(const DeckSession& session);
// "{nonce as 16 hex digits}-{change count}".
std::string version_token(const DeckSession& session);
DeckError block_parent_error(const crdt::Error& error);

// ---- undo ----------------------------------------------------------------------

// The next local change opens a new undo step.
void undo_barrier(DeckSession& session);
// One undo or redo step of the engine's manager. A member the step takes a
// value from, and whose earlier value the engine cannot bring back because a
// peer's concurrent write removed it, would be left with no value: the step
// writes the value it replaced anew, in its own transaction, so the change
// travels to peers with the step and a later redo or undo takes it back.
DeckResult<bool> undo_step(DeckSession& session);
DeckResult<bool> redo_step(DeckSession& session);

enum class HistoryMode : std::uint8_t { proposal, separate, none };

struct StagedUpdate {
  std::vector<std::uint8_t> bytes;
  crdt::Update update;
};
// The document's state vector.
DeckResult<crdt::StateVector> document_state_vector(const crdt::Document& document);
// What the staged document holds beyond the live state vector, as one update.
DeckResult<StagedUpdate> encode_staged_update(const crdt::Document& staged, const crdt::StateVector& live);
// Applies a staged update to the live document as one undo step of its own
// (or none, with the origin "pptx:host"), barriers around it. The ids the
// update holds were taken from the live counter, which every fork shares.
DeckResult<void> commit_batch_transaction(DeckSession& live, crdt::Update update, HistoryMode mode);

}  // namespace velmora::edit
